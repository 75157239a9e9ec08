// The automatic-invoicing window's finalisation and printing offscreen on the
// real server: a month generated through the window, marked, checked and
// finalised under the semaphore between two restore points; a second copy's
// run during the first gets the box, with the semaphore switched off both
// run; a wrong issue date stops the step; a marked row hidden by a filter is
// finalised; an invoice whose issue fails stays cached and is named, every
// balance moved by exactly its invoices; the sheet count; and the print
// steps through the recording printer (what prints where, the limit, the
// abort with its recount, a receipt that fails). With LEDVIK_SCREENSHOT_DIR
// set it leaves the print page after a finalisation and after printing.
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

using namespace ledvik;

namespace {

// A printer that can stop the step after a number of prints, as the abort
// button does between two invoices.
class AbortingPrinter : public print::RecordingPrintTarget {
 public:
  print::PrintResult print(const report::PreparedReport& report, const print::PrintJob& job) override {
    auto r = RecordingPrintTarget::print(report, job);
    if (abortAfter > 0 && entries.size() == abortAfter && form) form->Button1Click();
    return r;
  }
  int abortAfter = 0;
  TAutoInvForm* form = nullptr;
};

const QString kBusy = QStringLiteral("Pillanatnyilag a véglegesítés nem elérhető, kérem próbálja meg később.");

class AutoInvFinalizeTest : public test::AutoInvTest {
 protected:
  static void SetUpTestSuite() {
    AutoInvTest::SetUpTestSuite();
    ReportTemplates().LoadAll();
  }
  void SetUp() override {
    AutoInvTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("INSERT INTO groups (group_id, group_rights) VALUES (1, 'abX')");
    db->Exec("INSERT INTO users (user_id, username, fullname, status, group_id) VALUES (5, 'demo', 'Demó Dóra', 'active', 1)");
    for (const char* t : {"inv_main_extra", "inv_main_befizetes", "inv_autoprint", "client_logs", "inv_restore_points",
                          "ledvik_logs", "locations_opts"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    db->Exec("DROP TRIGGER IF EXISTS autoinv_finalize_fail");
    db->Exec("UPDATE settings SET param_value = '100' WHERE param_name = 'invoice_id_gen'");
    Semaphore("0");
    db->Exec("DELETE FROM settings WHERE param_name = 'semafor_finalyzeHolder'");
    settings->SetSessionValue(QStringLiteral("UserName"), QStringLiteral("demo"), true);
    settings->SetSessionValue(QStringLiteral("userrights"), QStringLiteral("XY"), true);
    stubs = std::make_unique<test::PrintStubs>(printer, *handler, *settings);
    handler->FRestorePointWaitMs = 2000;
    Program().tunnelAgentPort = agent.Port();
    test::TestDatabase* d = db;
    agent.SetRestoreHook([d](const QString&, int id) {
      d->Exec(QStringLiteral("UPDATE inv_restore_points SET work_flag = 'noop' WHERE id = %1").arg(id));
    });
  }
  void TearDown() override {
    db->Exec("DROP TRIGGER IF EXISTS autoinv_finalize_fail");
    Semaphore("0");
    stubs.reset();
  }
  void Semaphore(const char* value) const {
    db->Exec(QStringLiteral("UPDATE settings SET param_value = '%1' WHERE param_name = 'semafor_finalyzeIsActive'")
                 .arg(QLatin1String(value)));
  }
  QString SemaphoreRow() const {
    return db->Scalar("SELECT param_value FROM settings WHERE param_name = 'semafor_finalyzeIsActive'");
  }
  // Contracts 1..n billed through the window; the form stays on the preview page.
  std::unique_ptr<TAutoInvForm> Generated(int contracts, TMySQLHandler* on = nullptr) {
    for (int i = 1; i <= contracts; ++i) AddContract(i, payModes.value(i, 0));
    auto form = std::make_unique<TAutoInvForm>(on ? *on : *handler);
    form->FClock = &Clock;
    form->FDialogRunner = [this](QDialog& d) {
      dialogs << d.objectName();
      if (auto* list = d.findChild<QListWidget*>())
        for (int i = 0; i < list->count(); ++i) dialogLines << list->item(i)->text();
      return int(QDialog::Accepted);
    };
    form->show();
    form->cbYear->setCurrentIndex(form->cbYear->findText(QStringLiteral("2026")));
    form->cbMonth->setCurrentIndex(2);
    form->cbClientGroups->setCurrentIndex(1);
    form->btnStartClick();
    for (int ticks = 0; form->GenerateTimer->isActive() && ticks < 200; ++ticks) {
      form->GenerateTimer->stop();
      form->GenerateTimerTimer();
    }
    form->ShowPreviewPage();
    return form;
  }
  // Marks all, goes on to the print page and runs the first step.
  static void Finalise(TAutoInvForm& form) {
    form.pmPrintAllClick();
    form.btnNext2Click();
    ASSERT_EQ(form.PageControl1->currentWidget(), form.tsPrint);
    ASSERT_TRUE(form.btnStartPrintPreprare->isEnabled());
    form.btnStartPrintPreprareClick();
  }
  int Balance(int client) { return Folyoszamlak::GetBalance(conn, client); }
  int Issued() const { return Count("SELECT COUNT(*) FROM inv_main_header WHERE inv_type = 0"); }
  int CachedLines(int client) const {
    return Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache c JOIN inv_cache_items i ON i.inv_cache_id = c.id "
                                "WHERE c.client_id = %1")
                     .arg(client));
  }
  static void Screenshot(QWidget& w, const char* name) {
    const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) EXPECT_TRUE(w.grab().save(QDir(dir).filePath(QString::fromLatin1(name))));
  }

  QHash<int, int> payModes;  // contract: its client's pay mode
  QStringList dialogs;
  QStringList dialogLines;
  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes{{}, true};
  test::AgentStandIn agent;
  AbortingPrinter printer;
  std::unique_ptr<test::PrintStubs> stubs;
};

TEST_F(AutoInvFinalizeTest, AMonthIsFinalisedBetweenTwoRestorePointsAndBalances) {
  auto form = Generated(3);
  ASSERT_EQ(CachedInvoices(), 3);
  int before[4];
  for (int c = 1; c <= 3; ++c) before[c] = Balance(c);
  Finalise(*form);
  EXPECT_EQ(Issued(), 3);
  EXPECT_EQ(CachedInvoices(), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_prepared_temp"), 0);
  EXPECT_EQ(SemaphoreRow(), "0");
  for (int c = 1; c <= 3; ++c) {
    const int sum = Count(QStringLiteral("SELECT sum FROM inv_main_header WHERE befiz_azon = %1").arg(c));
    EXPECT_GT(sum, 0);
    EXPECT_EQ(Balance(c), before[c] - sum) << c;
    EXPECT_GT(Count(QStringLiteral("SELECT inv_nr FROM inv_main_header WHERE befiz_azon = %1").arg(c)), 100);
  }
  // The point before knows no invoice yet, the one after the last of the run.
  EXPECT_EQ(TextAt(FirstRow(conn.Select(TSql("SELECT GROUP_CONCAT(CONCAT(comment, ':', num) ORDER BY id SEPARATOR '|') "
                                             "FROM inv_restore_points"))),
                   0),
            QStringLiteral("Automatikus mentés számlázás előtt:1|Automatikus mentés számlázás után:104"));
  EXPECT_EQ(boxes.Texts(BoxKind::Information).last(),
            QStringLiteral("A véglegesítés befejeződött, nyomtatandó számlák:\r\n\r\nNormál számla: 3 db\r\nCsekkes "
                           "számla: 0 db\r\n\r\nTávszámlák: 0 db\r\nE-számla: 0 db"));
  EXPECT_EQ(form->lblNormalCount->text(), "3");
  EXPECT_TRUE(form->gbNormal->isEnabled());
  EXPECT_FALSE(form->gbCsekk->isEnabled());
  EXPECT_FALSE(form->btnStartPrintPreprare->isEnabled());  // once per pass through the checks
  Screenshot(*form, "autoinv-finalize.png");
}

TEST_F(AutoInvFinalizeTest, ASecondCopysRunDuringTheFirstGetsTheBox) {
  TMySQLConnection otherConnection;
  ASSERT_TRUE(test::ConnectTestDatabase(otherConnection, *db));
  TSystemSettings otherSettings(&otherConnection);
  otherSettings.Load();
  TMySQLHandler other(&otherConnection, &otherSettings);
  auto form = Generated(12);
  TAutoInvForm second(other);
  // The second copy presses its button while the first processes events between two invoices.
  int secondRuns = 0;
  QTimer::singleShot(0, &second, [&] {
    ++secondRuns;
    second.FFinalisationAllowed = true;
    second.tsPrintShow();
    second.btnStartPrintPreprareClick();
  });
  Finalise(*form);
  EXPECT_EQ(secondRuns, 1);
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{kBusy});
  EXPECT_EQ(Issued(), 12);
  EXPECT_EQ(CachedInvoices(), 0);
  EXPECT_EQ(SemaphoreRow(), "0");
}

TEST_F(AutoInvFinalizeTest, SwitchedOffSemaphoreLetsRunsOverlap) {
  Semaphore("999");
  auto form = Generated(12);
  TAutoInvForm second(*handler);
  QTimer::singleShot(0, &second, [&] {
    second.FFinalisationAllowed = true;
    second.tsPrintShow();
    second.btnPrintPrepareClick();  // a count while the first run finalises
  });
  Finalise(*form);
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty()) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(Issued(), 12);
  EXPECT_EQ(SemaphoreRow(), "999");
}

TEST_F(AutoInvFinalizeTest, AnInvoiceDatedYesterdayStopsTheStep) {
  auto form = Generated(2);
  db->Exec("UPDATE inv_cache SET inv_keltez = '2026-03-09' WHERE client_id = 2");
  form->LoadPreviewList();
  form->pmPrintAllClick();
  form->btnNext2Click();
  EXPECT_EQ(dialogs, QStringList{"NemjoKeltSzamlaLista"});
  EXPECT_EQ(dialogLines, QStringList{"K-2, Ugyfel 2"});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_prepared_temp"), 0);
  EXPECT_EQ(form->PageControl1->currentWidget(), form->tsView);
}

TEST_F(AutoInvFinalizeTest, AMarkedInvoiceHiddenByAFilterIsFinalised) {
  auto form = Generated(3);
  form->pmPrintAllClick();
  form->pSearch->show();
  form->edSearch->setText(QStringLiteral("Ugyfel 1"));
  form->ApplyListFilter(false);
  ASSERT_EQ(form->VisibleCount(), 1);
  form->btnNext2Click();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_prepared_temp"), 3);
  form->btnStartPrintPreprareClick();
  EXPECT_EQ(Issued(), 3);
}

TEST_F(AutoInvFinalizeTest, AFailedFinalisationKeepsItsCachedInvoiceAndIsNamed) {
  auto form = Generated(3);
  int before[4];
  for (int c = 1; c <= 3; ++c) before[c] = Balance(c);
  const int cachedLines2 = CachedLines(2);
  ASSERT_GT(cachedLines2, 0);
  db->Exec("CREATE TRIGGER autoinv_finalize_fail BEFORE INSERT ON inv_main_header FOR EACH ROW "
           "BEGIN IF NEW.befiz_azon = 2 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END");
  Finalise(*form);
  EXPECT_EQ(Issued(), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache WHERE client_id = 2"), 1);
  EXPECT_EQ(CachedLines(2), cachedLines2);  // its lines too
  EXPECT_EQ(Balance(2), before[2]);
  for (int c : {1, 3})
    EXPECT_EQ(Balance(c), before[c] - Count(QStringLiteral("SELECT sum FROM inv_main_header WHERE befiz_azon = %1").arg(c)));
  const QStringList warnings = boxes.Texts(BoxKind::Warning);
  ASSERT_FALSE(warnings.isEmpty());
  EXPECT_TRUE(warnings.last().contains(QStringLiteral("Nem sikerült véglegesíteni 1 számlát"))) << warnings.last().toStdString();
  EXPECT_TRUE(warnings.last().contains(QStringLiteral("Ugyfel 2 (K-2)"))) << warnings.last().toStdString();
  EXPECT_TRUE(boxes.Texts(BoxKind::Information).filter(QStringLiteral("befejeződött")).isEmpty());
  EXPECT_EQ(SemaphoreRow(), "0");
}

TEST_F(AutoInvFinalizeTest, SheetsAndWhatEachStepPrints) {
  // 1 transfer, 2 one-page cheque, 3 cheque of three pages.
  payModes = {{1, 0}, {2, 1}, {3, 1}};
  auto form = Generated(3);
  const int cache3 = Count("SELECT id FROM inv_cache WHERE client_id = 3");
  for (int i = 0; i < 50; ++i)
    db->Exec(QStringLiteral("INSERT INTO inv_cache_items (inv_cache_id, package_id, item_days, item_type, "
                            "extra_item_code, item_extra_price, item_extra_afa, item_start, item_end, ctrnr, loginname, "
                            "comment) VALUES (%1, 0, 1, 1, 0, 10, 0, '2026-03-01', '2026-03-31', 'K-3', '', 'Tétel %2')")
                 .arg(cache3)
                 .arg(i));
  form->LoadPreviewList();
  Finalise(*form);
  ASSERT_EQ(Issued(), 3);
  EXPECT_EQ(form->lblNormalCount->text(), "3");  // the transfer's page and the long cheque's pages 2-3
  EXPECT_EQ(form->lblCsekkCount->text(), "2");
  EXPECT_TRUE(form->gbNormal->isEnabled());
  EXPECT_FALSE(form->gbCsekk->isEnabled());  // only after step 2

  form->btnPrintNormalClick();
  EXPECT_EQ(test::Jobs(printer), (QStringList{"NORMALSZAMLA:", "CSEKKSZAMLA:2-3"}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_extra WHERE print_count = 1"), 1);  // the transfer only
  EXPECT_EQ(Count("SELECT COUNT(*) FROM client_logs"), 1);
  EXPECT_TRUE(form->gbCsekk->isEnabled());

  printer.entries.clear();
  form->btnPrintCsekkClick();
  EXPECT_EQ(test::Jobs(printer), (QStringList{"CSEKKSZAMLA:1", "CSEKKSZAMLA:1"}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_extra WHERE print_count = 1"), 3);  // each counted once
  EXPECT_EQ(Count("SELECT COUNT(*) FROM client_logs"), 3);
  EXPECT_EQ(boxes.Texts(BoxKind::Information).last(), QStringLiteral("A nyomtatás véget ért!"));
  // The barcode of the invoice number went into "Picture1".
  const report::PlacedItem* bars = printer.entries[0].report.pages[0].find("Picture1");
  ASSERT_NE(bars, nullptr);
  const QString number =
      db->Scalar("SELECT CONCAT(YEAR(keltdatum), LPAD(inv_nr, 6, '0')) FROM inv_main_header WHERE befiz_azon = 2");  // the first cheque
  EXPECT_EQ(number.size(), 10);
  EXPECT_EQ(bars->symbol.dark, report::code128Symbol(number, nullptr,
                                                     report::Code128Sets::SingleSet)
                                    .dark);
  Screenshot(*form, "autoinv-print.png");
}

TEST_F(AutoInvFinalizeTest, TenPerStepAndAnAbortRecounts) {
  auto form = Generated(12);
  Finalise(*form);
  ASSERT_EQ(form->lblNormalCount->text(), "12");
  form->cbPrintInvCount->setCurrentIndex(form->cbPrintInvCount->findText(QStringLiteral("10 db")));
  form->btnPrintNormalClick();
  EXPECT_EQ(printer.entries.size(), 10);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_extra WHERE print_count = 1"), 10);

  // The abort stops before the next invoice; the recount shows what is left.
  printer.entries.clear();
  form->cbPrintInvCount->setCurrentIndex(0);
  form->btnPrintPrepareClick();
  ASSERT_EQ(form->lblNormalCount->text(), "2");
  printer.form = form.get();
  printer.abortAfter = 1;
  form->btnPrintNormalClick();
  EXPECT_EQ(printer.entries.size(), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_extra WHERE print_count = 1"), 11);
  EXPECT_EQ(form->lblNormalCount->text(), "1");
  EXPECT_FALSE(form->FPrinting);
  EXPECT_EQ(SemaphoreRow(), "0");
}

TEST_F(AutoInvFinalizeTest, AFailedReceiptLetsTheNextDocumentPrint) {
  payModes = {{1, 2}, {2, 0}};  // a cash invoice paid at once leaves its receipt to print
  settings->RegisterNewValue(QStringLiteral("SzolgAutoPayIn"), QStringLiteral("1"), true);
  auto form = Generated(2);
  Finalise(*form);
  ASSERT_GE(Count("SELECT COUNT(*) FROM inv_autoprint"), 1);
  const QString receipt = db->Scalar(
      "SELECT CONCAT('P', YEAR(keltdatum), '/', LPAD(inv_nr, 6, '0')) FROM inv_main_header WHERE inv_type = 1");
  printer.statuses = {print::status::Error};  // the receipt, first in the queue, fails
  form->btnPrintNormalClick();
  EXPECT_EQ(test::Jobs(printer), (QStringList{"NYUGTA:", "NORMALSZAMLA:", "NORMALSZAMLA:"}));
  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            QStringList{"A nyomtatás során hiba lépett fel! Ellenőrizze a nyomtatót, és próbálja újra a nyomtatást!"});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_extra WHERE print_count = 1"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_autoprint"), 1);  // the receipt still waits
  EXPECT_TRUE(boxes.Texts(BoxKind::Information).filter(QStringLiteral("A nyomtatás véget ért!")).isEmpty());
  // Its number as the receipt prints it.
  bool numbered = false;
  for (const auto& item : printer.entries[0].report.pages[0].items) numbered = numbered || item.text.contains(receipt);
  EXPECT_TRUE(numbered) << receipt.toStdString();
}

TEST(AutoInvPrintRules, PreviewPdfNameAndPlainPaperPages) {
  EXPECT_EQ(PreviewPdfName(QStringLiteral("A1\r\nB2"), QDate(2024, 5, 3)),
            QStringLiteral("elonezeti_szamla_kep_A1-B2_2024.05.03.pdf"));
  EXPECT_EQ(PreviewPdfName(QStringLiteral("A1/B2"), QDate(2024, 5, 3)), QStringLiteral("elonezeti_szamla_kep_A1-B2_2024.05.03.pdf"));
  EXPECT_EQ(PreviewPdfName(QStringLiteral("..\\x\ty"), QDate(2024, 5, 3)),
            QStringLiteral("elonezeti_szamla_kep_..-x-y_2024.05.03.pdf"));
  struct Case {
    int payMode, pages;
    bool printed;
    const char* range;
  } cases[] = {{1, 1, false, ""}, {1, 3, true, "2-3"}, {0, 3, true, ""}, {2, 1, true, ""}};
  for (const Case& c : cases) {
    bool printed = false;
    EXPECT_EQ(PlainPaperPages(c.payMode, c.pages, printed), QString::fromLatin1(c.range));
    EXPECT_EQ(printed, c.printed);
  }
}

}  // namespace
