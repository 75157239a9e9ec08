/*
 * Turns the operator's choices into a TAutoInvOptions and drives one TAutoInvRun with it.
 * btnStartClick prepares the run with events pumped in between, then hands over to
 * GenerateTimerTimer, which works through the pending steps tick by tick and finishes in EndRun.
 * The window's FGenState steers the ticks and the buttons, while FPreparing decides whether a stop
 * finishes the run itself or leaves that to btnStartClick. tsGenerateShow has to fill the year and
 * group lists before a start reads them.
 */
#include "invoicing/AutoInvGenerationPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/ProgramLogs.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "data/MySQLHandler.h"
#include "data/invoices/Finalisation.h"
#include "invoicing/AutoInvForm.h"
#include "invoicing/AutoInvRun.h"
#include "invoicing/WidgetNames.h"
#include "ui/DialogButtons.h"
#include "ui/UserValues.h"

namespace ledvik {

namespace {
const QString kClientGroupKey = QStringLiteral("AutoInvForm_ClientGroup");
constexpr int kGroupNone = 0;
constexpr int kGroupAll = 9999;
}  // namespace

TAutoInvGenerationPage::TAutoInvGenerationPage(TAutoInvForm& form, TMySQLHandler& handler)
    : FForm(form), FHandler(handler) {
  setObjectName(QStringLiteral("tsGenerate"));
  auto* grid = new QGridLayout(this);
  int row = 0;
  auto* period = new QHBoxLayout;
  cbYear = Named(new QComboBox(this), "cbYear");
  cbMonth = Named(new QComboBox(this), "cbMonth");
  cbMonth->addItems(MonthNames());
  period->addWidget(new QLabel(QStringLiteral("Számlázási hónap:"), this));
  period->addWidget(cbYear);
  period->addWidget(cbMonth);
  period->addSpacing(20);
  period->addWidget(new QLabel(QStringLiteral("Csoport:"), this));
  cbClientGroups = Named(new QComboBox(this), "cbClientGroups");
  cbClientGroups->setMinimumWidth(220);
  period->addWidget(cbClientGroups);
  period->addStretch();
  grid->addLayout(period, row++, 0, 1, 2);

  auto* due = new QHBoxLayout;
  chkManualFizHat = Named(new QCheckBox(QStringLiteral("Fizetési határidő legalább:"), this), "chkManualFizHat");
  dtpManualFizHat = Named(new QDateEdit(this), "dtpManualFizHat");
  dtpManualFizHat->setCalendarPopup(true);
  dtpManualFizHat->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
  dtpManualFizHat->setMinimumWidth(130);
  due->addWidget(chkManualFizHat);
  due->addWidget(dtpManualFizHat);
  due->addStretch();
  grid->addLayout(due, row++, 0, 1, 2);
  chkHideEgyenleg = Named(new QCheckBox(QStringLiteral("Folyószámla egyenleg elrejtése"), this), "chkHideEgyenleg");
  grid->addWidget(chkHideEgyenleg, row++, 0, 1, 2);
  chkDropBekotes = Named(
      new QCheckBox(QStringLiteral("Bekötési díjat és kezdeti tört időszakot NE számoljon"), this), "chkDropBekotes");
  grid->addWidget(chkDropBekotes, row++, 0, 1, 2);

  auto* run = new QHBoxLayout;
  btnStart = NamedButton(this, "btnStart", QStringLiteral("Számla generálás indítása"));
  btnStart->setDefault(true);
  btnStop = NamedButton(this, "btnStop", QStringLiteral("Leállít"));
  run->addWidget(btnStart);
  run->addWidget(btnStop);
  pbGenerate = Named(new QProgressBar(this), "pbGenerate");
  pbGenerate->setTextVisible(false);
  run->addWidget(pbGenerate, 1);
  grid->addLayout(run, row++, 0, 1, 2);

  grid->addWidget(new QLabel(QStringLiteral("Számla generálás folyamata:"), this), row++, 0, 1, 2);
  meGenerate = Named(new QPlainTextEdit(this), "meGenerate");
  meGenerate->setReadOnly(true);
  meGenerate->setLineWrapMode(QPlainTextEdit::NoWrap);
  grid->addWidget(meGenerate, row, 0, 1, 2);
  grid->setRowStretch(row++, 1);

  auto* bottom = new QHBoxLayout;
  btnClose = NamedButton(this, "btnClose", QStringLiteral("Bezárás"));
  btnNext1 = NamedButton(this, "btnNext1", QStringLiteral("Tovább az előnézeti listához >>"));
  bottom->addWidget(btnClose);
  bottom->addStretch();
  bottom->addWidget(btnNext1);
  grid->addLayout(bottom, row++, 0, 1, 2);

  // The window's timer, as the stored layouts and the tests know it.
  GenerateTimer = Named(new QTimer(&form), "GenerateTimer");
  // The tick arrives through the event loop, so a click on btnStop can be served between two
  // stores.
  GenerateTimer->setInterval(1);
  GenerateTimer->setSingleShot(true);  // each tick re-arms it
  connect(GenerateTimer, &QTimer::timeout, this, &TAutoInvGenerationPage::GenerateTimerTimer);

  connect(btnStart, &QPushButton::clicked, this, &TAutoInvGenerationPage::btnStartClick);
  connect(btnStop, &QPushButton::clicked, this, &TAutoInvGenerationPage::btnStopClick);
  connect(btnNext1, &QPushButton::clicked, this, &TAutoInvGenerationPage::btnNext1Click);
  connect(btnClose, &QPushButton::clicked, &form, &TAutoInvForm::btnCloseClick);
}

// Defined here, where TAutoInvRun is a complete type: the header forward-declares it, and
// unique_ptr needs the full type to delete it.
TAutoInvGenerationPage::~TAutoInvGenerationPage() = default;

void TAutoInvGenerationPage::btnNext1Click() { FForm.ShowPreviewPage(); }

// Both conditions are needed: a stop during the preparation sets FGenState to 0 while Prepare is
// still on the stack, and FPreparing then keeps start, close and next disabled until it returns.
void TAutoInvGenerationPage::EnableControls() {
  const bool idle = FForm.FGenState != 1 && !FPreparing;
  btnStart->setEnabled(idle);
  btnStop->setEnabled(FForm.FGenState == 1);
  btnClose->setEnabled(idle);
  btnNext1->setEnabled(idle);
  dtpManualFizHat->setEnabled(chkManualFizHat->isChecked());
}

void TAutoInvGenerationPage::StoreChoices() const {
  // The position in the list is stored, not the group's id; tsGenerateShow checks it against the
  // list's length when restoring it.
  WriteUserValue(kClientGroupKey, QString::number(cbClientGroups->currentIndex()));
}

// Puts the month, the due date, the bar and the log back to their starting state and writes the
// warnings anew; the check boxes keep their state.
void TAutoInvGenerationPage::tsGenerateShow() {
  const QDate today = QDate::currentDate();
  cbYear->clear();
  // Last year to four years ahead: in 2025 the list runs from 2024 to 2029, so index 1 is the
  // current year.
  for (int y = today.year() - 1; y <= today.year() + 4; ++y) cbYear->addItem(QString::number(y));
  cbYear->setCurrentIndex(1);
  FHandler.BillingContext().FBillingMonth = DateTimeToDayNumber(QDateTime::currentDateTime());
  cbMonth->setCurrentIndex(today.month() - 1);
  pbGenerate->setValue(0);
  meGenerate->clear();
  dtpManualFizHat->setDate(today);

  // Client name, contract number, login name.
  const auto listRows = [this](const TRowList& rows, const QString& heading) {
    // Without rows neither the heading nor the closing line is written, so a heading in the log
    // means that at least one contract follows.
    if (rows.empty()) return;
    Memo(heading);
    for (const auto& r : rows)
      Memo(QStringLiteral(" -> ") + TextAt(r.get(), pre_run_col::kClientName) + QStringLiteral(" (szerődésszám: ") +
           TextAt(r.get(), pre_run_col::kContractNumber) + QStringLiteral(", felhasználónév: ") +
           TextAt(r.get(), pre_run_col::kUsername) + u')');
    Memo(QStringLiteral(" *** lista vége *** "));
  };
  TRowList omitted, noTaxNumber;
  if (FHandler.Finalisation().LoadBillingOmitLocations(&omitted))
    listRows(omitted, QStringLiteral("FIGYELEM! Az alábbi szerződések kimaradnak a számlázásból:"));
  if (FHandler.Finalisation().LoadCompaniesWithoutTaxNumber(&noTaxNumber))
    listRows(noTaxNumber, QStringLiteral("FIGYELEM! Az alábbi szerződések számlái nem véglegesíthetők! "
                                         "(Véglegesítéshez szükséges kitölteni a partner adószámát!):"));

  cbClientGroups->clear();
  cbClientGroups->addItem(QStringLiteral("Nincs csoportban"), kGroupNone);
  cbClientGroups->addItem(QStringLiteral("Összes csoport"), kGroupAll);
  std::unique_ptr<TMySQLDataSet> groups;
  if (FHandler.LoadClientGroups(groups) && groups)
    for (const auto& g : groups->Rows())
      cbClientGroups->addItem(TextAt(g.get(), client_group_col::kName), IntAt(g.get(), client_group_col::kId));
  // Restored after the groups are added, because the range check needs the final count: with five
  // entries 0 to 4 are accepted, while a stored 7 or an unreadable value selects entry 0.
  const int stored = StrToIntDef(ReadUserValue(kClientGroupKey), 0);
  cbClientGroups->setCurrentIndex(stored >= 0 && stored < cbClientGroups->count() ? stored : 0);
  cbClientGroups->setEnabled(cbClientGroups->count() > 1);
  if (btnStart->isEnabled() && btnStart->isVisible()) btnStart->setFocus();
}

void TAutoInvGenerationPage::Memo(const QString& line) { meGenerate->appendPlainText(line); }

void TAutoInvGenerationPage::btnStartClick() {
  // The run code alone is not enough: a stop during the preparation resets it to 0, and a second
  // start would then replace FRun while its Prepare still works.
  if (FPreparing || FForm.FGenState == 1) return;
  FStopRequested = false;
  FHandler.Settings().Load();
  const int year = StrToIntDef(cbYear->currentText(), QDate::currentDate().year());
  // Combo positions count from 0 and months from 1: the year 2025 with position 2 gives
  // 2025-03-01. The first day stands for the whole month.
  const QDate month(year, cbMonth->currentIndex() + 1, 1);
  FHandler.BillingContext().FBillingMonth = DateToDayNumber(month);
  FForm.Log(QStringLiteral("Szamlak generalasa erre a honapra: ") + month.toString(QStringLiteral("yyyy-MM")));
  FForm.Log(QStringLiteral("Csoport: ") + cbClientGroups->currentText());
  FHandler.WriteAppLog(QStringLiteral("invoice generating started (") + cbYear->currentText() + u'.' +
                           cbMonth->currentText() + QStringLiteral(", dropbekotes: ") +
                           QString::number(chkDropBekotes->isChecked() ? 1 : 0) + QStringLiteral(", hideegyenleg: ") +
                           QString::number(chkHideEgyenleg->isChecked() ? 1 : 0) + QStringLiteral(", manualfizhat: ") +
                           QString::number(chkManualFizHat->isChecked() ? 1 : 0) + QStringLiteral(", datum: ") +
                           DateToDisplay(dtpManualFizHat->date()) + u')',
                       QStringLiteral("operation"));

  // Set before Prepare, which pumps events: EnableControls called in between then offers the stop
  // button and holds back the others.
  FForm.FGenState = 1;
  btnStart->setEnabled(false);
  FForm.repaint();
  // With minimum and maximum both 0 QProgressBar shows a busy indicator; the gauge gets its real
  // range from the callback below.
  pbGenerate->setMaximum(0);
  pbGenerate->setValue(0);
  meGenerate->clear();
  Memo(QStringLiteral("Előkészítés..."));

  TAutoInvOptions options;
  options.month = month;
  // The data is invalid when no entry is selected, and the run then gets the code for all groups.
  options.clientGroup = cbClientGroups->currentData().isValid() ? cbClientGroups->currentData().toInt() : kGroupAll;
  options.installation = !chkDropBekotes->isChecked();
  if (chkManualFizHat->isChecked()) options.minimumDueDate = dtpManualFizHat->date();
  options.hideBalance = chkHideEgyenleg->isChecked();
  options.clock = FForm.FClock;
  options.batchInvoices = FBatchInvoices;
  FRun = std::make_unique<TAutoInvRun>(FHandler, options);
  FRun->FMemo = [this](const QString& line) { Memo(line); };
  FRun->FBetweenLocations = [this](int done) {
    // Kept at 1 or more, because a maximum of 0 would bring the busy indicator back.
    pbGenerate->setMaximum(qMax(1, FRun->GaugeMaximum()));
    pbGenerate->setValue(FRun->GaugePosition());
    // True for done = 1, 11, 21 and so on. A stop click served here runs btnStopClick inside
    // Prepare, so FRun has to stay alive through this call.
    if ((done - 1) % 10 == 0) QCoreApplication::processEvents();
  };
  FPreparing = true;
  FRun->Prepare();
  FPreparing = false;
  FForm.Log(QStringLiteral("Talalt szamlak: ") + QString::number(FRun->Locations()));
  pbGenerate->setMaximum(qMax(1, FRun->GaugeMaximum()));
  pbGenerate->setValue(FRun->GaugePosition());
  // A stop came while events were pumped. btnStopClick told the run to stop but left Finish to
  // this point, where Prepare has returned; the timer is not started, so no storing tick follows.
  if (FStopRequested) {
    FRun->Finish();
    return;
  }
  GenerateTimer->start();
}

// With two steps pending, the first two ticks call step, the third finds nothing pending and sets
// code 2, and the fourth calls EndRun. A tick that meets another code does nothing and does not
// re-arm the timer.
void TAutoInvGenerationPage::GenerateTimerTimer() {
  GenerateTimer->stop();
  if (FForm.FGenState == 1 && FRun) {
    if (FRun->Pending() > 0)
      FRun->step();
    else
      FForm.FGenState = 2;
    pbGenerate->setValue(FRun->GaugePosition());
    // Read after the step, since a stop may be served during it, for instance while a box runs its
    // own event loop.
    if (!FStopRequested) GenerateTimer->start();
  } else if (FForm.FGenState == 2) {
    EndRun();
  }
}

// The normal end, reached one tick after the work ran out. It leaves FStopRequested set, as a stop
// does; the next btnStartClick clears it.
void TAutoInvGenerationPage::EndRun() {
  FStopRequested = true;
  FForm.FGenState = 0;
  if (FRun) FRun->Finish();
  // The run's summary stays in sight until the operator goes on: "Tovább
  // az előnézeti listához >>" is the button Enter presses.
  btnNext1->setEnabled(true);
  btnNext1->setDefault(true);
  btnNext1->setFocus();
}

// The timer is stopped first so that no further tick touches the run. Without a run there is
// nothing more to end than the code and the flag.
void TAutoInvGenerationPage::btnStopClick() {
  GenerateTimer->stop();
  FStopRequested = true;
  FForm.FGenState = 0;
  if (!FRun) return;
  FRun->Stop();
  if (!FPreparing) FRun->Finish();  // a preparation says it when it returns
}

}  // namespace ledvik
