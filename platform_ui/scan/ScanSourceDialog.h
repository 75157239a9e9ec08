#pragma once
// The scanner choice before a scan: the sources SANE lists, one to pick. Our
// own dialog, since SANE has none; the program never asks the backends for
// network devices, so the list holds what is attached to this machine.
#include <QDialog>
#include <QList>

#include "platform/scan/SaneScanner.h"

class QListWidget;

namespace ledvik::scan {

class ScanSourceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ScanSourceDialog(const QList<ScanSource>& sources, QWidget* parent = nullptr);
  // The chosen row, -1 when none is chosen.
  int ChosenIndex() const;

  QListWidget* lbSources;
};

// Shows the dialog; the index of the chosen source, -1 when cancelled or
// when there is none to choose.
int ChooseScanSource(const QList<ScanSource>& sources, QWidget* parent = nullptr);

}  // namespace ledvik::scan
