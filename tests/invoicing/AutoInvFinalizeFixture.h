/*
 * Drives a month's invoices from generation through finalisation to recorded prints, against the
 * shared test database. SetUp clears what earlier tests may have left, logs the operator in, and
 * connects the printer, the stubs and the agent. Generated then bills the contracts and hands back
 * the form, which Finalise takes through the first print step. The dialog runner writes into the
 * fixture's own lists, so a form must not outlive its fixture.
 */
#pragma once
// The finalisation and printing suites' window: a month generated through
// the automatic-invoicing window for contracts 1..n, its dialogs answered
// and listed, message boxes recorded (questions answered Yes unless
// scripted), prints going to a recording printer that can press the abort
// button, and restore points made by a stand-in agent.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include "core/Constants.h"
#include "core/SystemSettings.h"
#include "core/PrintStatus.h"
#include "core/ReportTemplateStore.h"
#include "core/db/RowAccess.h"
#include "data/Folyoszamla.h"
#include "data/admin/AdminData.h"
#include "invoicing/AutoInvForm.h"
#include "invoicing/AutoInvPrint.h"
#include "platform/print/RecordingPrintTarget.h"
#include "platform/report/Barcodes.h"
#include "ui/ReportPrinting.h"
#include "tests/invoicing/AutoInvFixture.h"
#include "tests/support/AgentStandIn.h"
#include "tests/invoicing/PrintStubs.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/ui/MemoryUserValues.h"

namespace ledvik::test {

// A printer that can stop the step after a number of prints, as the abort
// button does between two invoices.
class AbortingPrinter : public print::RecordingPrintTarget {
 public:
  // The base call comes first, so the current print is already among the entries when they are
  // counted. With abortAfter at 2, the button is pressed after the second print is recorded but
  // before its result goes back to the caller. Zero or a null form presses nothing.
  print::PrintResult print(const report::PreparedReport& report, const print::PrintJob& job) override {
    auto r = RecordingPrintTarget::print(report, job);
    if (abortAfter > 0 && entries.size() == abortAfter && form) form->tsPrint->Button1Click();
    return r;
  }
  int abortAfter = 0;
  // Not owned; a test sets it once the form exists.
  TAutoInvForm* form = nullptr;
};

inline const QString kBusy = QStringLiteral("Pillanatnyilag a véglegesítés nem elérhető, kérem próbálja meg később.");

class AutoInvFinalizeTest : public AutoInvTest {
 protected:
  // Hides the base's static function of the same name, so that one has to be called by hand.
  static void SetUpTestSuite() {
    AutoInvTest::SetUpTestSuite();
    ReportTemplates().LoadAll();
  }
  void SetUp() override {
    AutoInvTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, and could leave
    // the handler and settings unmade.
    if (IsSkipped() || HasFatalFailure()) return;
    AddOperator();
    for (const char* t : {"inv_main_extra", "inv_main_befizetes", "inv_autoprint", "client_logs", "inv_restore_points",
                          "ledvik_logs", "locations_opts"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    // The database outlives a single test, so a trigger left behind would make later finalisations
    // fail.
    db->Exec("DROP TRIGGER IF EXISTS autoinv_finalize_fail");
    db->Exec("UPDATE settings SET param_value = '100' WHERE param_name = 'invoice_id_gen'");
    Semaphore("0");
    db->Exec("DELETE FROM settings WHERE param_name = 'semafor_finalyzeHolder'");
    settings->SetSessionValue(QStringLiteral("UserName"), QStringLiteral("demo"), true);
    settings->SetSessionValue(QStringLiteral("userrights"), QStringLiteral("XY"), true);
    stubs = std::make_unique<PrintStubs>(printer, *handler, *settings);
    handler->AdminData().FRestorePointWaitMs = 2000;
    Program().tunnelAgentPort = agent.Port();
    TestDatabase* d = db;
    // The hook marks just the requested row as 'noop'. It captures the database pointer and not
    // the fixture.
    agent.SetRestoreHook([d](const QString&, int id) {
      d->Exec(QStringLiteral("UPDATE inv_restore_points SET work_flag = 'noop' WHERE id = %1").arg(id));
    });
  }
  // User 5 "demo", an invoicing user (Reset() removes the users).
  void AddOperator() const {
    db->Exec("INSERT INTO groups (group_id, group_rights) VALUES (1, 'abX')");
    db->Exec("INSERT INTO users (user_id, username, fullname, status, group_id) VALUES (5, 'demo', 'Demó Dóra', 'active', 1)");
  }
  void TearDown() override {
    db->Exec("DROP TRIGGER IF EXISTS autoinv_finalize_fail");
    Semaphore("0");
    stubs.reset();
  }
  // Updates only: if the settings row is absent, nothing is written.
  void Semaphore(const char* value) const {
    db->Exec(QStringLiteral("UPDATE settings SET param_value = '%1' WHERE param_name = 'semafor_finalyzeIsActive'")
                 .arg(QLatin1String(value)));
  }
  QString SemaphoreRow() const {
    return db->Scalar("SELECT param_value FROM settings WHERE param_name = 'semafor_finalyzeIsActive'");
  }
  // Contracts 1..n billed through the window; the form stays on the preview page.
  std::unique_ptr<TAutoInvForm> Generated(int contracts, TMySQLHandler* on = nullptr) {
    // Contracts without an entry get pay mode 0: with payModes {2: 1} and three contracts, 1 and 3
    // get 0 and 2 gets 1. Rows go in through db even when another handler is given for the form.
    for (int i = 1; i <= contracts; ++i) AddContract(i, payModes.value(i, 0));
    auto form = std::make_unique<TAutoInvForm>(on ? *on : *handler);
    form->FClock = &Clock;
    // Answers without executing the dialog, so nothing waits for a user.
    form->FDialogRunner = [this](QDialog& d) {
      dialogs << d.objectName();
      if (auto* list = d.findChild<QListWidget*>())
        for (int i = 0; i < list->count(); ++i) dialogLines << list->item(i)->text();
      return int(QDialog::Accepted);
    };
    form->show();
    form->tsGenerate->cbYear->setCurrentIndex(form->tsGenerate->cbYear->findText(QStringLiteral("2026")));
    form->tsGenerate->cbMonth->setCurrentIndex(2);
    form->tsGenerate->cbClientGroups->setCurrentIndex(1);
    form->tsGenerate->btnStartClick();
    // Runs the timer's handler directly, without an event loop. The loop goes on only while the
    // handler starts the timer again, and 200 rounds bound a generation that never ends.
    for (int ticks = 0; form->tsGenerate->GenerateTimer->isActive() && ticks < 200; ++ticks) {
      form->tsGenerate->GenerateTimer->stop();
      form->tsGenerate->GenerateTimerTimer();
    }
    form->ShowPreviewPage();
    return form;
  }
  // Marks all, goes on to the print page and runs the first step.
  static void Finalise(TAutoInvForm& form) {
    // A failed ASSERT leaves only this function, so the calling test carries on unless it checks
    // for a fatal failure.
    form.tsView->pmPrintAllClick();
    form.tsView->btnNext2Click();
    ASSERT_EQ(form.PageControl1->currentWidget(), form.tsPrint);
    ASSERT_TRUE(form.tsPrint->btnStartPrintPreprare->isEnabled());
    form.tsPrint->btnStartPrintPreprareClick();
  }
  int Balance(int client) { return Folyoszamlak::GetBalance(conn, client); }
  int Issued() const { return Count("SELECT COUNT(*) FROM inv_main_header WHERE inv_type = 0"); }
  // The inner join counts item rows: an invoice with three items gives 3, one without items gives
  // 0.
  int CachedLines(int client) const {
    return Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache c JOIN inv_cache_items i ON i.inv_cache_id = c.id "
                                "WHERE c.client_id = %1")
                     .arg(client));
  }
  static void Screenshot(QWidget& w, const char* name) {
    const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      EXPECT_TRUE(w.grab().save(QDir(dir).filePath(QString::fromLatin1(name))));
    }
  }

  QHash<int, int> payModes;  // contract: its client's pay mode
  QStringList dialogs;
  QStringList dialogLines;
  MemoryUserValues values;
  // Questions answered Yes unless scripted.
  MessageBoxRecorder boxes{std::initializer_list<bool>{}, true};
  AgentStandIn agent;
  AbortingPrinter printer;
  // Declared after the printer it is built on, so it is destroyed before it; TearDown releases it
  // earlier still, while the handler and settings exist.
  std::unique_ptr<PrintStubs> stubs;
};

}  // namespace ledvik::test
