/*
 * Builds the network controls of a contract as a disabled, display-only block and fills them from
 * the contract's row. FillNetworkCombos loads the lists that do not depend on a contract, and
 * LoadNetworkControls then picks their items by the ids in the row, so the lists must be filled
 * first. The devices and the address lists are read again for each contract. FDeviceRows keeps the
 * device rows in the order of cbCtrDevice, so that the chosen index also finds the row.
 */
#include "customers/ContractNetwork.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/Ipv4.h"
#include "core/Vocabulary.h"
#include "core/db/RowAccess.h"
#include "customers/FormWidgets.h"
#include "customers/PartnerRules.h"
#include "data/MySQLHandler.h"
#include "data/NetworkData.h"
#include "data/clients/PartnerList.h"

namespace ledvik {

namespace {

using customers::Named;
namespace cc = contract_col;

// Shown wherever there is no MAC address to show.
const QString kNoMac = QStringLiteral("00:00:00:00:00:00");

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items = {}) {
  auto* combo = Named(new QComboBox(parent), name);
  combo->addItems(items);
  return combo;
}

// The choice of the item carrying value, or none.
void Choose(QComboBox* combo, int value) { combo->setCurrentIndex(combo->findData(value)); }

// The item of text, added when the list does not hold it (a read-only view
// shows what the contract has).
void ChooseText(QComboBox* combo, const QString& text) {
  // An empty text clears the choice instead of adding an empty item.
  if (text.isEmpty()) {
    combo->setCurrentIndex(-1);
    return;
  }
  if (combo->findText(text) < 0) combo->addItem(text);
  combo->setCurrentIndex(combo->findText(text));
}

// Filling the emptied box makes its first item current, so the callers follow with ChooseText to
// set the real choice.
void Refill(QComboBox* combo, const QStringList& items) {
  combo->clear();
  combo->addItems(items);
}

// A text of separators and blanks alone counts as no address, just like an empty one.
QString MacText(const QString& mac) {
  return mac.isEmpty() || mac == u"  :  :  :  :  :  " ? kNoMac : mac;
}

}  // namespace

// The grid must already belong to a widget: that widget becomes the parent of this object and of
// the controls. The block takes 14 rows, so with firstRow 3 it fills rows 3 to 16.
TContractNetwork::TContractNetwork(TMySQLHandler& handler, QGridLayout* grid, int firstRow)
    : QObject(grid->parentWidget()), FHandler(handler) {
  QWidget* tab = grid->parentWidget();
  const auto label = [tab](const QString& text) { return new QLabel(text, tab); };
  lCtrKind = label(QStringLiteral("IP-cím kiosztása:"));
  // The order matters: LoadNetworkControls chooses by index, 0 for static and 1 for dynamic.
  cbCtrKind = Combo(tab, "cbCtrKind", {QStringLiteral("Statikus"), QStringLiteral("Dinamikus")});
  lCtrIPAddress = label(QStringLiteral("IP-cím:"));
  cbCtrIPAddress = Combo(tab, "cbCtrIPAddress");
  lCtrIPPool = label(QStringLiteral("IP-pool:"));
  cbCtrIPPool = Combo(tab, "cbCtrIPPool");
  lCtrPPPNas = label(QStringLiteral("PPPoE NAS-hoz zárás:"));
  cbCtrPPPNas = Combo(tab, "cbCtrPPPNas");
  lCtrConnection = label(QStringLiteral("Csatlakozás módja:"));
  // The items must stay in the order of the numbers AccessTypeCode returns, since its result is
  // used as the index.
  cbCtrConnection = Combo(tab, "cbCtrConnection",
                          {QStringLiteral("Rádió"), QStringLiteral("Ethernet"), QStringLiteral("Menedzselt ethernet"),
                           QStringLiteral("ADSL")});
  lCtrDevice = label(QStringLiteral("Telepített rádió:"));
  cbCtrDevice = Combo(tab, "cbCtrDevice");
  lMacAddress = label(QStringLiteral("Kliens MAC-cím:"));
  edMacAddress = Named(new QLineEdit(tab), "edMacAddress");
  lDHCPMacAddress = label(QStringLiteral("Kliens MAC-cím (DHCP):"));
  edDHCPMacAddress = Named(new QLineEdit(tab), "edDHCPMacAddress");
  lCtrWACL = label(QStringLiteral("Wireless ACL:"));
  cbCtrWACL = Combo(tab, "cbCtrWACL");
  chkCtrForwarding = Named(new QCheckBox(QStringLiteral("Forwarding"), tab), "chkCtrForwarding");
  lCtrDeviceIP = label(QStringLiteral("IP-cím:"));
  cbCtrDeviceIP = Combo(tab, "cbCtrDeviceIP");
  lCtrDeviceIPManual = label(QStringLiteral("IP-cím (menedzselt):"));
  edCtrDeviceIPManual = Named(new QLineEdit(tab), "edCtrDeviceIPManual");
  lAntenna = label(QStringLiteral("Antenna:"));
  cbAntenna = Combo(tab, "cbAntenna");
  lDHCP = label(QStringLiteral("Hozzáférés módja:"));
  cbDHCP = Combo(tab, "cbDHCP", {QStringLiteral("PPPoE"), QStringLiteral("DHCP")});

  const QString hint = QStringLiteral("Az érték megváltoztatása a NodREL webes felületén keresztül lehetséges!");
  int row = firstRow;
  for (auto [l, w] : {std::pair<QLabel*, QWidget*>{lDHCP, cbDHCP}, {lCtrKind, cbCtrKind},
                      {lCtrIPAddress, cbCtrIPAddress}, {lCtrIPPool, cbCtrIPPool}, {lCtrPPPNas, cbCtrPPPNas},
                      {lCtrConnection, cbCtrConnection}, {lCtrDevice, cbCtrDevice}, {lMacAddress, edMacAddress},
                      {lDHCPMacAddress, edDHCPMacAddress}, {lCtrWACL, cbCtrWACL}, {nullptr, chkCtrForwarding},
                      {lCtrDeviceIP, cbCtrDeviceIP}, {lCtrDeviceIPManual, edCtrDeviceIPManual},
                      {lAntenna, cbAntenna}}) {
    // The forwarding box carries its own caption, so it comes with a null label and column 0 stays
    // empty in its row.
    if (l) grid->addWidget(l, row, 0);
    grid->addWidget(w, row++, 1);
    w->setEnabled(false);
    w->setToolTip(hint);
  }
}

// Each item carries its database id as data, which Choose searches for. A failed read leaves that
// list without its database items.
void TContractNetwork::FillNetworkCombos() {
  TRowList rows;
  for (QComboBox* combo : {cbCtrPPPNas, cbCtrWACL}) {
    combo->clear();
    // Carries 0, so a contract whose controller id is 0 shows this item instead of no choice.
    combo->addItem(QStringLiteral("Roaming"), 0);
  }
  if (FHandler.NetworkData().LoadNASList(&rows, false))
    for (const auto& nas : rows)
      for (QComboBox* combo : {cbCtrPPPNas, cbCtrWACL})
        combo->addItem(TextAt(nas.get(), nas_col::kDescription), IntAt(nas.get(), nas_col::kId));
  cbCtrIPPool->clear();
  if (FHandler.NetworkData().LoadIPPools(&rows))
    for (const auto& pool : rows)
      cbCtrIPPool->addItem(TextAt(pool.get(), ip_pool_col::kName), IntAt(pool.get(), ip_pool_col::kId));
  cbAntenna->clear();
  if (FHandler.NetworkData().LoadAntennas(&rows, false))
    for (const auto& antenna : rows)
      cbAntenna->addItem(TextAt(antenna.get(), antenna_col::kName), IntAt(antenna.get(), antenna_col::kId));
}

// Row i of FDeviceRows belongs to item i of cbCtrDevice, so both are emptied and filled together.
// The rows are cleared after a failed read to keep them equal.
void TContractNetwork::FillDevices(int deviceId) {
  cbCtrDevice->clear();
  FDeviceRows.clear();
  if (!FHandler.NetworkData().LoadFreeDevices(&FDeviceRows, deviceId)) FDeviceRows.clear();
  for (const auto& device : FDeviceRows)
    cbCtrDevice->addItem(TextAt(device.get(), free_device_col::kMacAddress) + QStringLiteral(" [") +
                             TextAt(device.get(), free_device_col::kRadioName) + u']',
                         IntAt(device.get(), free_device_col::kId));
}

// Collects candidate addresses, then lets FreeAddresses sort them out against the used ones and
// the contract's own two. The candidates come from all static ranges, or with deviceIp from the
// network of the controller chosen in cbCtrWACL, so that choice must be made before the call.
QStringList TContractNetwork::FreeAddressList(bool deviceIp, const TMySQLRow* contract) {
  QStringList candidates;
  TRowList rows;
  if (!deviceIp) {
    if (FHandler.NetworkData().LoadStaticIPRanges(&rows))
      for (const auto& range : rows) candidates << IpRangeList(TextAt(range.get(), ip_range_col::kBegin),
                                                             TextAt(range.get(), ip_range_col::kEnd));
  } else if (FHandler.NetworkData().GetNASNetwork(&rows, cbCtrWACL->currentData().toInt()) && !rows.empty()) {
    // Only the first row is used. A network that cannot be turned into a list gives no candidates.
    candidates = CidrToIpList(TextAt(rows.front().get(), kOnlyColumn)).value_or(QStringList());
  }
  QList<QPair<QString, QString>> used;
  if (!FHandler.NetworkData().LoadUsedIPs(&rows)) return {};  // an unread list offers nothing as free
  for (const auto& r : rows)
    used.append({TextAt(r.get(), used_ip_col::kIpAddress), TextAt(r.get(), used_ip_col::kMgmtIpAddress)});
  return FreeAddresses(candidates, used, TextAt(contract, cc::kIpAddress), TextAt(contract, cc::kMgmtIp));
}

// A null contract resets the controls to their empty state. Otherwise the order counts: the
// devices are filled before one is chosen, and the controller and the device are chosen before the
// device's address list is built.
void TContractNetwork::LoadNetworkControls(const TMySQLRow* contract) {
  const int device = contract ? IntAt(contract, cc::kDeviceId) : -1;
  FillDevices(device);
  if (!contract) {
    for (QComboBox* combo : {cbCtrKind, cbCtrIPAddress, cbCtrIPPool, cbCtrPPPNas, cbCtrDevice, cbCtrWACL,
                             cbCtrDeviceIP, cbAntenna})
      combo->setCurrentIndex(-1);
    cbCtrConnection->setCurrentIndex(0);
    cbDHCP->setCurrentIndex(1);
    edMacAddress->setText(kNoMac);
    edDHCPMacAddress->setText(kNoMac);
    edCtrDeviceIPManual->setText(QStringLiteral("0.0.0.0"));
    chkCtrForwarding->setChecked(false);
    return;
  }
  const QString ip = TextAt(contract, cc::kIpAddress);
  // An address makes it static, whatever the pool says. Without one, pool 4 gives 1 for dynamic,
  // and pool 0 gives -1 for no choice.
  cbCtrKind->setCurrentIndex(!ip.isEmpty() ? 0 : IntAt(contract, cc::kIpPoolId) != 0 ? 1 : -1);
  // Skipped for a dynamic contract: its address is empty, so ChooseText selects nothing from
  // whatever the list still holds.
  if (cbCtrKind->currentIndex() != 1) Refill(cbCtrIPAddress, FreeAddressList(false, contract));
  ChooseText(cbCtrIPAddress, ip);
  Choose(cbCtrIPPool, IntAt(contract, cc::kIpPoolId));
  Choose(cbCtrPPPNas, IntAt(contract, cc::kPppNasId));
  Choose(cbCtrWACL, IntAt(contract, cc::kNasId));
  Choose(cbAntenna, IntAt(contract, cc::kAntennaId));
  Choose(cbCtrDevice, device);
  cbCtrConnection->setCurrentIndex(AccessTypeCode(TextAt(contract, cc::kConnectionType)));
  // Only the exact text pppoe selects PPPoE; anything else, an empty text included, shows as DHCP.
  cbDHCP->setCurrentIndex(TextAt(contract, cc::kAccessType) == u"pppoe" ? 0 : 1);
  // The contract has one MAC address here, and both fields show it.
  const QString mac = MacText(TextAt(contract, cc::kMac));
  edMacAddress->setText(mac);
  edDHCPMacAddress->setText(mac);
  chkCtrForwarding->setChecked(IntAt(contract, cc::kForward) != 0);
  // The device's addresses: its access controller's network, unless its radio is a WISP one.
  const int row = cbCtrDevice->currentIndex();
  // No chosen device is treated like a WISP one and gets no list. The test for a negative row
  // comes first, since it would be no valid index into FDeviceRows.
  const bool wisp = row < 0 || IntAt(FDeviceRows[size_t(row)].get(), free_device_col::kWisp) == 1;
  Refill(cbCtrDeviceIP, wisp ? QStringList() : FreeAddressList(true, contract));
  const QString mgmt = TextAt(contract, cc::kMgmtIp);
  // The zero address means none in this list, while the field below shows it as text and also uses
  // it for an empty value.
  ChooseText(cbCtrDeviceIP, mgmt == u"0.0.0.0" ? QString() : mgmt);
  edCtrDeviceIPManual->setText(mgmt.isEmpty() ? QStringLiteral("0.0.0.0") : mgmt);
}

}  // namespace ledvik
