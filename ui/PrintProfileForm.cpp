/*
 * Settles which offsets the cheque part of a report is moved by, and moves it.
 * ApplyCsekkPrintProfile gets a profile number from its argument or from the modal chooser, and
 * Move lays that profile over the stored defaults. The number is 1-based with 0 for the defaults,
 * the same in the argument, the chooser's rows and the result, so a caller can pass the answer on
 * to the next print.
 */
#include "ui/PrintProfileForm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/MessageBoxes.h"
#include "core/SystemSettings.h"
#include "ui/ReportPictures.h"

namespace ledvik {

TPrintProfileForm::TPrintProfileForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PrintProfileForm"));
  setWindowTitle(QStringLiteral("Pozíció profilok"));
  auto* layout = new QVBoxLayout(this);
  lblText = new QLabel(QStringLiteral("Kérem, válasszon ki egy pozíció profilt a csekken szereplő feliratoknak!"), this);
  lblText->setObjectName(QStringLiteral("lblText"));
  lblText->setWordWrap(true);
  cbProfiles = new QComboBox(this);
  cbProfiles->setObjectName(QStringLiteral("cbProfiles"));
  layout->addWidget(lblText);
  layout->addWidget(cbProfiles);
  auto* row = new QHBoxLayout;
  btnDefaultProfile = new QPushButton(QStringLiteral("Alapértelmezett"), this);
  btnDefaultProfile->setObjectName(QStringLiteral("btnDefaultProfile"));
  btnProfileSelect = new QPushButton(QStringLiteral("Kiválaszt!"), this);
  btnProfileSelect->setObjectName(QStringLiteral("btnProfileSelect"));
  btnProfileSelect->setDefault(true);
  row->addStretch(1);
  row->addWidget(btnDefaultProfile);
  row->addWidget(btnProfileSelect);
  layout->addLayout(row);
  connect(btnDefaultProfile, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects too
  connect(btnProfileSelect, &QPushButton::clicked, this, &TPrintProfileForm::btnProfileSelectClick);
  resize(420, 130);
}

void TPrintProfileForm::btnProfileSelectClick() {
  // The chooser opens with no row selected, index -1, so confirming without a choice ends here and
  // the dialog stays open.
  if (cbProfiles->currentIndex() < 0) {
    ShowWarningMessage(QStringLiteral("Válasszon ki egy profilt!"));
    return;
  }
  accept();
}

namespace {

void Move(report::ReportTemplate& report, int payMode, const TCsekkPrintProfile* profile) {
  TSystemSettings* settings = SharedSettings();
  TSystemSettings empty;  // no store: every offset 0
  TSystemSettings& s = settings ? *settings : empty;
  TInvoiceLayoutShifts shifts = StoredInvoiceShifts(s, false);
  // A profile replaces these three shifts only; the postal ones stay as stored.
  if (profile) {
    shifts.cheque = {profile->CsekkShiftX, profile->CsekkShiftY};
    shifts.clientId = {profile->CsekkShiftMB, profile->CsekkShiftMBY};
    shifts.payer = {profile->CsekkShiftMegbizoNevX, profile->CsekkShiftMegbizoNevY};
  }
  ShiftInvoiceLayout(report, shifts, payMode, s.GetSetting(QStringLiteral("SzolgCsekkUj")).AsBoolean());
}

}  // namespace

int ApplyCsekkPrintProfile(report::ReportTemplate& report, int payMode, bool useDefaults, int profileIndex) {
  TSystemSettings* settings = SharedSettings();
  const std::vector<TCsekkPrintProfile> profiles =
      settings ? settings->GetChequePrintProfiles() : std::vector<TCsekkPrintProfile>{};
  const int count = static_cast<int>(profiles.size());
  // With three profiles, index 4 falls back to the defaults and is answered as 0.
  if (profiles.empty() || payMode != 1 || useDefaults || profileIndex == 0 || profileIndex > count) {
    Move(report, payMode, nullptr);
    return 0;
  }
  int chosen = profileIndex;
  if (profileIndex < 0) {
    TPrintProfileForm form;
    form.cbProfiles->addItem(QStringLiteral("Alapértelmezett"));
    for (const TCsekkPrintProfile& p : profiles) form.cbProfiles->addItem(p.Name);
    // Qt selects the first item added to an empty combo box, so the selection is cleared last to
    // make the operator choose.
    form.cbProfiles->setCurrentIndex(-1);
    chosen = form.exec() == QDialog::Accepted ? form.cbProfiles->currentIndex() : 0;
  }
  // Row 0 is the default entry, so row 2 stands for profiles[1].
  Move(report, payMode, chosen > 0 ? &profiles[chosen - 1] : nullptr);
  return chosen;
}

}  // namespace ledvik
