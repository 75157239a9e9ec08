// The current-accounts window's outputs offscreen on a real server, printing
// to a recording printer: which template a copy or first print takes after
// the pay-mode question and what print count it stores, that a failed output
// leaves no client log row, the statement's values and bands, the mailed
// statement's file removed once queued, the statement PDF, the bulk print of
// debtors' statements and the balance list file.
//
// LEDVIK_SCREENSHOT_DIR=folder keeps the statement PDF's first page as
// accounts-statement-pdf.png (pdftoppm).
#include "accounts/AccountOutputs.h"
#include "accounts/FolyoSzamlakForm.h"
#include "accounts/PrintCopyPayModeForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include "core/Codec.h"
#include "core/Constants.h"
#include "core/Files.h"
#include "core/ReportTemplateStore.h"
#include "core/SystemSettings.h"
#include "core/db/SqlBuilder.h"
#include "data/ErrorReport.h"
#include "data/admin/MailQueue.h"
#include "platform/print/RecordingPrintTarget.h"
#include "tests/data/PaymentFixture.h"
#include "tests/invoicing/PrintStubs.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModelCells.h"
#include "tests/support/PdfText.h"
#include "tests/support/QtPrinters.h"
#include "tests/ui/MemoryUserValues.h"

using namespace ledvik;

namespace {

using test::PdfText;

// Feeds a hand-built statement to the band and value functions, with no server or window, so a
// failure here points at the rules and not at loading or printing.
TEST(AccountOutputRules, StatementBalancesAndLines) {
  TFolyoszamlaKivonat st;
  st.FClientId = 7;
  // The opening balance has its own field, "fsznyito"; it does not enter the per-invoice debts
  // checked below.
  st.FOpening = -500;
  TFolyoszamlaKivonat_Szamla invoice;
  invoice.FAmount = 12410;
  invoice.FSerial = 31;
  invoice.FIssueDate = QDate(2024, 1, 5);
  invoice.FPayments = {{1, 10000, QDate(2024, 1, 12), 0, QString(), 0},
                       {2, 500, QDate(2024, 1, 13), 0, QString(), 10},  // a correction: not listed
                       {3, -200, QDate(2024, 1, 14), 0, QString(), 0}};
  st.FInvoices.push_back(invoice);
  TFolyoszamlaKivonat_Szamla credit;
  credit.FAmount = -300;
  credit.FSerial = 32;
  credit.FIssueDate = QDate(2024, 2, 5);
  st.FInvoices.push_back(credit);
  // Each pair is an invoice index and a payment index, with -1 for the invoice's own row. Payment
  // indexes stay positions in FPayments, so skipping the correction leaves 0 and 2 rather than
  // renumbering to 0 and 1.
  EXPECT_EQ(StatementBands(st), (QList<QPair<int, int>>{{0, -1}, {0, 0}, {0, 2}, {1, -1}}));

  struct Case { double balance; int overdue; const char* fszsum; const char* tulfizsum; const char* lejartsum; };
  // A negative balance is a debt and a positive one an overpayment. Each prints without its sign
  // in its own field while the other shows 0: -800 gives "800" in fszsum, 1200 gives "1 200" in
  // tulfizsum. An overdue figure below zero, as -50 here, prints as 0.
  const Case balances[] = {{1200, 0, "0", "1 200", "0"}, {-800, 800, "800", "0", "800"}, {0, -50, "0", "0", "0"},
                           {-1234567, 2500, "1 234 567", "0", "2 500"}};
  TStatementContext ctx;
  for (const Case& c : balances) {
    st.FBalanceKnown = st.FOverdueKnown = true;
    st.FBalance = c.balance;
    st.FOverdueDebt = c.overdue;
    EXPECT_EQ(StatementPrintValue(st, "fszsum", -1, -1, ctx), c.fszsum) << c.balance;
    EXPECT_EQ(StatementPrintValue(st, "tulfizsum", -1, -1, ctx), c.tulfizsum) << c.balance;
    EXPECT_EQ(StatementPrintValue(st, "lejartsum", -1, -1, ctx), c.lejartsum) << c.balance;
  }
  struct Line { const char* name; int line, payment; const char* value; };
  // Rows print from the client's side: an invoice of 12410 takes from the account and shows as
  // "-12 410 Ft", a credit of -300 shows as "+300 Ft", and payments keep their own sign. A credit
  // leaves nothing owed, hence "nincs". An unknown field name gives empty text.
  const Line lines[] = {
      {"fszvalue", 0, -1, "-12 410 Ft"}, {"fszvalue", 1, -1, "+300 Ft"},  {"fszvalue", 0, 0, "+10 000 Ft"},
      {"fszvalue", 0, 2, "-200 Ft"},     {"fsztartozas", 0, -1, "-2 110 Ft"}, {"fsztartozas", 1, -1, "nincs"},
      {"fsznyito", -1, -1, "-500 Ft"},   {"db_id", -1, -1, "7"},           {"unknown", 0, -1, ""}};
  for (const Line& l : lines)
    EXPECT_EQ(StatementPrintValue(st, l.name, l.line, l.payment, ctx), QString::fromUtf8(l.value)) << l.name;
}

// Checks the names, titles and sheet counts derived from an invoice's kind, pay mode, year and
// serial, and the quoting of one balance list line.
TEST(AccountOutputRules, FileNamesSubjectsAndSheets) {
  TInvoice v;
  v.FIssueDate = QDate(2023, 5, 2);
  v.FSerial = 123;
  struct Case { int kind, payMode, pages; bool copy; const char* file; const char* text; const char* sheets; };
  // The serial is padded to six digits after the year, so 2023 and 123 give 2023000123 in file
  // names and 2023/000123 in titles. Kind 1 adds the prefix P and kind 2 the prefix K, and the
  // receipt keeps its plain name even as a copy. In pay mode 1 one of the pages is the cheque
  // sheet: 3 pages become 1 cheque and 2 normal, and a single page is the cheque alone.
  const Case cases[] = {
      {0, 0, 2, true, "szamla_masolat_2023000123.pdf", "Számla másolat (2023/000123)", "2 normál "},
      {0, 1, 3, false, "szamla_2023000123.pdf", "Számla (2023/000123)", "1 csekkes és 2 normál "},
      {0, 1, 1, true, "szamla_masolat_2023000123.pdf", "Számla másolat (2023/000123)", "1 csekkes"},
      {1, 2, 1, true, "befizetesi_penztarbizonylat_P2023000123.pdf", "Befizetési pénztárbizonylat (P2023/000123)",
       "1 normál "},
      {2, 2, 1, false, "kifizetesi_penztarbizonylat_K2023000123.pdf", "Kifizetési pénztárbizonylat (K2023/000123)",
       "1 normál "}};
  for (const Case& c : cases) {
    v.FKind = c.kind;
    v.FPayMode = c.payMode;
    EXPECT_EQ(InvoiceOutputFileName(v, c.copy), c.file);
    EXPECT_EQ(InvoiceDocumentText(v, c.copy), QString::fromUtf8(c.text));
    EXPECT_EQ(InvoiceSheetsText(v, c.pages), QString::fromUtf8(c.sheets));
  }
  // Each field is quoted, numbers too, and joined with semicolons; a quote inside a field is
  // doubled. The line comes back without a line end.
  EXPECT_EQ(BalanceExportLine({"Kiss \"Kis\" Anna", "1111 Budapest", "-1500", "0", "1"}),
            "\"Kiss \"\"Kis\"\" Anna\";\"1111 Budapest\";\"-1500\";\"0\";\"1\"");
  // -1 keeps the invoice's own pay mode and -2 abandons the output. Closing the dialog must not be
  // confused with the abort button, since only the latter stops the printing.
  EXPECT_EQ(CopyPayModeOf(TPrintCopyPayModeForm::Same), -1);
  EXPECT_EQ(CopyPayModeOf(QDialog::Rejected), -1);  // closed without a choice
  EXPECT_EQ(CopyPayModeOf(TPrintCopyPayModeForm::Abort), -2);
}

// Runs the real dialog once per button and checks the pay mode its result is turned into.
TEST(AccountOutputRules, PayModeDialogAnswers) {
  struct Case { const char* button; int payMode; } const cases[] = {
      {"btnDefault", -1}, {"btnAtutalas", 0}, {"btnCsekk", 1}, {"btnCancel", -2}};
  for (const Case& c : cases) {
    TPrintCopyPayModeForm dialog;
    // exec() blocks until the dialog ends, so the click is queued beforehand and fires inside the
    // dialog's own event loop. Queued after exec() it would never run.
    QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton*>(c.button)->click(); });
    EXPECT_EQ(CopyPayModeOf(dialog.exec()), c.payMode) << c.button;
  }
  TPrintCopyPayModeForm closed;
  QTimer::singleShot(0, &closed, [&] { closed.reject(); });  // closed otherwise: as the first button
  EXPECT_EQ(CopyPayModeOf(closed.exec()), -1);
}

// Opens the real window on a small set of accounts: client 1 owes 7000 on two invoices, client 2
// owes 2500 and client 3 nothing. Printing, message boxes and previews are recorded, and a test
// replaces the window's FOutputs hooks where a question, file choice or mail would need a user.
// Tests then compare the recorded jobs and boxes with the log rows and print counts in the
// database.
class AccountOutputsTest : public test::PaymentTest {
 protected:
  // A static method hides the base one instead of overriding it, so the base setup has to be
  // called by name. The templates are loaded once and shared by all tests of the suite, so a test
  // that switches them must switch them back.
  static void SetUpTestSuite() {
    test::PaymentTest::SetUpTestSuite();
    ReportTemplates().LoadAll();
    LoadHtmlSkeletons();
  }
  void SetUp() override {
    PaymentTest::SetUp();
    // A skip or fatal failure in the base setup only returns from that function. Without this
    // check the setup would go on to use a database that may not be there.
    if (IsSkipped() || HasFatalFailure()) return;
    // Logs() reads the whole client_logs table, so rows from an earlier test would break the exact
    // comparisons.
    for (const char* t : {"client_logs", "inv_header_items", "inv_locations", "city_db"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
    settings->SetSessionValue(QStringLiteral("userrights"), QStringLiteral("XQ"), true);
    Setting("notice_outdate_limit", "0");
    boxes.SetDefaultAnswer(true);
    stubs = std::make_unique<test::PrintStubs>(printer, *handler, *settings);
    // Generated files go under the temporary folder, which lets a test check that no attachment is
    // left behind there.
    SetDataFolder(dir.filePath("data"));
    Client(1, "Kiss Anna");
    Client(2, "Őrsi Árpád");
    Client(3, "Nagy Béla");
    // Kiss Anna: a transfer invoice printed twice and a cheque invoice.
    transfer = Invoice({.payer = 1, .serial = 5, .total = 4000, .issued = "2024-01-05", .due = "2024-01-20"});
    // Entered like the transfer invoice; the update below turns it into a cheque invoice.
    cheque = Invoice({.payer = 1, .serial = 6, .total = 3000, .issued = "2024-02-05", .due = "2024-02-20"});
    // The stored count of 2 tells the outcomes apart: a copy makes it 3, a first print sets it to
    // 1 and a failed output leaves it at 2.
    db->Exec(Sql("UPDATE inv_main_extra SET print_count = 2 WHERE inv_main_id = %1", {transfer}).text());
    db->Exec(Sql("UPDATE inv_main_header SET paymode = 1 WHERE inv_id = %1", {cheque}).text());
    // Őrsi Árpád owes 2500; Nagy Béla nothing.
    Invoice({.payer = 2, .serial = 7, .total = 2500, .issued = "2024-01-10", .due = "2024-01-25"});
  }
  void TearDown() override {
    SetDataFolder(QString());
    // The data folder is reset before the temporary directory is deleted, and the stubs go before
    // the base teardown because they were built on its handler and settings.
    stubs.reset();
    PaymentTest::TearDown();
  }
  // Builds and loads the window, opening the given client's account; 0 leaves it on the client
  // list. The caller owns the window and may replace the hooks in FOutputs afterwards.
  std::unique_ptr<TFolyoSzamlakForm> Account(int client) {
    // Written before the form is constructed, so the value is in place when the form reads its
    // settings.
    WriteUserValue(QStringLiteral("FolyoSzamlak_LoadAllCheckbox"), "1");
    auto w = std::make_unique<TFolyoSzamlakForm>(*handler);
    // The unique_ptr owns the form; deleting itself on close would lead to a second delete.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QApplication::processEvents();
    // The load step is called directly, so the test does not wait for a timer.
    w->tLoadStartTimer();
    if (client > 0) {
      w->OpenClient(client);
      EXPECT_EQ(w->PageControl1->currentWidget(), w->tsData);
    }
    // Replaces the preview window with a note of the template name, which a test compares through
    // the previews list.
    w->FOutputs->FShowPreview = [this](const report::PreparedReport& pages, const QString&, int) {
      previews << pages.templateName;
    };
    return w;
  }
  // Picks an invoice by its label in the tree, such as "2024/000005" or "K2024/000003 [kiadási]".
  // A failed assertion ends only this helper; the calling test carries on.
  void Select(TFolyoSzamlakForm& w, const QString& text) {
    const QModelIndex found = test::FindNode(w.AccountPage->tvInvoices, text);
    ASSERT_TRUE(found.isValid()) << text.toStdString();
    w.AccountPage->tvInvoices->setCurrentIndex(found);
    // Runs the delayed drawing step at once, so the selected invoice is ready for the output that
    // follows.
    w.AccountPage->InvoiceDrawTimer();
  }
  // Returns the log rows in the order written, each as client/invoice serial/kind/operation.
  // Outputs that concern the whole account have 0 as the serial.
  QStringList Logs() {
    QStringList rows;
    const auto set = conn.Select(TSql("SELECT client_id, inv_nr, kind, operation FROM client_logs ORDER BY id"));
    if (set)
      for (const auto& r : set->Rows())
        rows << TextAt(r.get(), 0) + u'/' + TextAt(r.get(), 1) + u'/' + TextAt(r.get(), 2) + u'/' + TextAt(r.get(), 3);
    return rows;
  }
  // Reads the count from the database and not from the window, so it proves what was stored.
  int PrintCount(int invoiceId) {
    return Count(QStringLiteral("SELECT print_count FROM inv_main_extra WHERE inv_main_id = %1").arg(invoiceId));
  }

  QTemporaryDir dir;
  print::RecordingPrintTarget printer;
  // Declared after the printer it is built on, so it is destroyed first.
  std::unique_ptr<test::PrintStubs> stubs;
  test::MessageBoxRecorder boxes;
  test::MemoryUserValues userValues;
  QStringList previews;
  // Database ids of client 1's two invoices, not their serials, which are 5 and 6.
  int transfer = 0, cheque = 0;
};

// The pay-mode question, the template each answer prints and the print
// count it stores: a first print 1, a copy the loaded count + 1.
TEST_F(AccountOutputsTest, CopiesAndFirstPrintsTakeTheirTemplateAndCount) {
  // The answer is the dialog's result code, not a pay mode. Copies of the transfer invoice start
  // from 2 and store 3, those of the cheque invoice start from 0 and store 1; a first print stores
  // 1 whatever was there before.
  struct Case {
    const char* invoice;
    bool copy;
    int answer;  // of the pay-mode question
    bool whiteCheque;
    const char* printed;  // "" when nothing prints
    int count;            // stored afterwards
  } const cases[] = {
      {"2024/000005", true, TPrintCopyPayModeForm::Same, false, "MASOLATSZAMLA", 3},
      {"2024/000005", false, TPrintCopyPayModeForm::Same, false, "NORMALSZAMLA", 1},
      {"2024/000005", true, TPrintCopyPayModeForm::Cheque, false, "CSEKKSZAMLA_M", 3},
      {"2024/000005", true, TPrintCopyPayModeForm::Cheque, true, "CSEKKSZAMLAF_M", 3},
      {"2024/000006", true, TPrintCopyPayModeForm::Transfer, false, "MASOLATSZAMLA", 1},
      {"2024/000006", true, QDialog::Rejected, false, "CSEKKSZAMLA_M", 1},  // closed: its own pay mode
      {"2024/000006", false, TPrintCopyPayModeForm::Same, false, "CSEKKSZAMLA", 1},
      {"2024/000005", true, TPrintCopyPayModeForm::Abort, false, "", 2},  // "Mégsem"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.invoice) + (c.copy ? " copy " : " first ") + std::to_string(c.answer));
    const int id = QString::fromLatin1(c.invoice) == "2024/000005" ? transfer : cheque;
    // The cases share two invoices, so the count is put back each time. This has to happen before
    // the window opens, because a copy adds one to the count that was loaded.
    db->Exec(Sql("UPDATE inv_main_extra SET print_count = %1 WHERE inv_main_id = %2", {id == transfer ? 2 : 0, id}).text());
    db->Exec("DELETE FROM client_logs");
    // Sets which cheque template is in force in the shared store: the same copy prints
    // CSEKKSZAMLA_M or CSEKKSZAMLAF_M depending on it.
    ReportTemplates().ChooseChequeTemplates(c.whiteCheque);
    auto w = Account(1);
    Select(*w, c.invoice);
    int asked = 0;
    w->FOutputs->FAskCopyPayMode = [&] {
      ++asked;
      return c.answer;
    };
    printer.entries.clear();
    boxes.Clear();
    w->FOutputs->miSzamlaMasolatEmailClick(kOutputPrint, c.copy);
    // The question comes exactly once in every case, first prints and the aborted output included.
    EXPECT_EQ(asked, 1);
    // An empty expected name stands for no job at all, so the abort is compared with an empty
    // list.
    EXPECT_EQ(test::Jobs(printer), *c.printed ? QStringList{QString::fromLatin1(c.printed) + u':'} : QStringList());
    EXPECT_EQ(PrintCount(id), c.count);
    // A first print is logged under the same kind as a copy, "invoice_copy".
    EXPECT_EQ(Logs(), *c.printed ? QStringList{QStringLiteral("1/%1/invoice_copy/print").arg(id == transfer ? 5 : 6)}
                                 : QStringList());
    // The selection is dropped after the output, even an aborted one, so a further output needs a
    // new Select().
    EXPECT_EQ(w->AccountPage->FCurrentInvoice, nullptr);
  }
  // Restores the shared template choice for the tests that run after this one.
  ReportTemplates().ChooseChequeTemplates(false);
}

// A cash document never asks for a pay mode: a voucher prints "NYUGTA_KI",
// a receipt's PDF is named for it.
TEST_F(AccountOutputsTest, ReceiptsAndVouchersPrintOnTheirOwnTemplates) {
  const int voucher = Invoice({.payer = 1, .serial = 3, .total = -1500, .issued = "2024-02-10", .due = "2024-02-10"});
  const int receipt = Invoice({.payer = 1, .serial = 4, .total = 3000, .issued = "2024-02-11", .due = "2024-02-11"});
  // Type 2 makes the document a payment voucher, labelled with K, and type 1 a cash receipt,
  // labelled with P. Both refer to the invoice 2024/000006.
  db->Exec(Sql("UPDATE inv_main_header SET inv_type = 2, nyugta_szla_kod = '2024/000006' WHERE inv_id = %1", {voucher}).text());
  db->Exec(Sql("UPDATE inv_main_header SET inv_type = 1, nyugta_szla_kod = '2024/000006' WHERE inv_id = %1", {receipt}).text());
  auto w = Account(1);
  int asked = 0;
  // The hook answers with the abort code, so if the question were asked the print would also be
  // missing.
  w->FOutputs->FAskCopyPayMode = [&] { return ++asked, int(TPrintCopyPayModeForm::Abort); };
  Select(*w, "K2024/000003 [kiadási]");
  w->FOutputs->miSzamlaMasolatEmailClick(kOutputPrint, true);
  EXPECT_EQ(test::Jobs(printer), QStringList{"NYUGTA_KI:"});
  ASSERT_EQ(printer.entries.size(), 1);
  Select(*w, "P2024/000004 [nyugta]");
  QString suggested;
  // Keeps the name the window suggests but returns a path in the temporary folder, so the PDF is
  // written there.
  w->FOutputs->FChooseFile = [&](const QString& path, bool) {
    suggested = QFileInfo(path).fileName();
    return dir.filePath("nyugta.pdf");
  };
  w->FOutputs->miSzamlaMasolatEmailClick(kOutputPdf, false);
  EXPECT_EQ(suggested, "befizetesi_penztarbizonylat_P2024000004.pdf");
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(Logs(), (QStringList{"1/3/invoice_copy/print", "1/4/invoice_copy/pdf"}));
}

TEST_F(AccountOutputsTest, ViewingAskesNothingAndAFailedOutputLeavesNoLog) {
  auto w = Account(1);
  Select(*w, "2024/000005");
  int asked = 0;
  w->FOutputs->FAskCopyPayMode = [&] {
    ++asked;
    return int(TPrintCopyPayModeForm::Same);
  };
  // The view goes to the copy template without asking and keeps the invoice selected, so the print
  // below needs no new Select().
  w->FOutputs->tvInvoicesDblClick();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(previews, QStringList{"MASOLATSZAMLA"});
  EXPECT_TRUE(Logs().isEmpty());  // a preview is no output to the client

  // The printer fails: the error box, no log row, the count as it was.
  printer.statuses = {print::status::Error};
  boxes.Clear();
  w->FOutputs->miSzamlaMasolatEmailClick(kOutputPrint, true);
  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            QStringList{"A nyomtatás során hiba lépett fel! Ellenőrizze a nyomtatót, és próbálja újra a "
                        "nyomtatást!\r\nOk: Általános hiba"});
  EXPECT_TRUE(Logs().isEmpty());
  // The count is still 2, so it is stored only once the print has succeeded.
  EXPECT_EQ(PrintCount(transfer), 2);
  // A PDF that cannot be written and a mail that is not queued: no row either.
  Select(*w, "2024/000005");
  // Nothing can be created under /proc, so writing the PDF is bound to fail.
  w->FOutputs->FChooseFile = [](const QString&, bool) { return QStringLiteral("/proc/no/such/folder/x.pdf"); };
  w->FOutputs->miSzamlaMasolatEmailClick(kOutputPdf, true);
  Select(*w, "2024/000005");
  QString mailed;
  // The attachment must exist while the mail is being handed over; returning false plays a mail
  // that could not be queued.
  w->FOutputs->FSendMail = [&](const QString&, const QString& subject, const QString&, int, const QString&,
                               const QString& path) {
    mailed = subject;
    EXPECT_TRUE(QFile::exists(path));
    return false;
  };
  w->FOutputs->miSzamlaMasolatEmailClick(kOutputMail, true);
  EXPECT_EQ(mailed, "Próba Kft. - Számla másolat (2024/000005)");
  EXPECT_TRUE(Logs().isEmpty());
  EXPECT_TRUE(QDir(DataFolder()).entryList(QDir::Files).isEmpty());  // the file goes whatever happened
  // And one that went out writes its row.
  Select(*w, "2024/000005");
  const QString pdf = dir.filePath("copy.pdf");
  w->FOutputs->FChooseFile = [&](const QString& suggested, bool) {
    EXPECT_TRUE(suggested.endsWith("/szamla_masolat_2024000005.pdf")) << suggested.toStdString();
    return pdf;
  };
  w->FOutputs->miSzamlaMasolatEmailClick(kOutputPdf, true);
  EXPECT_TRUE(PdfText(pdf).contains("2024/000005"));
  EXPECT_EQ(Logs(), QStringList{"1/5/invoice_copy/pdf"});
}

// The statement mailed: queued with its attachment, the file gone, one
// "balance"/"email" row. Printed: one row; a printer error: none.
TEST_F(AccountOutputsTest, StatementsByMailPdfAndPrint) {
  auto w = Account(1);
  QString attachment;
  // Queues a real mail in place of the default sender. The attachment is read into the mail before
  // the hook returns, which matters because the file is deleted right after; a file that cannot be
  // read stops the queueing.
  w->FOutputs->FSendMail = [&](const QString&, const QString& subject, const QString& body, int client,
                               const QString& type, const QString& path) {
    EXPECT_TRUE(subject.startsWith("Próba Kft. - folyószámla kivonat (")) << subject.toStdString();
    EXPECT_TRUE(body.startsWith("Tisztelt Kiss Anna!")) << body.toStdString();
    EXPECT_EQ(client, 1);
    attachment = path;
    TErrorReport mail;
    mail.FRecipients = QStringLiteral("anna@example.com");
    mail.FSubject = subject;
    return mail.AddAttachmentFile(path, type) && handler->MailQueue().QueueMail(mail);
  };
  // The first flag picks the outstanding statement, logged as "debit" instead of "balance". The
  // second asks for a PDF, the fourth for a print and the fifth for a mail.
  ASSERT_TRUE(w->OutputStatement(false, false, false, false, true));
  EXPECT_TRUE(attachment.contains("/folyoszamla_kivonat_Kiss_Anna_")) << attachment.toStdString();
  EXPECT_FALSE(QFile::exists(attachment));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM email_outbox_attachment"), 1);
  EXPECT_EQ(Logs(), QStringList{"1/0/balance/email"});

  db->Exec("DELETE FROM client_logs");
  // One status serves one job: the first print fails on it and the repeat succeeds without a
  // reset.
  printer.statuses = {print::status::Error};
  EXPECT_FALSE(w->OutputStatement(true, false, false, true, false));
  EXPECT_TRUE(Logs().isEmpty());
  ASSERT_TRUE(w->OutputStatement(true, false, false, true, false));
  EXPECT_EQ(Logs(), QStringList{"1/0/debit/print"});
  // Only the last job is compared, so it does not matter whether the failed one was recorded too.
  EXPECT_EQ(test::Jobs(printer).last(), "FOLYOSZAMLA:");
  // The cheque layout only for the outstanding statement's view.
  previews.clear();
  w->FOutputs->miKintlevosegCsekkViewClick();
  w->FOutputs->miFolyoszamlaExportClick(kOutputView);
  EXPECT_EQ(previews, (QStringList{"FOLYOSZAMLA_CSEKK", "FOLYOSZAMLA"}));
}

// The statement PDF of an account with a payment: its closing balance is
// the account's; the page kept as a screenshot when asked.
TEST_F(AccountOutputsTest, StatementPdfShowsTheBalance) {
  // The provider and the client as a printed statement shows them.
  for (auto [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"SzolgCim1", "2000 Szentendre"}, {"SzolgCim2", "Dunakorzó 12."}, {"SzolgTel", "+36 26 555 0100"},
           {"SzolgAdoszam", "24681353-2-13"}, {"SzolgBank", "OTP Bank Nyrt."},
           {"SzolgBankszamla", "11773016-01234565-00000000"},
           {"SzolgKivonatText", "Kérjük, tartozását a fenti bankszámlaszámra utalja."}})
    Setting(key, QString::fromUtf8(value));
  // The statement joins zip, city and street into one address, so the client needs a city row to
  // refer to.
  ASSERT_TRUE(conn.Execute(TSql("INSERT INTO city_db (city_id, city_zip, city_name) VALUES (9, '1111', 'Budapest')")));
  ASSERT_TRUE(conn.Execute(Sql("UPDATE clients SET address = %1, city_id = 9 WHERE id = 1", {SqlText("Fő utca 1.")})));
  Pay(5, 2024, 4500);  // 500 over
  auto w = Account(1);
  const QString pdf = dir.filePath("kivonat.pdf");
  w->FOutputs->FChooseFile = [&](const QString& suggested, bool) {
    EXPECT_TRUE(QFileInfo(suggested).fileName().startsWith("folyoszamla_kivonat_Kiss_Anna_"));
    return pdf;
  };
  boxes.Clear();
  ASSERT_TRUE(w->OutputStatement(false, true, false, false, false));
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"Az export megtörtént!"});
  EXPECT_EQ(Logs(), QStringList{"1/0/balance/pdf"});
  // 4500 paid against 4000 + 3000 invoiced leaves -2500, which the statement shows as a debt of "2
  // 500" without the sign.
  const int balance = Balance(1);
  EXPECT_EQ(balance, 4500 - 4000 - 3000);
  // Runs of whitespace become one space, so an address split by the PDF's layout still matches.
  const QString text = PdfText(pdf).simplified();
  EXPECT_TRUE(text.contains("Kiss Anna")) << text.toStdString();
  EXPECT_TRUE(text.contains("1111 Budapest Fő utca 1.")) << text.toStdString();
  EXPECT_TRUE(text.contains("2 500")) << text.toStdString();  // the debt, "fszsum"
  const QString keep = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  if (!keep.isEmpty()) {
    // The result is not checked, so a missing pdftoppm does not fail the test. The tool adds .png
    // itself, and -singlefile keeps it from adding a page number.
    QProcess p;
    p.start("pdftoppm", {"-r", "72", "-png", "-singlefile", "-f", "1", "-l", "1", pdf,
                         QDir(keep).filePath("accounts-statement-pdf")});
    p.waitForFinished(30000);
  }
}

// The cover sheet prints without a log row; the remote-invoice notice is
// queued and logged; the free mail is addressed to the client; a VoIP
// itemisation needs a month.
TEST_F(AccountOutputsTest, CoverSheetNoticeMailAndVoipGuards) {
  // The flags and the address are stored before the window opens, so the loaded account already
  // has them and the notice's menu item is enabled.
  db->Exec(Sql("UPDATE inv_main_header SET einvoice = 1 WHERE inv_id = %1", {transfer}).text());
  db->Exec("UPDATE clients SET com_email = 'anna@example.com' WHERE id = 1");
  auto w = Account(1);
  Select(*w, "2024/000005");
  EXPECT_TRUE(w->AccountPage->miTavszamlaErtesites->isEnabled());
  EXPECT_TRUE(w->AccountPage->miFedlap->isEnabled());
  // Printing the cover sheet keeps the selection, and the notice below is sent for the same
  // invoice.
  w->FOutputs->miPrintFedlapClick();
  EXPECT_EQ(test::Jobs(printer), QStringList{"ELOLAP:"});
  EXPECT_TRUE(Logs().isEmpty());
  boxes.Clear();
  w->FOutputs->miTavszamlaErtesitoClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"Az e-mail értesítő a távszámláról elküldésre került."});
  // No mail hook is set yet, so this notice went through the window's own path into the outbox.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM email_outbox WHERE status = 'send'"), 1);
  EXPECT_EQ(Logs(), QStringList{"1/5/einvoice/email"});
  QString to, body;
  // Set only now, to catch the free mail; its empty path means there is no attachment.
  w->FOutputs->FSendMail = [&](const QString& address, const QString&, const QString& text, int, const QString&,
                               const QString& path) {
    to = address;
    body = text;
    EXPECT_TRUE(path.isEmpty());
    return true;
  };
  w->AccountPage->Button1->click();
  EXPECT_EQ(to, "anna@example.com");
  EXPECT_TRUE(body.startsWith("Tisztelt Kiss Anna!\r\n\r\n\r\n\r\nÜdvözlettel:\r\nPróba Kft.")) << body.toStdString();
  boxes.Clear();
  // The two calls meet different guards: having no month to offer gives a warning, while a month
  // without calls to itemise gives an error.
  w->FOutputs->btnVOIPDetailsClick();  // no month in the menu
  w->FOutputs->PrintVoipMonth(2413);
  EXPECT_EQ(boxes.Texts(BoxKind::Warning), QStringList{"Nincs nyomtatható VOIP részletező."});
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"Nincs nyomtatandó VOIP hívás részletező az adott hónapra!"});
}

// Works from the client list with no account open, first printing for all debtors and then
// exporting all balances.
TEST_F(AccountOutputsTest, BulkPrintOfDebtorsAndTheBalanceList) {
  auto w = Account(0);
  boxes.Clear();
  // Queues a yes for the confirmation, without which nothing would be printed.
  boxes.Script({true});
  w->FOutputs->miPrintKintlevosegClick();
  // Three clients exist but only two owe anything, so Nagy Béla is left out of the count and of
  // the jobs.
  EXPECT_EQ(boxes.Texts(BoxKind::Question).value(0),
            "2 db kintlévőség kivonat lesz kinyomtatva. Ezt szeretné?\r\nA nyomtatás megkezdéséhez nyomja meg az IGEN "
            "gombot.");
  EXPECT_EQ(test::Jobs(printer), (QStringList{"FOLYOSZAMLA:", "FOLYOSZAMLA:"}));
  EXPECT_EQ(Logs(), (QStringList{"1/0/debit/print", "2/0/debit/print"}));
  EXPECT_EQ(boxes.Texts(BoxKind::Information).last(), "A nyomtatás befejeződött.");

  const QString csv = dir.filePath("egyenleg.csv");
  w->FOutputs->FChooseFile = [&](const QString&, bool isCsv) {
    EXPECT_TRUE(isCsv);
    return csv;
  };
  boxes.Clear();
  w->FOutputs->miEgyenlegExportClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"Az export megtörtént."});
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Compared as raw bytes, so the code page and the CRLF line ends count too. The columns are
  // name, address, signed balance, debt and client id; with no address or city only the joining
  // space remains. Clients without debt are listed as well, and the names follow alphabetical
  // order with Ő after N.
  EXPECT_EQ(file.readAll(), ToCp1250("\"Kiss Anna\";\" \";\"-7000\";\"7000\";\"1\"\r\n"
                                     "\"Nagy Béla\";\" \";\"0\";\"0\";\"3\"\r\n"
                                     "\"Őrsi Árpád\";\" \";\"-2500\";\"2500\";\"2\"\r\n"));
  // Closed before the export writes to the same path again.
  file.close();
  // Written again over the file after the question; an empty list, an empty file.
  w->FRows.clear();
  boxes.Clear();
  boxes.Script({true});
  w->FOutputs->miEgyenlegExportClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Question), QStringList{"A megadott állomány már létezik, felülírjam?"});
  // Size 0 shows that the earlier content was replaced even though there was no row to write.
  EXPECT_EQ(QFileInfo(csv).size(), 0);
}

}  // namespace
