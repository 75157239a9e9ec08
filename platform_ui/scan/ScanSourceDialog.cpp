/*
 * Lists the given scan sources in a modal dialog and answers the index of the one picked. Rows are
 * added in the order of the caller's list and not sorted, so a row number is also an index into
 * that list; sorting the widget would break this.
 */
#include "platform_ui/scan/ScanSourceDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ledvik::scan {

ScanSourceDialog::ScanSourceDialog(const QList<ScanSource>& sources, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ScanSourceDialog"));
  setWindowTitle(QStringLiteral("Lapolvasó kiválasztása"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(sources.isEmpty() ? QStringLiteral("Nem található lapolvasó.")
                                                 : QStringLiteral("Válassza ki a lapolvasót:"),
                               this));
  lbSources = new QListWidget(this);
  lbSources->setObjectName(QStringLiteral("lbSources"));
  for (const ScanSource& s : sources) lbSources->addItem(s.Text());
  // Preselecting the first row means OK has a choice from the start; with no sources currentRow()
  // stays -1.
  if (!sources.isEmpty()) lbSources->setCurrentRow(0);
  layout->addWidget(lbSources);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Kiválaszt"));
  buttons->button(QDialogButtonBox::Ok)->setEnabled(!sources.isEmpty());
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Mégsem"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The signal needs an item under the mouse, so an empty list cannot be accepted this way either.
  connect(lbSources, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  resize(420, 260);
}

int ScanSourceDialog::ChosenIndex() const { return lbSources->currentRow(); }

int ChooseScanSource(const QList<ScanSource>& sources, QWidget* parent) {
  ScanSourceDialog dialog(sources, parent);
  // The row counts only after acceptance: on cancel the preselected row 0 is still current.
  return dialog.exec() == QDialog::Accepted ? dialog.ChosenIndex() : -1;
}

}  // namespace ledvik::scan
