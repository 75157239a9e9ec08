#pragma once
// The contracts page's technical data from Nodrel (addressing, PPPoE, access
// controllers, radio, MAC, antenna): rows of the technical tab's grid in the
// controls Nodrel's own pages use, every one disabled, as they change on
// Nodrel's web pages only. The address lists hold the free addresses and the
// contract's own.
#include <QObject>
#include <QStringList>

#include "core/db/MySQLConnection.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace ledvik {

class TMySQLHandler;

class TContractNetwork : public QObject {
  Q_OBJECT
 public:
  // The controls go into grid from firstRow on, children of the grid's widget.
  TContractNetwork(TMySQLHandler& handler, QGridLayout* grid, int firstRow);

  void FillNetworkCombos();
  void LoadNetworkControls(const TMySQLRow* contract);

  QComboBox* cbCtrKind; QLabel* lCtrKind;
  QComboBox* cbCtrIPAddress; QLabel* lCtrIPAddress;
  QComboBox* cbCtrIPPool; QLabel* lCtrIPPool;
  QComboBox* cbCtrPPPNas; QLabel* lCtrPPPNas;
  QComboBox* cbCtrConnection; QLabel* lCtrConnection;
  QComboBox* cbCtrDevice; QLabel* lCtrDevice;
  QLineEdit* edMacAddress; QLabel* lMacAddress;
  QLineEdit* edDHCPMacAddress; QLabel* lDHCPMacAddress;
  QComboBox* cbCtrWACL; QLabel* lCtrWACL;
  QCheckBox* chkCtrForwarding;
  QComboBox* cbCtrDeviceIP; QLabel* lCtrDeviceIP;
  QLineEdit* edCtrDeviceIPManual; QLabel* lCtrDeviceIPManual;
  QComboBox* cbAntenna; QLabel* lAntenna;
  QComboBox* cbDHCP; QLabel* lDHCP;

 private:
  void FillDevices(int deviceId);
  // The free static addresses, or those of the chosen access controller's network.
  QStringList FreeAddressList(bool deviceIp, const TMySQLRow* contract);

  TMySQLHandler& FHandler;
  TRowList FDeviceRows;
};

}  // namespace ledvik
