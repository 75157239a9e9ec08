// The receivables window's row actions and batch outputs offscreen on a real
// server, printing on the recording printer: the pay-in (refused before any
// dialog, cancelled, kept with its receipt, failed half-way), the comment,
// the jump to an incoming invoice, the preview of a voucher, the collection
// of a batch by paper and its outputs (print, PDF, mail, monthly files), the
// busy warning, the CSV export and the barcode list. Every pay-in reads the
// payer's balance and the cash desk before and after.
#include "accounts/KintlevosegekForm.h"
#include "accounts/KintlevosegekActions.h"
#include "accounts/PrintCopyPayModeForm.h"
#include "ui/MainForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeView>

#include <functional>
#include <utility>

#include "core/Codec.h"
#include "core/Numbers.h"
#include "core/ReportTemplateStore.h"
#include "data/Invoice.h"
#include "data/accounts/Receivables.h"
#include "data/payments/Payments.h"
#include "platform/print/RecordingPrintTarget.h"
#include "tests/data/ReceivablesFixture.h"
#include "tests/invoicing/PrintStubs.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/ui/MemoryUserValues.h"

using namespace ledvik;

namespace {

// --- rules without a window -------------------------------------------------------------

TEST(InvoicePrintJobRules, PaperByPayModeItemsAndGenuineCopy) {
  // With pay mode 1 and genuine index 0 the item count picks the paper: 8 items still fit the
  // one-page cheque, 9 move to the long one. A nonzero genuine index or another pay mode gives
  // kJobNormal whatever the count, so {1, 9, 2} is normal although {1, 9, 0} is a long cheque.
  const struct {
    int payMode, items, genuineIndex;
    TPrintJobList list;
  } cases[] = {{1, 5, 0, kJobCheque},  {1, 8, 0, kJobCheque}, {1, 9, 0, kJobLongCheque}, {1, 30, 0, kJobLongCheque},
               {1, 5, 1, kJobNormal},  {1, 9, 2, kJobNormal}, {0, 5, 0, kJobNormal},      {2, 12, 0, kJobNormal}};
  for (const auto& c : cases) {
    TInvoice v;
    v.FPayMode = c.payMode;
    // The items are left blank because the choice depends on how many there are, not on what they
    // hold.
    for (int i = 0; i < c.items; ++i) v.FItems.push_back(std::make_unique<TInvoiceItem>());
    EXPECT_EQ(PrintJobListOf(v, c.genuineIndex), c.list) << c.payMode << "/" << c.items << "/" << c.genuineIndex;
  }
}

// One job object is changed step by step, so each expectation also depends on the counts set above
// it.
TEST(InvoicePrintJobRules, SummaryNamesEachKindAndNeverSaysDoneOverAFailure) {
  TInvoicePrintJob job;
  job.Output = TInvoicePrintJob::kPrint;
  job.Done[kJobCheque] = 2;
  job.Done[kJobLongCheque] = 1;
  job.Done[kJobNormal] = 3;
  EXPECT_EQ(PrintJobSummary(job), "A számlák nyomtatása befejeződött!\r\nCsekkes (1 oldalas): 2 db\r\n"
                                  "Csekkes (több oldalas): 1 db\r\nNormál: 3 db");
  // A skipped document and a failure add their own lines after the three counts, in this order,
  // and each failure text follows indented by two spaces.
  job.Skipped = 1;
  job.Failures << "2024/000007: Nem elérhető";
  const QString failed = PrintJobSummary(job);
  EXPECT_TRUE(failed.startsWith("A számlák nyomtatása hibákkal ért véget!")) << failed.toStdString();
  EXPECT_FALSE(failed.contains("befejeződött"));
  EXPECT_TRUE(failed.endsWith("Kihagyva: 1 db\r\nHibás: 1 db\r\n  2024/000007: Nem elérhető"));
  job.Output = TInvoicePrintJob::kMonthlyPdf;
  // Skipped is still 1 here, so this also shows that skipping alone does not turn the heading into
  // the failure one; an entry in Failures does.
  job.Failures.clear();
  EXPECT_TRUE(PrintJobSummary(job).startsWith("A számlák exportálása befejeződött!"));
}

// The quoted fields of a CSV line.
QStringList CsvFields(const QString& line) {
  // The outer quotes are cut off and the rest is split at quote, semicolon, quote. Doubled quotes
  // inside a value stay doubled, so a caller whose values hold quotes has to replace them first.
  EXPECT_TRUE(line.startsWith('"') && line.endsWith('"')) << line.toStdString();
  return line.mid(1, line.size() - 2).split("\";\"");
}

// 35 values give 36 fields: values 0 to 32 keep their places, the extra one takes index 33, and
// values 33 and 34 move to 34 and 35.
TEST(InvoicePrintJobRules, CsvLineOfThirtyFiveValuesHasTheExtraFieldAfterTheThirtyThird) {
  QStringList values;
  for (int i = 0; i < 35; ++i) values << QString::number(i);
  // One break is CR LF and the other a bare LF; both must become a single comma, or the address
  // would spread the record over several lines.
  values[3] = "Kiss Anna\r\n1111 Budapest\nFő u. 1.";
  values[17] = "azt mondta \"jó\"";
  const QString line = ReceivablesCsvLine(values, "P2024/000001");
  EXPECT_TRUE(line.contains("\"azt mondta \"\"jó\"\"\""));
  // Doubled quotes become apostrophes before the split, so that the closing quote of value 17 is
  // not mistaken for part of its text. This works because no value is empty: an empty field is
  // also two quotes in a row.
  const QStringList fields = CsvFields(QString(line).replace("\"\"", "'"));
  ASSERT_EQ(fields.size(), 36);
  EXPECT_EQ(fields[32], "32");
  EXPECT_EQ(fields[33], "P2024/000001");
  EXPECT_EQ(fields[34], "33");
  EXPECT_EQ(fields[3], "Kiss Anna,1111 Budapest,Fő u. 1.");
}

TEST(InvoicePrintJobRules, BarcodeListPhoneAndPeriod) {
  EXPECT_EQ(BarcodeListPhone("+36 1 555 0101", "+36 30 555 0202"), "+36 1 555 0101,+36 30 555 0202");
  EXPECT_EQ(BarcodeListPhone("", "+36 30 555 0202"), "+36 30 555 0202");
  EXPECT_EQ(BarcodeListPhone("+36 1 555 0101", " "), "+36 1 555 0101");
  // With neither number present the result is one space, not an empty string; a blank number next
  // to a real one leaves no stray comma.
  EXPECT_EQ(BarcodeListPhone("", ""), " ");
  EXPECT_EQ(BarcodeListPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31)), "2024.03.01 - 2024.03.31");
  // A period needs both ends: a start of 31 December 2000 gives n/a although it is a valid date,
  // and so does an invalid end date.
  EXPECT_EQ(BarcodeListPeriod(QDate(2000, 12, 31), QDate(2024, 3, 31)), "n/a");
  EXPECT_EQ(BarcodeListPeriod(QDate(2024, 3, 1), QDate()), "n/a");
}

// --- the window ----------------------------------------------------------------------------

class KintlevosegekActionsTest : public test::IssuedDocTest {
 protected:
  // The base fixture may skip the test or fail fatally, and then the handler, settings and
  // database used below cannot be relied on, so the set-up stops there.
  void SetUp() override {
    IssuedDocTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The rights and the setting are written before any test builds its window, so the window
    // finds them in place when it is constructed.
    settings->SetSessionValue(QStringLiteral("userrights"), QStringLiteral("XQ"), true);
    Setting("SzolgNormal", "0");
    stubs = std::make_unique<test::PrintStubs>(printer, *handler, *settings);
    ReportTemplates().LoadAll();
    today = QDate::currentDate();
    year = QString::number(today.year());
    // Emptied for each test, so that ClientLogs can compare absolute counts instead of
    // differences.
    db->Exec("DELETE FROM client_logs");
  }
  void TearDown() override {
    // The window goes first, then the print stubs, and the base fixture last, because both were
    // built on the handler, and the stubs also on the settings, that belong to the base.
    window.reset();
    stubs.reset();
    IssuedDocTest::TearDown();
  }
  // Call this after the documents have been added, since the list is loaded here. A second call
  // builds a new window in place of the old one, so references and row pointers taken earlier are
  // dead after it.
  TKintlevosegekForm& Window() {
    window = std::make_unique<TKintlevosegekForm>(*handler, true);
    // The fixture's unique_ptr owns the window; if closing it also deleted it, the later reset
    // would delete it twice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    QApplication::processEvents();
    // The start timer's handler is called directly, so the first load is done when this line
    // returns and no test has to wait for the timer.
    window->tLoadStartTimer();
    // The hooks send files to the temporary folder and keep previews in lists. They are set after
    // the first load and before any action is started.
    window->FActions->FDocumentsFolder = [this] { return documents.path(); };
    window->FActions->FShowPreview = [this](const report::PreparedReport& pages, const QString& title) {
      previews << pages;
      previewTitles << title;
    };
    // Every kind listed.
    for (QCheckBox* b : {window->chkStorno, window->chkNyugta, window->chkKorrekcios}) b->setChecked(true);
    // setChecked does not emit a click, so the boxes ticked above have not reloaded the list and
    // it has to be loaded by hand.
    window->ReloadNow();
    return *window;
  }
  // A document issued today, due in a week, with that many items.
  int Doc(int serial, int total, int paid, int payMode = 0, int items = 1, int type = 0) {
    // Total is the gross amount. A negative total, a type other than 0 or zero items make the
    // storno, receipt and voucher cases of the tests below.
    test::IssuedDoc d;
    d.serial = serial;
    d.total = total;
    d.paid = paid;
    d.paymode = payMode;
    d.type = type;
    d.issued = d.service = today.toString(Qt::ISODate);
    d.due = today.addDays(7).toString(Qt::ISODate);
    const int id = Add(d);
    // The gross total is turned into net at 27 percent and shared equally: 12700 with 5 items
    // gives 12700 / 1.27 / 5 = 2000 net for each. With zero items the loop does not run and the
    // document has no lines.
    for (int i = 0; i < items; ++i) Item(id, QStringLiteral("Tétel %1").arg(i + 1), total / 1.27 / items, 27);
    return id;
  }
  TMySQLRow* RowOf(int invoiceId) {
    // Column 0 holds the invoice id. The row stays owned by FRows, so look it up again after a
    // reload; null means that the invoice is not in the loaded list.
    for (const auto& r : window->FRows)
      if (IntAt(r.get(), 0) == invoiceId) return r.get();
    return nullptr;
  }
  // Focuses (and selects only) the rows of those invoices.
  void Select(std::initializer_list<int> invoiceIds) {
    // Rows are found by invoice id in the view's own model, because their position depends on the
    // sort order. An id that is not shown is passed over silently, leaving nothing selected for
    // it.
    QAbstractItemModel* shown = window->vsList->model();
    QItemSelectionModel* selection = window->vsList->selectionModel();
    // This drops the current index together with the selection, so nothing from an earlier call
    // remains.
    selection->clear();
    bool first = true;
    for (int id : invoiceIds)
      for (int i = 0; i < shown->rowCount(); ++i)
        if (IntAt(window->RowOfNode(shown->index(i, 0)), 0) == id) {
          // The first match becomes the current row. NoUpdate keeps that step from touching the
          // selection, which the next line builds up row by row.
          if (std::exchange(first, false)) selection->setCurrentIndex(shown->index(i, 0), QItemSelectionModel::NoUpdate);
          selection->select(shown->index(i, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
  }
  // The operator pays amount in on the invoice's row and confirms (or cancels)
  // the payment dialog; answers how often the dialog was shown.
  int PayIn(int invoice, int amount, bool confirm, bool cash, bool* cashDeskDialog = nullptr) {
    // The scripted prompt has to exist before the click, because the dialog opens and closes
    // inside miPayInClick. It types the amount even when the answer is cancel, so a cancelled
    // pay-in still has an amount that must not be booked.
    test::ScriptedPrompt prompt([amount, confirm](TPaymentDialogModel& m) {
      m.FAmountText = QString::number(amount);
      return confirm;
    });
    Select({invoice});
    window->FActions->miPayInClick(cash);
    // The lock-date flag of the model that the prompt saw tells the caller whether the dialog was
    // the cash desk's.
    if (cashDeskDialog) *cashDeskDialog = prompt.seen.FLockDate;
    return prompt.asked;
  }
  int CashDesk() {
    TRowList rows;
    // The sum covers yesterday and today for the current user. Tests take it before and after an
    // action and compare the difference, so payments already there do not matter.
    EXPECT_TRUE(handler->Receivables().LoadCashPaymentsByUser(&rows, today.addDays(-1), today));
    int sum = 0;
    for (const auto& r : rows) sum += IntAt(r.get(), 2);
    return sum;
  }
  int PrintCount(int invoiceId) {
    return db->Scalar(QStringLiteral("SELECT print_count FROM inv_main_extra WHERE inv_main_id = %1").arg(invoiceId))
        .toInt();
  }
  int ClientLogs(const char* operation) {
    return Count(QStringLiteral("SELECT COUNT(*) FROM client_logs WHERE operation = '%1'").arg(operation));
  }
  // The texts of an object on the page, in order.
  static QStringList Texts(const report::PreparedPage& page, const QString& object) {
    // A document printed in three copies on one page has the same object three times, so the list
    // has one text for each copy; value(0) then reads the first copy without failing on an empty
    // list.
    QStringList texts;
    for (const report::PlacedItem* item : page.findAll(object)) texts << item->text;
    return texts;
  }

  print::RecordingPrintTarget printer;
  std::unique_ptr<test::PrintStubs> stubs;
  test::MessageBoxRecorder boxes{std::initializer_list<bool>{}, true};  // every question: Yes
  test::MemoryUserValues userValues;
  // Its hooks use documents, previews and previewTitles, which are declared below and would
  // therefore be destroyed before it. The reset in TearDown ends the window while they still
  // exist.
  std::unique_ptr<TKintlevosegekForm> window;
  QTemporaryDir documents;
  QList<report::PreparedReport> previews;
  QStringList previewTitles;
  // Read once in SetUp, so the dates written to the database and the numbers and periods expected
  // from them belong to the same day even if midnight passes during a test.
  QDate today;
  QString year;
};

TEST_F(KintlevosegekActionsTest, PayInIsRefusedBeforeAnyDialog) {
  // Built by hand because Doc has no parameter for the correction flag. Its open amount is 500, so
  // it is the flag and not a missing debt that has to refuse the pay-in.
  test::IssuedDoc correction;
  correction.serial = 2;
  correction.total = 500;
  correction.correction = 1;
  correction.issued = correction.service = today.toString(Qt::ISODate);
  const struct {
    const char* what;
    int invoice;
  } cases[] = {{"paid", Doc(1, 1000, 1000)},
               {"correction", Add(correction)},
               {"receipt", Doc(3, 500, 0, 2, 0, 1)},
               {"storno", [&] {
                  // The storno row is inserted first and flagged afterwards by SQL. All four
                  // documents are in the database before Window() loads the list.
                  const int id = Doc(4, -1000, 0);
                  db->Exec(QStringLiteral("UPDATE inv_main_header SET storno = 1 WHERE inv_id = %1").arg(id));
                  return id;
                }()}};
  TKintlevosegekForm& w = Window();
  // The prompt would confirm anything, so the zero in asked at the end proves that the refusals
  // came before the dialog and not from a cancelled one.
  test::ScriptedPrompt prompt([](TPaymentDialogModel&) { return true; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Select ignores an invoice that is not listed, and the click would then warn about the
    // missing selection instead, so the row is checked first.
    ASSERT_NE(RowOf(c.invoice), nullptr);
    Select({c.invoice});
    boxes.Clear();
    w.FActions->miPayInClick(true);
    EXPECT_EQ(boxes.Texts(BoxKind::Warning),
              QStringList{"A számla nem befizethető vagy nincs már fennálló követelés!"});
  }
  // With no current row the action gives a different warning, the request to select an invoice,
  // and the non-cash pay-in is used to show that it follows the same rule.
  w.vsList->setCurrentIndex(QModelIndex());
  boxes.Clear();
  w.FActions->miPayInClick(false);
  EXPECT_EQ(boxes.Texts(BoxKind::Warning), QStringList{"Jelöljön ki egy számlát!"});
  EXPECT_EQ(prompt.asked, 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), 0);
  EXPECT_TRUE(printer.entries.isEmpty());
}

TEST_F(KintlevosegekActionsTest, CancelledPaymentDialogPrintsNothingAndLeavesTheOpenAmount) {
  const int invoice = Doc(1, 10000, 0);
  TKintlevosegekForm& w = Window();
  // Both are read after the invoice exists, so its own debt is already in the balance and any
  // later difference comes from the pay-in.
  const int balance = Balance(1), desk = CashDesk();
  // The return value 1 shows that the dialog did open; without it the unchanged amounts below
  // would also pass for a pay-in that was refused earlier.
  EXPECT_EQ(PayIn(invoice, 4000, false, true), 1);
  EXPECT_TRUE(printer.entries.isEmpty());
  EXPECT_EQ(Paid(invoice), 0);
  EXPECT_EQ(Balance(1), balance);
  EXPECT_EQ(CashDesk(), desk);
  EXPECT_EQ(w.CellText(RowOf(invoice), 4), "10 000,00 Ft");
}

// The cash pay-in books the payment and its "P" receipt, prints the receipt's
// three copies on one page, and the row shows the open amount as stored.
TEST_F(KintlevosegekActionsTest, CashPayInPrintsItsReceiptAndMovesBalanceAndCashDeskByIt) {
  const int invoice = Doc(1, 10000, 0);
  TKintlevosegekForm& w = Window();
  const int balance = Balance(1), desk = CashDesk();
  bool cashDeskDialog = false;
  EXPECT_EQ(PayIn(invoice, 4000, true, true, &cashDeskDialog), 1);
  EXPECT_TRUE(cashDeskDialog);
  EXPECT_EQ(Balance(1) - balance, 4000);
  EXPECT_EQ(CashDesk() - desk, 4000);
  EXPECT_EQ(Paid(invoice), 4000);
  // Expected to be 0 when the click returns, so no receipt id is carried over to the next pay-in,
  // which below prints nothing.
  EXPECT_EQ(handler->Payments().FLastCashReceiptId, 0);
  ASSERT_EQ(test::Jobs(printer), QStringList{"NYUGTA:"});
  const report::PreparedReport& receipt = printer.entries[0].report;
  ASSERT_EQ(receipt.pageCount(), 1);
  // The receipt has its own number series: it is P and 000001 although the invoice it pays is also
  // number 1 of the year.
  const QString number = "Sorszám: P" + year + "/000001";
  EXPECT_EQ(Texts(receipt.pages[0], "MemoSzlasz"), (QStringList{number, number, number}));
  EXPECT_EQ(Texts(receipt.pages[0], "MemoOsszeg").value(0), "Összeg: 4000 Ft, azaz " + SzamToText(4000) + " Ft");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE inv_type = 1 AND sum = 4000"), 1);
  // The row is looked up again after the pay-in, and 10 000 - 4 000 leaves 6 000 open.
  EXPECT_EQ(w.CellText(RowOf(invoice), 4), "6 000,00 Ft");
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty()) << boxes.Texts().join('|').toStdString();

  // A pay-in without a cash-desk document prints nothing; the receivables view loads anew.
  w.rbKintlevosegek->setChecked(true);
  // Checking the radio button in code emits no click, so the handler that switches the view is
  // called directly.
  w.rbKintlevosegekClick();
  // Taken after the view switch, which may load by itself, so the difference of one belongs to the
  // pay-in alone.
  const int loads = w.FLoads;
  PayIn(invoice, 1000, true, false);
  EXPECT_EQ(w.FLoads, loads + 1);
  // The balance counts both payments, 4000 + 1000, while the cash desk stays at 4000 and the
  // printer at one job, because the second one was not cash.
  EXPECT_EQ(Balance(1) - balance, 5000);
  EXPECT_EQ(CashDesk() - desk, 4000);
  EXPECT_EQ(printer.entries.size(), 1);
  EXPECT_EQ(w.CellText(RowOf(invoice), 4), "5 000,00 Ft");
}

// The receipt's row is refused after the payment row and the paid amount
// were written: nothing stays and nothing prints.
TEST_F(KintlevosegekActionsTest, FailedPayInLeavesNothingAndPrintsNothing) {
  const int invoice = Doc(1, 10000, 0);
  TKintlevosegekForm& w = Window();
  // The trigger raises a user-defined error for document types above 0, so the normal invoice and
  // the payment row are accepted and the failure comes at the receipt. That leaves work already
  // done which has to be taken back.
  db->Exec("CREATE TRIGGER invoice_fee_fail BEFORE INSERT ON inv_main_header FOR EACH ROW "
           "IF NEW.inv_type > 0 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no receipt'; END IF");
  const int balance = Balance(1), desk = CashDesk();
  PayIn(invoice, 4000, true, true);
  // Dropped right after the click and before any expectation, so the trigger cannot remain and
  // block receipts in later tests.
  db->Exec("DROP TRIGGER invoice_fee_fail");
  EXPECT_EQ(Balance(1), balance);
  EXPECT_EQ(CashDesk(), desk);
  EXPECT_EQ(Paid(invoice), 0);
  // No payment row and no receipt may be left: the count of 0 shows that the insert made before
  // the failure was undone too, not just the paid amount.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE inv_type > 0"), 0);
  EXPECT_TRUE(printer.entries.isEmpty());
  EXPECT_EQ(w.CellText(RowOf(invoice), 4), "10 000,00 Ft");
  // value() gives an empty string when no text was recorded, so a missing message fails the
  // comparison instead of reading outside the list.
  EXPECT_EQ(waitBoxes.texts.value(waitBoxes.texts.size() - 1),
            "HIBA: \r\nSikertelen a számla kifizetése! (" + year + "/000001)");
}

TEST_F(KintlevosegekActionsTest, CommentIsStoredAndShown) {
  const int invoice = Doc(1, 10000, 0);
  TKintlevosegekForm& w = Window();
  // The hook gets the stored comment by reference, empty for a new invoice, and replaces it;
  // returning true accepts the change. The quotes in the new text must come through the SQL
  // statement and back unaltered.
  w.FActions->FAskComment = [](QString& text) {
    EXPECT_EQ(text, "");
    text = "Részletfizetés: \"2 hónap\"";
    return true;
  };
  Select({invoice});
  w.FActions->miMegjegyzesClick();
  EXPECT_EQ(Text(QStringLiteral("SELECT comment FROM inv_main_header WHERE inv_id = %1").arg(invoice)),
            "Részletfizetés: \"2 hónap\"");
  EXPECT_EQ(w.CellText(RowOf(invoice), 17), "Részletfizetés: \"2 hónap\"");
}

// The voucher of an incoming invoice opens the incoming list at that invoice.
TEST_F(KintlevosegekActionsTest, OperationsOfAnIncomingVoucherLocateTheIncomingInvoice) {
  const int voucher = Doc(5, -3000, 0, 2, 0, 2);
  // The flag marks the voucher as belonging to an incoming invoice, and the code next to it is the
  // number that FLocateIncoming must receive, rather than the voucher's own number.
  db->Exec(QStringLiteral("UPDATE inv_main_header SET nyugta_bejovo = 1, nyugta_szla_kod = 'SZ-2024/117' "
                          "WHERE inv_id = %1")
               .arg(voucher));
  TMainForm main;
  QStringList located;
  main.FLocateIncoming = [&located](const QString& number) { located << number; };
  TKintlevosegekForm& w = Window();
  Select({voucher});
  w.FActions->miMuveletekClick();
  EXPECT_EQ(located, QStringList{"SZ-2024/117"});
  // The main window and the list that its hook fills are locals and end with this test, before
  // TearDown runs, so the receivables window is destroyed here while they still exist.
  window.reset();
}

// A pay-out voucher's preview shows its "K" number and its amount without sign.
TEST_F(KintlevosegekActionsTest, VoucherPreviewShowsItsNumberAndAmount) {
  const int voucher = Doc(7, -1500, 0, 2, 0, 2);
  TKintlevosegekForm& w = Window();
  Select({voucher});
  w.miEditItem->trigger();
  // Stops the test when no preview came, because the lines below index the list. The stored total
  // is -1500, but the page must show 1500 in figures and in words.
  ASSERT_EQ(previews.size(), 1);
  EXPECT_EQ(previews[0].templateName, "NYUGTA_KI");
  EXPECT_EQ(Texts(previews[0].pages[0], "MemoSzlasz").value(0), "Sorszám: K" + year + "/000007");
  EXPECT_EQ(Texts(previews[0].pages[0], "MemoOsszeg").value(0), "Összeg: 1500 Ft, azaz " + SzamToText(1500) + " Ft");
  EXPECT_EQ(Texts(previews[0].pages[0], "MemoOsszeg").size(), 3);
}

// Which paper a selected invoice goes on, what it prints with and the print
// count it leaves.
TEST_F(KintlevosegekActionsTest, BatchCollectsByPaperAndPutsEveryKindOut) {
  // For genuine prints the stored count ends at genuineIndex + 1, so index 0 leaves 1 and index 1
  // leaves 2; copies leave it at 0. The copy answer can move an invoice to other paper: the
  // transfer invoice with 5 items becomes a one-page cheque with its own template.
  const struct {
    const char* what;
    int payMode, items, genuineIndex;
    bool copy;
    int copyAnswer;
    TPrintJobList list;
    const char* templateName;
    int storedCount;
  } cases[] = {
      {"5 items, cheque", 1, 5, 0, false, 0, kJobCheque, "CSEKKSZAMLA", 1},
      {"9 items, cheque: now output", 1, 9, 0, false, 0, kJobLongCheque, "CSEKKSZAMLA", 1},
      {"genuine 2/n of a cheque invoice", 1, 5, 1, false, 0, kJobNormal, "CSEKKSZAMLA", 2},
      {"copies as cheques of a transfer invoice", 0, 5, 0, true, TPrintCopyPayModeForm::Cheque, kJobCheque,
       "CSEKKSZAMLA_M", 0},
      {"copy in its own layout", 0, 2, 0, true, TPrintCopyPayModeForm::Same, kJobNormal, "MASOLATSZAMLA", 0},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int invoice = Doc(++serial, 12700, 0, c.payMode, c.items);
    // Sets a known starting point, so the count checked after the run comes from this print alone.
    db->Exec(QStringLiteral("UPDATE inv_main_extra SET print_count = 0 WHERE inv_main_id = %1").arg(invoice));
    // A new window for each case, because the document was added just now and the list is loaded
    // in Window().
    TKintlevosegekForm& w = Window();
    w.FActions->FAskCopyPayMode = [&c] { return c.copyAnswer; };
    Select({invoice});
    printer.entries.clear();
    boxes.Clear();
    TInvoicePrintJob job;
    job.Output = TInvoicePrintJob::kPrint;
    job.GenuineIndex = c.genuineIndex;
    job.IsCopy = c.copy;
    // Collecting and printing are separate steps: this one only sorts the selected ids into the
    // job's three lists, which can be checked before RunPrintJob uses them.
    w.FActions->CollectPrintJob(job);
    // The order must follow the values of TPrintJobList, since the index l is compared with
    // c.list; the id has to be in that list and the other two have to be empty.
    const QList<int>* lists[] = {&job.NormalIds, &job.ChequeIds, &job.LongChequeIds};
    for (int l = 0; l < 3; ++l) EXPECT_EQ(*lists[l], l == c.list ? QList<int>{invoice} : QList<int>{}) << l;
    w.FActions->RunPrintJob(job);
    EXPECT_EQ(job.Done[c.list], 1) << job.Failures.join('|').toStdString() << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(test::Jobs(printer), QStringList{QString::fromLatin1(c.templateName) + u':'});
    EXPECT_EQ(PrintCount(invoice), c.storedCount);
    // One question for the whole run, whichever paper is used; its text is compared only for the
    // one-page cheque, where it also names the number of sheets.
    EXPECT_EQ(boxes.Count(BoxKind::Question), 1);
    EXPECT_EQ(boxes.Texts(BoxKind::Information).value(0).section("\r\n", 0, 0), "A számlák nyomtatása befejeződött!");
    if (c.list == kJobCheque) {
      EXPECT_EQ(boxes.Texts(BoxKind::Question).value(0),
                "Az 1 oldalas, csekkes számlák nyomtatásához helyezzen 1 db csekkes papírt a nyomtató tálcájába! "
                "Folytatja a nyomtatást?");
    }
    // The copy hook holds a reference to this case's row of the table, so the window is removed
    // before the next case begins.
    window.reset();
  }
  // One log entry for each of the five cases, copies included.
  EXPECT_EQ(ClientLogs("print"), 5);
}

// A message box inside a batch keeps the window live: a second batch is refused.
TEST_F(KintlevosegekActionsTest, SecondBatchWhileOneRunsGetsTheBusyWarning) {
  const int invoice = Doc(1, 12700, 0);
  TKintlevosegekForm& w = Window();
  Select({invoice});
  // This recorder is created after the fixture's one and takes over the boxes while it lives, so
  // the warning is looked for here and not in boxes.
  struct Reentrant : test::MessageBoxRecorder {
    Reentrant() : MessageBoxRecorder({}, true) {}
    bool Present(BoxKind kind, const QString& caption, const QString& text) override {
      const bool answer = MessageBoxRecorder::Present(kind, caption, text);
      // The question is recorded first, then the second batch starts from inside it while the
      // first waits for its answer. The callback is cleared before it is called, so a question
      // from the nested call could not start it again.
      if (kind == BoxKind::Question && again) std::exchange(again, nullptr)();
      return answer;
    }
    std::function<void()> again;
  } reentrant;
  reentrant.again = [&w] { w.FActions->miPrintSecondClick(TInvoicePrintJob::kPrint); };
  w.FActions->miPrintFirstClick(TInvoicePrintJob::kPrint);
  EXPECT_EQ(reentrant.Texts(BoxKind::Warning),
            QStringList{"Jelenleg folyamatban van nyomtatás, amíg nem ér véget, addig nem indíthat újabbat!"});
  EXPECT_EQ(printer.entries.size(), 1);  // the first batch only
  // The busy flag has to be released when the first batch ends, or no later batch could start from
  // this window.
  EXPECT_FALSE(w.FActions->FPrintBusy);
  EXPECT_EQ(PrintCount(invoice), 1);  // the first genuine copy
}

// PDF files chosen one by one (a cancelled one is skipped), mails through
// the outbox stand-in, and the monthly folders without a question.
TEST_F(KintlevosegekActionsTest, PdfMailAndMonthlyOutputsSayWhatTheyDid) {
  const int first = Doc(1, 12700, 0, 0, 2), second = Doc(2, 6350, 0, 0, 2);
  TKintlevosegekForm& w = Window();
  Select({first, second});
  QStringList suggested;
  // The hook accepts the first proposal and returns an empty path for the second, which counts as
  // cancelled. The proposed name is the invoice number with an underscore for the slash, so
  // 2024/000002 would be 2024_000002.pdf.
  w.FActions->FChooseFile = [&](const QString& proposed, bool csv) {
    EXPECT_FALSE(csv);
    suggested << QFileInfo(proposed).fileName();
    return suggested.size() == 1 ? QDir(documents.path()).filePath("elso.pdf") : QString();
  };
  w.FActions->miPrintFirstClick(TInvoicePrintJob::kPdf);
  // In the list's order: by number, newest first.
  EXPECT_EQ(suggested, (QStringList{year + "_000002.pdf", year + "_000001.pdf"}));
  EXPECT_GT(QFileInfo(QDir(documents.path()).filePath("elso.pdf")).size(), 0);
  EXPECT_EQ(w.FActions->FLastJob.Done[kJobNormal], 1);
  EXPECT_EQ(w.FActions->FLastJob.Skipped, 1);
  // The skipped file is not logged, and the summary below reports it without changing to the
  // failure heading.
  EXPECT_EQ(ClientLogs("pdf"), 1);
  EXPECT_EQ(boxes.Texts(BoxKind::Information).value(0),
            "A számlák exportálása befejeződött!\r\nCsekkes (1 oldalas): 0 db\r\nCsekkes (több oldalas): 0 db\r\n"
            "Normál: 1 db\r\nKihagyva: 1 db");

  QStringList subjects;
  w.FActions->FAskCopyPayMode = [] { return int(TPrintCopyPayModeForm::Same); };
  // The attachment is checked inside the hook, at the moment of sending. Returning true reports
  // the mail as sent, so both are logged.
  w.FActions->FSendMail = [&](const QString&, const QString& subject, int client, const QString& path) {
    EXPECT_EQ(client, 1);
    EXPECT_TRUE(QFileInfo::exists(path));
    subjects << subject;
    return true;
  };
  w.FActions->miPrintCopyClick(TInvoicePrintJob::kMail);
  EXPECT_EQ(subjects, (QStringList{"Próba Kft. - számla (" + year + "/000002)",
                                   "Próba Kft. - számla (" + year + "/000001)"}));
  EXPECT_EQ(ClientLogs("email"), 2);
  // The outcome is the same number as above, which shows that both mails were logged as copies and
  // not as genuine invoices.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM client_logs WHERE operation = 'email' AND kind = 'invoice_copy'"), 2);

  w.FActions->miSpecExportClick();
  // The monthly files go to a folder named by year and month, for example 202403 for March 2024;
  // both invoices were issued today, so they share one.
  const QString month = QDir(documents.path()).filePath("ledvik_fastprint/" + today.toString("yyyyMM"));
  for (const char* serial : {"000001", "000002"})
    EXPECT_GT(QFileInfo(QDir(month).filePath(year + "_" + serial + ".pdf")).size(), 0) << serial;
  EXPECT_EQ(w.FActions->FLastJob.Done[kJobNormal], 2);
  EXPECT_EQ(PrintCount(first), 1);  // files are no genuine copies
  EXPECT_TRUE(printer.entries.isEmpty());
}

TEST_F(KintlevosegekActionsTest, CsvExportHasTheExtraFieldAfterTheThirtyThirdColumn) {
  Doc(1, 12700, 0);
  Doc(2, 6350, 0);
  const int receipt = Doc(3, 500, 500, 2, 0, 1);
  // The receipt is linked to invoice 1 through its code, which is what the extra CSV field is
  // expected to carry in its row.
  db->Exec(QStringLiteral("UPDATE inv_main_header SET nyugta_szla_kod = '%1/000001' WHERE inv_id = %2")
               .arg(year)
               .arg(receipt));
  TKintlevosegekForm& w = Window();
  ASSERT_EQ(w.ColumnCount(), 35);
  const QString path = QDir(documents.path()).filePath("lista.csv");
  w.FActions->FChooseFile = [&path](const QString&, bool csv) {
    EXPECT_TRUE(csv);
    return path;
  };
  // False exports the whole list, true just the rows that the search leaves visible.
  w.FActions->ExportCsv(false);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file is in code page 1250 and its lines end in CR LF; the empty part after the last one is
  // dropped, leaving the header and three documents.
  const QStringList lines = FromCp1250(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
  file.close();
  ASSERT_EQ(lines.size(), 4);
  for (const QString& line : lines) EXPECT_EQ(CsvFields(line).size(), 36) << line.toStdString();
  const QStringList header = CsvFields(lines[0]);
  EXPECT_EQ(header[32], "ÁFA tartalom 0%");
  EXPECT_EQ(header[33], "Kapcsolódó számla");
  EXPECT_EQ(header[35], "ÁFA tartalom 5%");
  bool receiptSeen = false;
  for (const QString& line : lines.mid(1)) {
    const QStringList f = CsvFields(line);
    EXPECT_FALSE(f[3].contains('\n'));
    if (f[2] == "P" + year + "/000003") {
      receiptSeen = true;
      EXPECT_EQ(f[33], year + "/000001");
    }
  }
  // Without this the test would also pass if the receipt's line were missing, because the check of
  // its extra field sits inside a condition.
  EXPECT_TRUE(receiptSeen);
  EXPECT_EQ(boxes.Texts(BoxKind::Information).value(0), "Lista exportálása megtörtént a következő helyre:\r\n" + path);

  // Only the rows the search lets through; an existing file is kept unless the operator says so.
  w.edSearch->setText(year + "/000002");
  w.pSearch->show();
  // The search timer's handler is called directly, so the filter has taken effect before the
  // visible rows are counted.
  w.tSearchTimer();
  ASSERT_EQ(w.VisibleRowCount(), 1);
  // The next question is answered No, so the file keeps its 4 lines. The export after it gets the
  // default Yes and leaves 2: the header and the one visible row.
  boxes.Script({false});
  w.FActions->ExportCsv(true);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(FromCp1250(file.readAll()).split("\r\n", Qt::SkipEmptyParts).size(), 4);
  // The same QFile is opened again after the next export, and a file that is still open cannot be
  // opened a second time.
  file.close();
  w.FActions->ExportCsv(true);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(FromCp1250(file.readAll()).split("\r\n", Qt::SkipEmptyParts).size(), 2);
}

// The barcode list takes the still unpaid normal invoices among the shown
// rows; each band carries its number's barcode.
TEST_F(KintlevosegekActionsTest, BarcodeListShowsTheUnpaidInvoicesWithTheirBarcodes) {
  const int open = Doc(1, 12700, 0);
  Doc(2, 6350, 6350);  // paid
  const int storno = Doc(3, -6350, 0);
  db->Exec(QStringLiteral("UPDATE inv_main_header SET storno = 1 WHERE inv_id = %1").arg(storno));
  // The number and the service period are set explicitly because the band prints both. The missing
  // company phone leaves the private number alone, without a comma.
  db->Exec(QStringLiteral("UPDATE inv_main_header SET szamlaszam = '%1/000001', szolg_start = '%1-03-01', "
                          "szolg_finish = '%1-03-31' WHERE inv_id = %2")
               .arg(year)
               .arg(open));
  db->Exec("UPDATE clients SET phone = '+36 1 555 0101', com_phone = '' WHERE id = 1");
  TKintlevosegekForm& w = Window();
  // All three documents are visible, so it is the action that leaves out the paid one and the
  // storno, not the list's filter.
  ASSERT_EQ(w.VisibleRowCount(), 3);
  w.FActions->btnPrintVonalKodosSzamlaListaClick();
  ASSERT_EQ(previews.size(), 1);
  EXPECT_EQ(previewTitles[0], "Vonalkódos számla lista");
  const report::PreparedPage& page = previews[0].pages[0];
  EXPECT_EQ(Texts(page, "MemoInvNr"), QStringList{year + "/000001"});
  EXPECT_EQ(Texts(page, "MemoPhone"), QStringList{"+36 1 555 0101"});
  EXPECT_EQ(Texts(page, "MemoPeriod"), QStringList{year + ".03.01 - " + year + ".03.31"});
  EXPECT_EQ(Texts(page, "MemoPage"), QStringList{"1. oldal / 1"});
  const QList<const report::PlacedItem*> codes = page.findAll("PictureVonalkod");
  ASSERT_EQ(codes.size(), 1);
  // The barcode may be carried as a symbol or as an image; it is enough that one of them is
  // filled.
  EXPECT_FALSE(codes[0]->symbol.isNull() && codes[0]->image.isNull());
}

}  // namespace
