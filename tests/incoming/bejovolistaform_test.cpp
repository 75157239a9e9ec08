// The incoming-invoice list offscreen on a real server: the ageing (due today
// is category 1 and red), settled rows with and without the ageing view, the
// totals, the amount order, approval and its withdrawal, delete, the payment
// through its dialog (a cash payment without a document prints its pay-out
// voucher; none under SzolgNoPB; a failure leaves nothing and says so), the
// CSV, the transfer files with their refusals and warnings, and the main
// window's invoice-number search opening the list at an invoice.
#include "incoming/BejovoListaForm.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "core/Codec.h"
#include "core/Vocabulary.h"
#include "core/ReportTemplateStore.h"
#include "core/db/RowAccess.h"
#include "data/invoices/IncomingInvoice.h"
#include "incoming/ChooseBejovoSzamla.h"
#include "incoming/FrmBefizBejovo.h"
#include "incoming/IncomingWindows.h"
#include "platform/print/RecordingPrintTarget.h"
#include "tests/data/IncomingFixture.h"
#include "tests/invoicing/PrintStubs.h"
#include "tests/support/BankFixtures.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/ui/MemoryUserValues.h"
#include "ui/MainForm.h"

using namespace ledvik;

namespace {

namespace ic = incoming_col;

// The field separator is the semicolon, so a comma passes unquoted. A semicolon, a double quote or
// a line break forces quotes around the value, and a quote inside it is doubled: 12" kijelző
// becomes "12"" kijelző".
TEST(IncomingCsv, QuotesOnlyWhatWouldBreakTheLine) {
  EXPECT_EQ(IncomingCsvValue("Kiss Bt."), "Kiss Bt.");
  EXPECT_EQ(IncomingCsvValue(""), "");
  EXPECT_EQ(IncomingCsvValue("a, b"), "a, b");
  EXPECT_EQ(IncomingCsvValue("Kiss; Társa"), "\"Kiss; Társa\"");
  EXPECT_EQ(IncomingCsvValue("12\" kijelző"), "\"12\"\" kijelző\"");
  EXPECT_EQ(IncomingCsvValue("két\r\nsor"), "\"két\r\nsor\"");
}

// The position in the table is the stored pay mode number, 0 for Átutalás up to 4 for Utánvét, so
// reordering the names would relabel invoices already recorded.
TEST(IncomingPayModes, NamesOfASuppliersInvoice) {
  const char* names[] = {"Átutalás", "Csekk", "Készpénz", "Csop. beszedés", "Utánvét"};
  for (int mode = 0; mode < 5; ++mode) EXPECT_EQ(IncomingPayModeName(mode), QString::fromUtf8(names[mode])) << mode;
}

// Holds one list window at a time over the base fixture's server connection, with printing,
// message boxes and the payment dialog replaced by recorders and scripted answers. Tests create
// invoices first, then call Window(), then focus a row before using a menu action that works on
// it.
class BejovoListaTest : public test::IncomingTest {
 protected:
  void SetUp() override {
    IncomingTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // asked for here; going on would use a handler and settings that may not have been set up.
    if (IsSkipped() || HasFatalFailure()) return;
    today = QDate::currentDate();
    Setting("SzolgNormal", "0");
    stubs = std::make_unique<test::PrintStubs>(printer, *handler, *settings);
    ReportTemplates().LoadAll();
  }
  // Reverse order of creation: the window and the print stubs were both built on the handler, so
  // they go before the base class takes its part down.
  void TearDown() override {
    list.reset();
    stubs.reset();
    IncomingTest::TearDown();
  }
  // Opens a fresh list and loads it at once. A given clock is set before the load. The new window
  // replaces the one held in list, so a reference from an earlier call is dead after the next call
  // or after list.reset().
  TBejovoListaForm& Window(std::function<QDateTime()> now = {}) {
    list = std::make_unique<TBejovoListaForm>(*handler, true);
    if (now) list->FNow = now;
    // The unique_ptr owns the window; if Qt also deleted it on close, it would be destroyed twice.
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->show();
    QApplication::processEvents();
    // The load is started by a direct call instead of waiting for the timer, so the rows are there
    // when Window() returns.
    list->tLoadStartTimer();
    return *list;
  }
  // dueDaysPast counts backwards from today: 40 is a due date forty days ago, 0 is today, and -20
  // lies twenty days ahead. The issue date is today in every case, even when the due date is
  // earlier.
  test::IncomingSpec Spec(const QString& number, int gross, int paid, int dueDaysPast) {
    test::IncomingSpec s;
    s.number = number;
    s.gross = gross;
    s.paid = paid;
    s.issued = today.toString(Qt::ISODate);
    s.due = today.addDays(-dueDaysPast).toString(Qt::ISODate);
    return s;
  }
  // Gives the numbers in the order the window lists them, so comparing with a list checks
  // filtering and sorting together.
  QStringList Listed() {
    QStringList numbers;
    for (TMySQLRow* row : list->VisibleRows()) numbers << TextAt(row, ic::kNumber);
    return numbers;
  }
  // Searches all loaded rows, including those a filter hides, and gives null when the number is
  // missing. The row still belongs to the list, so look it up again after anything that reloads
  // instead of keeping the pointer.
  TMySQLRow* RowOf(const QString& number) {
    for (const auto& r : list->FRows)
      if (TextAt(r.get(), ic::kNumber) == number) return r.get();
    return nullptr;
  }
  // Selects the row through the view's model, as the menu actions work on the focused row. A
  // failed ASSERT here leaves only this helper, and the calling test continues.
  void Focus(const QString& number) {
    QAbstractItemModel* model = list->vsList->model();
    for (int i = 0; i < model->rowCount(); ++i)
      if (TextAt(list->RowOfNode(model->index(i, 0)), ic::kNumber) == number)
        list->vsList->setCurrentIndex(model->index(i, 0));
    ASSERT_NE(list->FocusedRow(), nullptr) << number.toStdString();
  }
  // The operator at the payment dialog: the amount, the pay mode and the
  // document number typed, then "Ki-/befizetés!".
  void PayAs(const QString& amount, int payModeIndex, const QString& document = {}) {
    // The lambda runs later, when the list opens its payment dialog, so it keeps copies of the
    // arguments. What the dialog offers is noted before anything is typed. The return value
    // follows the dialog's own result, so a payment refused by btnOKClick counts as not accepted.
    list->FExecPayment = [=, this](TfrmBefizBejovo& dialog) {
      seenPayments = dialog.lbBefiz->count();
      seenTitle = dialog.lCaption->text();
      seenAmount = dialog.edPayIn->text();
      dialog.FormShow();
      dialog.edPayIn->setText(amount);
      dialog.cbPayMode->setCurrentIndex(payModeIndex);
      dialog.edParam->setText(document);
      dialog.btnOKClick();
      return dialog.result() == QDialog::Accepted;
    };
  }

  QDate today;
  print::RecordingPrintTarget printer;
  std::unique_ptr<test::PrintStubs> stubs;
  std::unique_ptr<TBejovoListaForm> list;
  test::MessageBoxRecorder boxes;
  test::MemoryUserValues userValues;
  // Starts at -1 so that a dialog that never opened can be told from one showing no payments.
  int seenPayments = -1;
  QString seenTitle, seenAmount;
};

TEST_F(BejovoListaTest, AgeingColoursAndSettledRows) {
  Incoming(Spec("A-today", 5000, 0, 0));
  Incoming(Spec("B-late", 7000, 1000, 40));
  Incoming(Spec("C-settled", 3000, 3000, 10));
  Incoming(Spec("D-later", 9, 0, -20));
  TBejovoListaForm& w = Window();
  // Settled ones come only when asked for.
  EXPECT_EQ(Listed(), QStringList({"A-today", "B-late", "D-later"}));
  // Category and colour are separate rules: an invoice due today is still in category 1, "Nem
  // lejárt", yet already drawn in red, while one due in twenty days has the ordinary text colour.
  EXPECT_EQ(w.RowAgeingCategory(RowOf("A-today")), 1);
  EXPECT_EQ(w.CellText(RowOf("A-today"), TBejovoListaForm::cAgeing), "Nem lejárt");
  EXPECT_EQ(w.RowTextColour(RowOf("A-today")), QColor(Qt::red));  // due today: red from the day's start
  EXPECT_EQ(w.RowTextColour(RowOf("D-later")), w.palette().color(QPalette::Text));
  EXPECT_EQ(w.RowAgeingCategory(RowOf("B-late")), 3);
  EXPECT_EQ(w.CellText(RowOf("B-late"), TBejovoListaForm::cDebt), "6000 Ft");
  w.UpdateTotals();
  // Gross is 5000 + 7000 + 9 = 12009. The debt takes off the 1000 already paid on B-late: 5000 +
  // 6000 + 9 = 11009. The settled 3000 is in neither sum while it is hidden.
  EXPECT_EQ(w.Label10->text(), "   Össz. bruttó: 12009 Ft   ");
  EXPECT_EQ(w.Label11->text(), "   Össz. tartozás: 11009 Ft   ");

  w.chkShowDeleted->setChecked(true);
  EXPECT_EQ(Listed(), QStringList({"A-today", "B-late", "C-settled", "D-later"}));
  // Being paid in full outranks the due date: this one is ten days past due, but is green and in
  // category 0.
  EXPECT_EQ(w.RowTextColour(RowOf("C-settled")), QColor(0, 128, 0));
  EXPECT_EQ(w.RowAgeingCategory(RowOf("C-settled")), 0);

  // The ageing view leaves settled invoices out although chkShowDeleted is still checked.
  w.chkKorositas->click();
  EXPECT_TRUE(w.pnlKorositas->isVisibleTo(&w));
  EXPECT_EQ(Listed(), QStringList({"A-today", "D-later", "B-late"}));  // settled hidden; ordered by category
  // The labels are indexed by category minus one. Category 1 holds 5000 + 9 = 5009, category 3
  // holds the 6000 still owed on B-late, and together they make 11009.
  EXPECT_EQ(w.lKorositas[0]->text(), "5 009 Ft");
  EXPECT_EQ(w.lKorositas[2]->text(), "6 000 Ft");
  EXPECT_EQ(w.lKorositasOsszes->text(), "11 009 Ft");
  EXPECT_EQ(w.RowBackground(RowOf("B-late"), false), QColor(214, 211, 39));
  // The CSV holds every loaded row, the hidden settled one too.
  EXPECT_EQ(w.CsvText().count(QStringLiteral("\r\n")), 5);

  w.chkKorositas->click();
  EXPECT_FALSE(w.pnlKorositas->isVisibleTo(&w));
  // Settled rows are back, so 3000 takes part in the order. Compared as text, "9" would come after
  // "3000"; the amounts must be compared as numbers.
  w.vsList->header()->setSortIndicator(TBejovoListaForm::cSum, Qt::AscendingOrder);
  w.Sort();
  EXPECT_EQ(Listed().first(), "D-later");  // 9 Ft before 3000 Ft
}

TEST_F(BejovoListaTest, PaymentWithCashVoucherAndWithout) {
  // A voucher needs all three conditions at once: cash, no document number and SzolgNoPB at 0.
  // Each of the other cases breaks just one of them.
  const struct {
    const char* name;
    int payModeIndex;
    const char* document;
    const char* noPB;
    bool voucher;
  } cases[] = {{"transfer", kListTransfer, "", "0", false},
               {"cash without document", kListCash, "", "0", true},
               {"cash with document", kListCash, "KP-7", "0", false},
               {"cash, vouchers off", kListCash, "", "1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Setting("SzolgNoPB", c.noPB);
    const QString number = QString::fromLatin1(c.name);
    // The spec sets only the paid total. The payment record behind those 2000 Ft is inserted
    // separately, which gives the dialog its one entry and makes the count 2 after the new
    // payment.
    const int id = Incoming(Spec(number, 10000, 2000, -5));
    ASSERT_TRUE(conn.Execute(Sql("INSERT INTO inv_main_befizetes_bejovo (inv_id, payed_in, payed_date, comment) "
                                 "VALUES (%1, 2000, '2024-05-05', %2)", {id, SqlText("előleg")})));
    TBejovoListaForm& w = Window();
    Focus(number);
    printer.entries.clear();
    boxes.Clear();
    boxes.Script({true});  // the cash question: Yes
    // Invoices and vouchers of earlier cases stay in the database, so the amounts are compared as
    // differences from here.
    const int openBefore = Open(id), deskBefore = CashPaidOut();
    PayAs("3000", c.payModeIndex, c.document);
    w.miKiegyenlitClick();
    EXPECT_EQ(seenPayments, 1);
    EXPECT_EQ(seenTitle, "Számla kiegyenlítés");
    // The dialog offers what is still open, 10000 - 2000 = 8000. Paying 3000 of it brings the paid
    // total to 5000 and leaves a debt of 5000.
    EXPECT_EQ(seenAmount, "8000");
    EXPECT_EQ(Paid(id), 5000);
    EXPECT_EQ(openBefore - Open(id), 3000);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM inv_main_befizetes_bejovo WHERE inv_id = %1").arg(id)), 2);
    EXPECT_EQ(CashPaidOut() - deskBefore, c.voucher ? 3000 : 0);
    EXPECT_EQ(test::Jobs(printer), c.voucher ? QStringList{"NYUGTA_KI:"} : QStringList{});
    EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"A befizetést a rendszer rögzítette!"});
    EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty()) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(w.CellText(RowOf(number), TBejovoListaForm::cDebt), "5000 Ft");  // reloaded
  }
}

TEST_F(BejovoListaTest, AFailedPaymentLeavesNothingAndSaysSo) {
  const int id = Incoming(Spec("SZ-9", 10000, 2000, 0));
  TBejovoListaForm& w = Window();
  Focus("SZ-9");
  // The insert refused is into inv_main_extra, not the supplier invoice's own
  // inv_main_extra_bejovo. Cash without a document is the payment that also writes a voucher, so
  // the payment has to be undone when a later step fails.
  db->Exec("CREATE TRIGGER incoming_fail BEFORE INSERT ON inv_main_extra FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'");
  const QString before = State();
  boxes.Script({true});
  PayAs("3000", kListCash);
  w.miKiegyenlitClick();
  db->Exec("DROP TRIGGER incoming_fail");
  EXPECT_EQ(State(), before);
  EXPECT_EQ(Paid(id), 2000);
  EXPECT_TRUE(printer.entries.isEmpty());
  EXPECT_EQ(boxes.Count(BoxKind::Error), 1);
  EXPECT_TRUE(boxes.Texts(BoxKind::Information).isEmpty());
}

TEST_F(BejovoListaTest, ApprovalDeleteAndTheDialogsPaymentList) {
  const int id = Incoming(Spec("SZ-1", 1000, 0, 0));
  Incoming(Spec("SZ-2", 2000, 0, 0));
  TBejovoListaForm& w = Window();
  Focus("SZ-1");
  // The popup handler sets the menu text from the focused row, so it has to run before the text is
  // read. The row is focused anew after each change because the list has been read again.
  w.pmListPopup();
  EXPECT_EQ(w.miInvEnable->text(), "Engedélyezés");
  w.miInvEnableClick();
  EXPECT_EQ(Int(QStringLiteral("SELECT engedelyezve FROM inv_main_header_bejovo WHERE inv_id = %1").arg(id)), 1);
  EXPECT_EQ(w.CellText(RowOf("SZ-1"), TBejovoListaForm::cApproved), "Engedélyezve\r\n(Kovács Éva)");
  EXPECT_EQ(w.hasEngedelyezett(), 1);
  Focus("SZ-1");
  w.pmListPopup();
  EXPECT_EQ(w.miInvEnable->text(), "Engedély visszavonása");
  w.miInvEnableClick();
  EXPECT_EQ(Int(QStringLiteral("SELECT engedelyezve FROM inv_main_header_bejovo WHERE inv_id = %1").arg(id)), 0);
  // Approval and withdrawal give the same message, so only the stored flag, 1 and then 0, tells
  // them apart.
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList({"A sikeres módosítás!", "A sikeres módosítás!"}));
  // The pattern is open only at the front, so the log text must end with this invoice's ID and
  // user 5. Two entries: one for the approval, one for the withdrawal.
  EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM ledvik_logs WHERE kind = 'operation' AND data LIKE '%, ID: %1, user: 5'").arg(id)), 2);

  // A payment taken back in the dialog leaves the paid total.
  ASSERT_TRUE(conn.Execute(Sql("INSERT INTO inv_main_befizetes_bejovo (inv_id, payed_in, payed_date, comment) "
                               "VALUES (%1, 400, '2024-05-05', %2)", {id, SqlText("első")})));
  // The payment record and the paid total are stored separately, so both are set by hand. Deleting
  // the record in the dialog then has to bring the total from 400 back to 0.
  db->Exec(QStringLiteral("UPDATE inv_main_extra_bejovo SET payed_in = 400 WHERE inv_main_id = %1").arg(id));
  {
    TfrmBefizBejovo dialog(handler->IncomingInvoice(), settings.get());
    dialog.SetInvoice(id);
    ASSERT_EQ(dialog.lbBefiz->count(), 1);
    EXPECT_EQ(dialog.lbBefiz->item(0)->text(), "2024.05.05 400 Ft (első)");
    EXPECT_EQ(dialog.btnOK->text(), "Kifizetés!");
    dialog.lbBefiz->setCurrentRow(0);
    boxes.Script({true});
    dialog.miDelBefizClick();
    EXPECT_EQ(dialog.lbBefiz->count(), 0);
    EXPECT_EQ(Paid(id), 0);
  }

  boxes.Clear();
  Focus("SZ-1");
  // Answering No keeps both invoices and shows no message; the single information text checked at
  // the end comes from the second try, answered Yes.
  boxes.Script({false});
  w.miDeleteItemClick();
  EXPECT_EQ(Listed(), QStringList({"SZ-1", "SZ-2"}));
  Focus("SZ-1");
  boxes.Script({true});
  w.miDeleteItemClick();
  EXPECT_EQ(Listed(), QStringList({"SZ-2"}));
  EXPECT_EQ(Int("SELECT COUNT(*) FROM inv_main_befizetes_bejovo"), 0);
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"A számla törlésre került."});
}

TEST_F(BejovoListaTest, FailedApprovalAndDeleteSaySoAndKeepTheInvoice) {
  const int id = Incoming(Spec("SZ-1", 1000, 0, 0));
  TBejovoListaForm& w = Window();
  db->Exec("CREATE TRIGGER incoming_fail BEFORE UPDATE ON inv_main_header_bejovo FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'");
  Focus("SZ-1");
  w.miInvEnableClick();
  db->Exec("DROP TRIGGER incoming_fail");
  // A failed approval is reported as information, whereas a failed delete further down is reported
  // as an error.
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"A számla engedélyezése sikertelen!"});
  EXPECT_EQ(Int(QStringLiteral("SELECT engedelyezve FROM inv_main_header_bejovo WHERE inv_id = %1").arg(id)), 0);

  // The payments go half-way through the delete: nothing of the invoice goes.
  db->Exec("CREATE TRIGGER incoming_fail BEFORE DELETE ON inv_main_befizetes_bejovo FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'");
  // A row trigger fires only when there is a row to delete, so without this payment the delete
  // would not fail.
  ASSERT_TRUE(conn.Execute(Sql("INSERT INTO inv_main_befizetes_bejovo (inv_id, payed_in, payed_date, comment) "
                               "VALUES (%1, 100, '2024-05-05', '')", {id})));
  boxes.Clear();
  Focus("SZ-1");
  boxes.Script({true});
  w.miDeleteItemClick();
  db->Exec("DROP TRIGGER incoming_fail");
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"Hiba történt a számla törlése közben!"});
  EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM inv_main_header_bejovo WHERE inv_id = %1").arg(id)), 1);
  EXPECT_EQ(Listed(), QStringList{"SZ-1"});
}

TEST_F(BejovoListaTest, CsvQuotesOnlyWhereAValueWouldBreakTheLine) {
  Incoming({.number = "SZ-1", .name = "Kiss; Társa Bt.", .gross = 1000, .issued = today.toString(Qt::ISODate),
            .due = today.toString(Qt::ISODate), .approved = 1});
  TBejovoListaForm& w = Window();
  QTemporaryDir dir;
  // The name is given without an extension; the window adds .csv itself.
  w.FAskCsvFile = [&](const QString&) { return dir.filePath("lista"); };
  w.btnCSVClick();
  QFile file(dir.filePath("lista.csv"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = FromCp1250(file.readAll()).split("\r\n");
  // The text ends with a line break, so splitting gives the heading, the one invoice and an empty
  // last part.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "Számla száma;Partner;Keltezés;Teljesítés;Fizetési határidő;Fizetési mód;Összeg;Tartozás;"
                      "Mellékletek száma;Korosítás;Utolsó befizetés;Bankszámlaszám;Adószám;Engedélyezve;Rögzítette;"
                      "Rögzítés ideje");
  const QString day = today.toString("yyyy.MM.dd");
  // The time of recording can't be known beforehand, so it is taken from the line itself. The line
  // ends with a semicolon, which makes the last section empty and the time the second from the
  // end; counting from the end also avoids the semicolon inside the partner's name.
  EXPECT_EQ(lines[1], "SZ-1;\"Kiss; Társa Bt. Fa utca 1. 9700 Szombathely\";" + day + ";" + day + ";" + day +
                          ";Átutalás;1000 Ft;1000 Ft;0;Nem lejárt;;12345678-12345678;12345678-2-18;"
                          "Engedélyezve(Kovács Éva);Kovács Éva;" + lines[1].section(';', -2, -2) + ";");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"Az exportálás befejeződött."});
}

TEST_F(BejovoListaTest, TransferFilesForTheApprovedRows) {
  // The day is fixed and handed to the window as its clock, because the output is compared byte
  // for byte with a stored file.
  const QDate day(2026, 12, 16);
  auto spec = [&](const char* number, const char* name, int gross, int approved, int supplier) {
    test::IncomingSpec s;
    s.number = number;
    s.name = QString::fromUtf8(name);
    s.gross = gross;
    s.issued = "2026-12-01";
    s.due = "2026-12-20";
    s.approved = approved;
    s.supplier = supplier;
    return s;
  };
  // Twenty digits, where a Hungarian account number has 16 or 24, so invoices of this supplier are
  // rejected by the export.
  db->Exec("INSERT INTO clients (id, name, bank_account_number) VALUES (31, 'Hosszú', '12345678-12345678-1234')");
  Incoming(spec("SZ-2024/77", "Kovács Ödön", 125, 1, 30));
  Incoming(spec("SZ-3", "Várakozó Kft.", 500, 0, 30));
  Incoming(spec("SZ-4", "Hosszú Számlás Bt.", 800, 1, 31));
  ASSERT_TRUE(handler->IncomingInvoice().AddSupplier("Hálózat Kft.", "11773016-01234567-89012345", "HU00", "OTPVHUHB",
                                                     "Fő tér 1."));
  ASSERT_TRUE(handler->IncomingInvoice().AddSupplier("Rossz", "1177301601234567", "", "", ""));
  TBejovoListaForm& w = Window([day] { return QDateTime(day, QTime(9, 0)); });
  ASSERT_EQ(Listed().size(), 3);
  QTemporaryDir dir;
  // Shows that a refused account ends the export before the folder is asked for.
  int folderAsked = 0;
  w.FAskFolder = [&](const QString&) {
    ++folderAsked;
    return dir.path();
  };
  QString choice;
  // choice is captured by reference, so each export below uses the value set just before it.
  w.FExecChooser = [&](TChooseBejovoSzamla& chooser) {
    if (choice.isEmpty()) return true;  // "Kiválaszt" with nothing chosen
    chooser.cbTorzsAdatok->setCurrentText(choice);
    chooser.cbTorzsAdatokChange();
    return true;
  };

  Setting("default_bejovo_adatok", "");
  w.btnSberClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Warning), QStringList{"Nincs kiválasztva számlaszám, a bejövő számlák kiegyenlítéséhez! "
                                                       "Pótolja! (Beállítások/Bejövő számlák fül)"});
  Setting("default_bejovo_adatok", "1");
  for (const char* refused : {"", "Rossz"}) {
    SCOPED_TRACE(refused);
    boxes.Clear();
    choice = QString::fromUtf8(refused);
    w.btnSberClick();
    EXPECT_EQ(boxes.Count(BoxKind::Error), 1);
    EXPECT_EQ(folderAsked, 0);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
  }

  boxes.Clear();
  choice = "Hálózat Kft.";
  w.btnSberClick();
  // Rejected rows don't stop the export: the unapproved invoice is named once, the bad account
  // twice, and the file is still written.
  EXPECT_EQ(boxes.Texts(BoxKind::Warning),
            QStringList({"Várakozó Kft. ügyfél nem engedelyezett.", "Hosszú Számlás Bt. ügyfél ERROR_BAD_ACCOUNT_NUMBER.",
                         "Hosszú Számlás Bt. ügyfél ERROR_BAD_ACCOUNT_NUMBER."}));
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"Az exportálás befejeződött."});
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"00000001.UNG"});
  QFile file(dir.filePath("00000001.UNG"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), test::BankGolden("ung/three_groups_00000001.UNG"));

  // Without an approved row nothing is asked.
  db->Exec("UPDATE inv_main_header_bejovo SET engedelyezve = 0");
  // The approvals were withdrawn directly in the database, so the list must be read again before
  // it can notice.
  w.btnFilterClick();
  boxes.Clear();
  w.btnSberClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Warning), QStringList{"Nincs engedélyezett számla a listában!"});
}

TEST_F(BejovoListaTest, InvoiceWindowHooksAndTheMainWindowsSearch) {
  const int id = Incoming(Spec("SZ-7", 3000, 3000, 5));  // settled: found only with settled ones shown
  Incoming(Spec("SZ-8", 1000, 0, 5));
  {
    TBejovoListaForm& w = Window();
    std::vector<int> shown;
    std::function<void()> closed;
    // The hook stands in for the invoice window and keeps the closing callback, so the test
    // decides when that window "closes".
    w.FInvoiceWindow.show = [&](const TMySQLRow& row, std::function<void()> onClosed) {
      shown.push_back(IntAt(&row, incoming_col::kId));
      closed = std::move(onClosed);
    };
    const TMySQLRow* templateRow = nullptr;
    int recorded = 0;
    w.FInvoiceWindow.record = [&](const TMySQLRow* row, std::function<void()>) {
      ++recorded;
      templateRow = row;
    };
    // SZ-7 is settled and hidden at first, so the search has to switch chkShowDeleted on to reach
    // it.
    w.LocateInvoice("SZ-7");
    EXPECT_TRUE(w.chkShowDeleted->isChecked());
    ASSERT_NE(w.FocusedRow(), nullptr);
    EXPECT_EQ(TextAt(w.FocusedRow(), ic::kNumber), "SZ-7");
    w.miEditItemClick();
    EXPECT_EQ(shown, std::vector<int>{id});
    // With 3000 paid, a sum of 4000 leaves 1000 open. The cell can show that only if the closing
    // callback reloads the list.
    db->Exec("UPDATE inv_main_header_bejovo SET sum = 4000 WHERE szamlaszam = 'SZ-7'");
    closed();  // the invoice window closed: the list is read again
    EXPECT_EQ(w.CellText(RowOf("SZ-7"), TBejovoListaForm::cDebt), "1000 Ft");
    w.miNewItem->trigger();
    EXPECT_EQ(recorded, 1);
    // A new invoice starts without a template row, while miUjSzamlaClick passes the focused one.
    // The counter proves the hook ran, since the pointer was null beforehand too.
    EXPECT_EQ(templateRow, nullptr);
    Focus("SZ-8");
    w.miUjSzamlaClick();
    EXPECT_EQ(recorded, 2);
    ASSERT_NE(templateRow, nullptr);
    EXPECT_EQ(TextAt(templateRow, ic::kNumber), "SZ-8");
    // The hooks refer to variables of this block, and the handler is about to move to the main
    // window, so the list goes first.
    list.reset();
  }
  TMainForm::ClearRegistrations();
  RegisterIncomingWindows();
  {
    TMainForm main;
    main.FHandler = std::move(handler);
    main.show();
    ASSERT_TRUE(main.FLocateIncoming);
    main.FLocateIncoming("SZ-7");  // a new list: its first load finds it
    TBejovoListaForm* w = BejovoListaForm();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(main.WorkWindow("miBejovoLista"), w);
    // The first search came before any rows were loaded; it is carried out by this load.
    w->tLoadStartTimer();
    ASSERT_NE(w->FocusedRow(), nullptr);
    EXPECT_EQ(TextAt(w->FocusedRow(), ic::kNumber), "SZ-7");
    // Hides the settled invoice again, so the second search has to bring it back without a new
    // window.
    w->chkShowDeleted->setChecked(false);
    main.FLocateIncoming("SZ-7");  // an open list finds it at once
    ASSERT_NE(w->FocusedRow(), nullptr);
    EXPECT_EQ(TextAt(w->FocusedRow(), ic::kNumber), "SZ-7");
    // Taken back before the main window is destroyed, because the fixture still needs the handler
    // when it is torn down.
    handler = std::move(main.FHandler);
  }
  // Registrations outlive the window, so they are cleared here to keep them from later tests.
  TMainForm::ClearRegistrations();
}

// docs/screenshots: scripts/screenshot --tests docs/screenshots incoming_bejovolistaform
TEST_F(BejovoListaTest, DISABLED_Screenshot) {
  const QString folder = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  ASSERT_FALSE(folder.isEmpty()) << "run by scripts/screenshot --tests, which names the folder";
  // The days follow Spec: -12 is not yet due, 200 is long overdue. The amounts mix unpaid,
  // part-paid and settled invoices so that the picture shows several ageing categories.
  const struct {
    const char* number;
    const char* name;
    int gross, paid, days, approved, payMode;
  } rows[] = {{"ELM-2026/0412", "Elektromos Művek Zrt.", 48260, 0, -12, 1, 0},
              {"TK/26/00981", "Telekom Hálózat Kft.", 127000, 50000, 8, 1, 0},
              {"SZ-2026/155", "Kábel és Társa Bt.", 15240, 0, 45, 0, 1},
              {"2026-000731", "Irodaszer Plusz Kft.", 8890, 8890, 20, 1, 2},
              {"R-118/2026", "Router Kereskedés Kft.", 254000, 0, 95, 0, 0},
              {"VIL-26-3320", "Villamos Szerviz Bt.", 31750, 10000, 200, 1, 4}};
  for (const auto& r : rows) {
    test::IncomingSpec s = Spec(r.number, r.gross, r.paid, r.days);
    s.name = QString::fromUtf8(r.name);
    s.approved = r.approved;
    s.payMode = r.payMode;
    Incoming(s);
  }
  TBejovoListaForm& w = Window();
  w.resize(1400, 560);
  w.chkShowDeleted->setChecked(true);
  w.chkKorositas->click();
  const std::pair<int, int> widths[] = {{1, 110}, {2, 180}, {5, 110}, {6, 110}, {7, 90}, {8, 90}, {10, 150}, {11, 100}, {12, 130}, {14, 150}};
  for (const auto& [column, width] : widths) w.vsList->header()->resizeSection(column, width);
  for (int c : {4, 9, 13, 15, 16}) w.vsList->setColumnHidden(c, true);
  EXPECT_TRUE(w.pnShowDeleted->isVisible());
  Focus("TK/26/00981");
  // Lets pending layout and paint events finish before the window is grabbed.
  QTest::qWait(150);
  EXPECT_TRUE(w.grab().save(QDir(folder).filePath("incoming-list.png")));
}

}  // namespace
