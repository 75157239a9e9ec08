/*
 * Runs the accounting export from one click to a saved file. btnExportClick fixes the month in
 * FMonthStart and the target in FFileName, then works in rounds: LoadData fills FRecords,
 * ResolveClaims and ConfirmReexport ask what has to be settled first, and RunExport renders, saves
 * and marks. A round is repeated only when another program took records in the meantime. FRecords
 * is created by the first load and is used by the later steps without a check, so LoadData has to
 * come first.
 */
#include "accounts/FrmExport.h"

#include "ui/FileDialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/MessageBoxes.h"
#include "data/MySQLHandler.h"

namespace ledvik {


// The radio buttons are exclusive among siblings of one parent, so those of gbData and those of
// gbFormat form two independent choices. Moving them under a common parent would let a format
// button uncheck the data kind.
TfrmExport::TfrmExport(TMySQLHandler& handler, QWidget* parent) : QDialog(parent), FHandler(handler) {
  setObjectName(QStringLiteral("frmExport"));
  setWindowTitle(QStringLiteral("Könyvelési exportok"));
  setFont(QFont(QStringLiteral("Tahoma")));

  gbData = new QGroupBox(QStringLiteral("   Exportálásra kerülő adatok   "), this);
  rbSzamla = new QRadioButton(QStringLiteral("Számlák"), gbData);
  rbSzamla->setObjectName(QStringLiteral("rbSzamla"));
  rbSzamla->setChecked(true);
  rbBefizetes = new QRadioButton(QStringLiteral("Befizetések"), gbData);
  rbBefizetes->setObjectName(QStringLiteral("rbBefizetes"));
  auto* dataLayout = new QHBoxLayout(gbData);
  dataLayout->addWidget(rbSzamla);
  dataLayout->addWidget(rbBefizetes);

  gbPeriod = new QGroupBox(QStringLiteral("   Időszak   "), this);
  cbYear = new QComboBox(gbPeriod);
  cbYear->setObjectName(QStringLiteral("cbYear"));
  cbMonth = new QComboBox(gbPeriod);
  cbMonth->setObjectName(QStringLiteral("cbMonth"));
  cbMonth->addItems(MonthNames());
  auto* periodLayout = new QGridLayout(gbPeriod);
  periodLayout->addWidget(cbYear, 0, 0);
  periodLayout->addWidget(cbMonth, 0, 1);
  periodLayout->addWidget(new QLabel(QStringLiteral("Számlák:"), gbPeriod), 1, 0);
  periodLayout->addWidget(new QLabel(QStringLiteral("Ebbe a hónapba esik a teljesítés napja"), gbPeriod), 1, 1);
  periodLayout->addWidget(new QLabel(QStringLiteral("Befizetések:"), gbPeriod), 2, 0);
  periodLayout->addWidget(new QLabel(QStringLiteral("Ebben a hónapban történt a befizetés"), gbPeriod), 2, 1);

  gbFormat = new QGroupBox(QStringLiteral("   Export formátum   "), this);
  rbCSV = new QRadioButton(QStringLiteral("CSV"), gbFormat);
  rbCSV->setObjectName(QStringLiteral("rbCSV"));
  rbCSV->setChecked(true);
  rbRegram = new QRadioButton(QStringLiteral("Regram"), gbFormat);
  rbRegram->setObjectName(QStringLiteral("rbRegram"));
  rbXML = new QRadioButton(QStringLiteral("XML"), gbFormat);
  rbXML->setObjectName(QStringLiteral("rbXML"));
  auto* formatLayout = new QHBoxLayout(gbFormat);
  formatLayout->addWidget(rbCSV);
  formatLayout->addWidget(rbRegram);
  formatLayout->addWidget(rbXML);

  btnExport = new QPushButton(QStringLiteral("Export"), this);
  btnExport->setObjectName(QStringLiteral("btnExport"));
  btnExport->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Bezár"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnExport);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gbData);
  layout->addWidget(gbPeriod);
  layout->addWidget(gbFormat);
  layout->addLayout(buttons);
  // Measured after all groups are in the layout. The width is at least 360 pixels, while the 0
  // leaves the height to the size hint.
  setFixedSize(sizeHint().expandedTo(QSize(360, 0)));

  connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

  // The dialog's own overwrite question is switched off because AskFileName asks it; otherwise the
  // operator would have to answer twice.
  FChooseFile = [this](const QString& title, const QString& filter, const QString& path) {
    return ChooseSaveFileName(this, title, path, filter, nullptr, QFileDialog::DontConfirmOverwrite);
  };
}

TfrmExport::~TfrmExport() = default;

// The period is filled here and not in the constructor, so showing the dialog again puts it back
// to the previous month.
void TfrmExport::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Preselects the month before today. With today at 15 January 2024 the year becomes 2023 and the
// month index 11. addMonths shortens the day where needed, so 31 March still gives February and no
// month is skipped.
void TfrmExport::FormShow() {
  const QDate today = FToday ? FToday() : QDate::currentDate();
  const QDate previous = today.addMonths(-1);
  // FormShow can run more than once on the same dialog; without the clear the years would be
  // listed twice.
  cbYear->clear();
  // The years the program has exported, up to the current one.
  for (int year = kFirstYear; year <= std::max(today.year(), kFirstYear); ++year) cbYear->addItem(QString::number(year));
  // A year missing from the list gives -1, which leaves no year selected. In January 2011 the
  // previous year is 2010, before kFirstYear, so btnExportClick would then ask for a year.
  cbYear->setCurrentIndex(cbYear->findText(QString::number(previous.year())));
  cbMonth->setCurrentIndex(previous.month() - 1);
}

void TfrmExport::btnCancelClick() { reject(); }

// Invoices is the answer whenever the payments button is not checked, so a third data kind would
// need its own test here.
TExportKind TfrmExport::Kind() const {
  return rbBefizetes->isChecked() ? TExportKind::Payments : TExportKind::Invoices;
}

// CSV is what remains when neither of the other two buttons is checked.
TExportFormat TfrmExport::Format() const {
  if (rbRegram->isChecked()) return TExportFormat::Regram;
  return rbXML->isChecked() ? TExportFormat::XML : TExportFormat::CSV;
}

// The file is asked for once, before anything is loaded, and stays the same for all rounds. Every
// early return leaves the dialog open for another try.
void TfrmExport::btnExportClick() {
  bool yearOk = false;
  const int year = cbYear->currentText().toInt(&yearOk);
  if (!yearOk || cbMonth->currentIndex() < 0) {
    ShowErrorMessage(QStringLiteral("Válassza ki az exportálandó évet és hónapot!"));
    return;
  }
  // The combo index counts from 0 and QDate months from 1: index 2 of 2024 gives 1 March 2024.
  FMonthStart = QDate(year, cbMonth->currentIndex() + 1, 1);
  if (!AskFileName()) return;
  // Records another copy claimed or exported after they were loaded: loaded
  // again, so the operator sees what stands now.
  constexpr int kRounds = 3;
  // Only Taken leads to another round. Saved and Failed end the loop, and RunExport has already
  // told the operator about both. Each round loads the records anew, so an earlier choice to drop
  // the flagged ones is gone and has to be asked again.
  for (int round = 0; round < kRounds; ++round) {
    if (!LoadData()) {
      // LoadData answers false both for a failed load and for a month without records. FLoadOk
      // tells them apart, so an empty month is not reported as an error.
      if (FRecords && FRecords->Count() == 0 && FLoadOk)
        ShowWarningMessage(QStringLiteral("Nincs exportálandó adat!"));
      else
        ShowErrorMessage(QStringLiteral("Sikertelen az adatok betöltése!"));
      return;
    }
    // Claims are settled before the question about exported records, so that one is only asked
    // when the export can go on.
    if (!ResolveClaims() || !ConfirmReexport()) return;
    if (RunExport() != TAccountingExportFile::TSaved::Taken) return;
  }
  // Reached when all three rounds ended with Taken.
  ShowErrorMessage(QStringLiteral("Az exportálandó rekordokat közben más programok többször is lefoglalták, "
                                  "ezért az exportálás nem készült el. Próbálja újra később!"));
}

namespace {
// A claim as the operator reads it: its file, who writes it, since when.
QString ClaimLine(const TExportClaim& claim) {
  return QDir::toNativeSeparators(claim.fileName) + QStringLiteral(" (") + claim.userName + QStringLiteral(", ") +
         claim.workstation + QStringLiteral(" gép, ") + DateTimeToDisplay(claim.claimedAt) + QStringLiteral(", ") +
         QString::number(claim.records) + QStringLiteral(" db rekord)");
}
}  // namespace

// Goes through leftover journals, then claims held by running programs, then claims of stopped
// ones. The first refusal or error ends the export. What was already discarded or released before
// that point is not restored here.
bool TfrmExport::ResolveClaims() {
  for (const QString& path : TAccountingExportFile::LeftoverJournals()) {
    // Answering No keeps the journal and stops the export, so the same question comes back at the
    // next attempt for as long as the journal is found.
    if (!AskYesNoLines({QStringLiteral("Egy korábbi programváltozat exportálási naplója maradt ezen a gépen:"),
                        QDir::toNativeSeparators(path),
                        QStringLiteral("Az exportálásokat a program már az adatbázisban tartja nyilván, ezt a naplót "
                                       "nem olvassa. Ha egy megszakadt exportálás fájlja mégis elkészült, a "
                                       "rekordjai jelöletlenek maradhattak: ellenőrizze, mielőtt újra exportálja "
                                       "őket!"),
                        QStringLiteral("Eldobja a naplót?")}))
      return false;
    if (!TAccountingExportFile::DiscardLeftover(path)) {
      ShowErrorMessage(QStringLiteral("A napló nem törölhető: ") + QDir::toNativeSeparators(path));
      return false;
    }
  }
  // A held claim is never offered for release, since its owner is still working. Checking this
  // before the stopped claims means nothing is released for an export that cannot start anyway.
  if (!FRecords->HeldClaims().isEmpty()) {
    QStringList lines{QStringLiteral("Az exportálásra szánt rekordokat most egy másik program exportálja:")};
    for (const TExportClaim& claim : FRecords->HeldClaims()) lines << ClaimLine(claim);
    lines << QStringLiteral("Az exportálás nem indul el. Próbálja újra, ha az befejezte!");
    ShowWarningLines(lines);
    return false;
  }
  // Held by value, so the loop does not depend on what ReleaseClaim does to the lists inside
  // FRecords.
  const QList<TExportClaim> stopped = FRecords->StoppedClaims();
  for (const TExportClaim& claim : stopped) {
    if (!AskYesNoLines({QStringLiteral("Egy korábbi exportálás megszakadt, mielőtt a fájlja biztosan elkészült volna:"),
                        ClaimLine(claim),
                        QStringLiteral("A fájl ezen a gépen nem található meg úgy, ahogy az exportálás írta, ezért "
                                       "a rekordjai nincsenek megjelölve. Ha a fájl mégis elkészült, ne adja át a "
                                       "könyvelésnek!"),
                        QStringLiteral("Felszabadítja a rekordjait, hogy most kiexportálhatók legyenek?")}))
      return false;
    // The operator may have taken minutes to answer, so the release can find the claim already
    // closed by someone else. That is Taken, and it stops the export because the loaded records no
    // longer show the current state.
    switch (FRecords->ReleaseClaim(claim)) {
      case TClaimResult::Done: break;
      case TClaimResult::Taken:
        ShowWarningMessage(QStringLiteral("A megszakadt exportálást közben egy másik program lezárta. "
                                          "Indítsa újra az exportálást!"));
        return false;
      case TClaimResult::Failed:
        ShowErrorMessage(QStringLiteral("A megszakadt exportálás rekordjai nem szabadíthatók fel: ") +
                         FHandler.LastError());
        return false;
    }
  }
  return true;
}

// Needs FMonthStart to be set, because the proposed file name is built from the month as well as
// from the kind and format.
void TfrmExport::PrepareSaveDialog(QString& title, QString& filter, QString& path) {
  // The documents folder is only the first proposal; after a successful export RunExport puts the
  // folder of the saved file here.
  if (FInitialDir.isEmpty()) FInitialDir = DocumentsFolder(QCoreApplication::applicationDirPath());
  const bool invoices = Kind() == TExportKind::Invoices;
  switch (Format()) {
    case TExportFormat::Regram:
      filter = QStringLiteral("SEQ fájlok (*.SEQ)");
      title = invoices ? QStringLiteral("Számlák Regram exportja") : QStringLiteral("Befizetések Regram exportja");
      break;
    case TExportFormat::CSV:
      filter = QStringLiteral("CSV fájlok (*.csv)");
      title = invoices ? QStringLiteral("Számlák CSV exportja") : QStringLiteral("Befizetések CSV exportja");
      break;
    case TExportFormat::XML:
      filter = QStringLiteral("XML fájlok (*.xml)");
      title = invoices ? QStringLiteral("Számlák XML exportja") : QStringLiteral("Befizetések XML exportja");
      break;
  }
  path = QDir(FInitialDir).filePath(ExportFileName(Kind(), Format(), FMonthStart));
}

// FFileName changes only when a file was really accepted. Refusing to overwrite ends the export
// attempt and does not reopen the file dialog.
bool TfrmExport::AskFileName() {
  QString title, filter, path;
  PrepareSaveDialog(title, filter, path);
  // Without an installed chooser the result is empty, which counts as cancelled.
  const QString chosen = FChooseFile ? FChooseFile(title, filter, path) : QString();
  if (chosen.isEmpty()) return false;
  if (QFileInfo::exists(chosen) && !AskYesNo(QStringLiteral("A fájl már létezik, felül kívánja írni?"))) return false;
  FFileName = chosen;
  return true;
}

// The export object is made at the first load and reused afterwards, emptied each time so that no
// record of an earlier month or round remains.
void TfrmExport::ClearData() {
  if (!FRecords) FRecords = std::make_unique<TAccountingExportFile>(FHandler.AccountingExport(), FHandler.IssuedInvoices());
  FRecords->Clear();
}

// True only when the load succeeded and found at least one record. The notice about finished files
// is shown in either case, because those files concern an earlier export and not this result.
bool TfrmExport::LoadData() {
  ClearData();
  FLoadOk = FRecords->Load(Kind(), FMonthStart);
  // What a stopped program left was finished by the load: the operator knows which file holds those records.
  if (!FRecords->FinishedFiles().isEmpty())
    ShowWarningLines(QStringList{QStringLiteral("Egy korábban megszakadt exportálás fájlja elkészült, rekordjai "
                                                "most lettek megjelölve:")} +
                     FRecords->FinishedFiles());
  return FLoadOk && FRecords->Count() > 0;
}

// Example with 100 records of which 30 are flagged: Yes exports the remaining 70, No exports all
// 100, Cancel exports none. If all 100 are flagged there is nothing to separate, so a plain yes or
// no question is enough.
bool TfrmExport::ConfirmReexport() {
  const int flagged = FRecords->FlaggedCount();
  const int total = FRecords->Count();
  if (flagged == 0) return true;
  if (flagged == total)
    return AskYesNo(QStringLiteral("Az exportálásra szánt összes rekord már ki lett exportálva régebben.\r\n"
                                   "Újra ki szeretné exportálni őket?"));
  const BoxAnswer answer = AskYesNoCancel(
      QStringLiteral("Az exportálásra szánt adatok egy része (") + QString::number(flagged) +
      QStringLiteral(" db a(z) ") + QString::number(total) + QStringLiteral(" rekordból) korábban már ki lett exportálva.\r\n") +
      QStringLiteral("Szeretné csak a még ki nem exportált ") + QString::number(total - flagged) +
      QStringLiteral(" db rekordot kiexportálni?\r\n\r\n") +
      QStringLiteral("IGEN: Csak a még ki nem exportált rekordokkal dolgozzon\r\n") +
      QStringLiteral("NEM: Az összes rekordot exportálja ki\r\n") + QStringLiteral("MÉGSEM: Ne exportáljon ki semmit"));
  if (answer == BoxAnswer::Cancel) return false;
  // At least one record is left after this, since the case where all are flagged was answered
  // above.
  if (answer == BoxAnswer::Yes) FRecords->DropFlagged();
  return true;
}

// Shows the message for Saved and for Failed, but returns Taken silently so that btnExportClick
// can load again without troubling the operator.
TAccountingExportFile::TSaved TfrmExport::RunExport() {
  QStringList lines;
  QString error;
  // The whole content is rendered before the target is handed over for saving, so a rendering
  // error leaves an existing file untouched.
  if (!FRecords->Render(Format(), lines, &error)) {
    ShowErrorMessage(error);
    return TAccountingExportFile::TSaved::Failed;
  }
  const TAccountingExportFile::TSaved saved = FRecords->SaveAndMark(FFileName, ExportFileBytes(Format(), lines), &error);
  if (saved == TAccountingExportFile::TSaved::Failed) ShowErrorMessage(error);
  if (saved != TAccountingExportFile::TSaved::Saved) return saved;
  // Remembered only after a successful save, so a failed target does not become the next proposal.
  FInitialDir = QFileInfo(FFileName).absolutePath();
  if (!FRecords->BlankedRecords().isEmpty())
    ShowWarningLines(QStringList{QStringLiteral("Az XML fájlba nem írható karakter helyett szóköz került ezeknél a "
                                                "rekordoknál:")} +
                     FRecords->BlankedRecords());
  ShowInfoMessage(QStringLiteral("Az exportálás befejeződött."));
  return saved;
}

}  // namespace ledvik
