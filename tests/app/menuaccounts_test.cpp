// The accounts workflows an operator starts from the main window's menus on
// the demo database as scripts/run makes it, offscreen, every dialog answered
// through its own buttons, every print through Qt's print dialog into a CUPS
// queue made from Debian's stock PDF PPD:
//  - last month invoiced and finalised in "Generálás"; "ÁFA kigyűjtés" gives
//    per rate the sums of the VAT rows of its invoices; "Exportok" writes the
//    month's invoices, whose file lines are the invoices with their totals;
//  - a cash payment taken on the wrong client's invoice moved into the
//    transfers list from "Folyószámlák", and from "LedVIK átvezetések" onto
//    the right client's invoice; both balances as the operator reckons them;
//  - an invoice cancelled (storno) from the account page and printed: the
//    paper carries its heading, the invoice it cancels and the comment typed
//    for it.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QComboBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>

#include <map>

#include "accounts/AccountDialogs.h"
#include "accounts/AccountInvoiceActions.h"
#include "accounts/AccountPayments.h"
#include "accounts/AccountReports.h"
#include "accounts/AtvezetesekForm.h"
#include "accounts/FolyoSzamlakForm.h"
#include "accounts/FrmBefiz.h"
#include "accounts/FrmExport.h"
#include "core/Codec.h"
#include "data/accounts/AccountingExportFile.h"
#include "data/Invoice.h"
#include "invoicing/AutoInvForm.h"
#include "invoicing/InvoicingDialogs.h"
#include "tests/app/MainMenuDesk.h"
#include "tests/invoicing/DemoMonth.h"
#include "tests/support/NextDialog.h"
#include "tests/support/PdfText.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;

namespace {

using test::AnswerNextDialog;
using test::MainMenuDesk;

// An amount as a window shows it ("12 345,67Ft", "12345.67 Ft"), as a number.
double Amount(QString text) {
  text.remove(QRegularExpression(QStringLiteral("[^0-9,.\\-]")));
  const qsizetype comma = text.lastIndexOf(u','), dot = text.lastIndexOf(u'.');
  if (comma > dot) {
    text.remove(u'.');
    text.replace(u',', u'.');
  } else {
    text.remove(u',');
  }
  return text.toDouble();
}

// The month invoiced and every invoice finalised in the window "Generálás" opens.
void InvoiceMonthFromTheMenu(MainMenuDesk& desk, const QDate& month) {
  ASSERT_TRUE(desk.Choose("miGeneralas"));
  TAutoInvForm* form = desk.Opened<TAutoInvForm>("miGeneralas");
  ASSERT_NE(form, nullptr);
  form->tsPrint->FCollectionChooser = [&desk](const QString& suggested, const QString&) {
    return desk.session.dir.filePath(QFileInfo(suggested).fileName());
  };
  test::GenerateMonth(*form, month);
  ASSERT_GT(form->tsView->InvoiceCount(), 0) << desk.BoxesSoFar().toStdString();
  test::FinaliseMonth(*form, desk.BoxesSoFar());
  if (::testing::Test::HasFatalFailure()) return;
  desk.Close(form);
}

struct VatRow {
  double net = 0, vat = 0, gross = 0;
  int invoices = 0;
};

// Each test on a demo database of its own, at the main window.
class MenuAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    LEDVIK_REQUIRE_TEST_CUPS();
    LEDVIK_REQUIRE_TEST_SERVER();
    desk = std::make_unique<MainMenuDesk>(QStringLiteral("menuacc"));
    const QString failed = desk->Open();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  }
  std::unique_ptr<MainMenuDesk> desk;
};

TEST_F(MenuAccounts, LastMonthsVatReportAndExportAgreeWithItsInvoices) {
  MainMenuDesk& desk = *this->desk;
  InvoiceMonthFromTheMenu(desk, QDate::currentDate().addMonths(-1));
  if (HasFatalFailure()) return;

  // The month the invoices were served in, and their VAT rows added up by hand, per rate.
  const QDate served = DateAt(FirstRow(desk.Conn().Select(TSql("SELECT MIN(szolgdatum) FROM inv_main_header "
                                                               "WHERE inv_type = 0"))),
                              0);
  ASSERT_TRUE(served.isValid());
  const QDate first(served.year(), served.month(), 1), last = first.addMonths(1).addDays(-1);
  TRowList issued;
  ASSERT_TRUE(desk.Handler().QueryList(&issued, Sql("SELECT inv_id, sum FROM inv_main_header WHERE inv_type = 0 "
                                                    "AND szolgdatum BETWEEN %1 AND %2 ORDER BY inv_id",
                                                    {SqlDate(first), SqlDate(last)})));
  ASSERT_FALSE(issued.empty());
  std::map<int, VatRow> byRate;
  qint64 totals = 0;
  for (const auto& r : issued) {
    TInvoice invoice;
    ASSERT_TRUE(desk.Handler().LoadInvoice(invoice, IntAt(r.get(), 0)));
    ASSERT_TRUE(desk.Handler().LoadInvoiceItems(invoice));
    const TAFASummary summary = invoice.GetVatSummary();
    for (const TAFARecord& a : summary.Records()) {
      VatRow& row = byRate[a.FRate];
      row.net += a.FNet;
      row.vat += a.FVat;
      row.gross += a.FGross;
      ++row.invoices;
    }
    totals += IntAt(r.get(), 1);
  }

  // "ÁFA kigyűjtés" over the month: one row of the provider per rate.
  auto* vat = desk.Start<TAFAKigyujtesForm>("miAfaKigyujtes");
  ASSERT_NE(vat, nullptr);
  vat->dtpFrom->setDateTime(first.startOfDay());
  vat->dtpTo->setDateTime(QDateTime(last, QTime(23, 59, 59)));
  desk.boxes.Clear();
  vat->btnStart->click();
  EXPECT_TRUE(desk.boxes.Texts().isEmpty()) << desk.BoxesSoFar().toStdString();
  const QAbstractItemModel* cells = vat->sgResults->model();
  ASSERT_EQ(cells->rowCount(), int(byRate.size()) + 1);  // row 0: the column titles
  int line = 1;
  for (const auto& [rate, expected] : byRate) {
    SCOPED_TRACE(testing::Message() << rate << " %");
    const auto cell = [cells, line](int column) { return cells->index(line, column).data().toString(); };
    EXPECT_EQ(cell(0), "Saját");
    EXPECT_EQ(Amount(cell(1)), rate) << cell(1).toStdString();
    // The rows are stored rounded per invoice: at most a fillér apart each.
    const double slack = 0.01 * expected.invoices + 0.001;
    EXPECT_NEAR(Amount(cell(2)), expected.net, slack) << cell(2).toStdString();
    EXPECT_NEAR(Amount(cell(3)), expected.vat, slack) << cell(3).toStdString();
    EXPECT_NEAR(Amount(cell(4)), expected.gross, slack) << cell(4).toStdString();
    ++line;
  }
  desk.Close(vat);

  // "Exportok": the month's invoices as the semicolon file, saved through the file dialog.
  const QString folder = desk.session.dir.filePath(QStringLiteral("export"));
  ASSERT_TRUE(QDir().mkpath(folder));
  QString exported;
  QStringList exportBoxes;
  AnswerNextDialog<TfrmExport>([&](TfrmExport& d) {
    d.rbSzamla->setChecked(true);
    d.rbCSV->setChecked(true);
    d.cbYear->setCurrentIndex(d.cbYear->findText(QString::number(first.year())));
    d.cbMonth->setCurrentIndex(first.month() - 1);
    exported = QDir(folder).filePath(ExportFileName(d.Kind(), d.Format(), first));
    test::ChooseInNextFileDialog(exported);
    desk.boxes.Clear();
    d.btnExport->click();
    exportBoxes = desk.boxes.Texts();
    d.btnCancel->click();
  });
  ASSERT_TRUE(desk.Choose("miExportok"));
  EXPECT_EQ(exportBoxes, QStringList{"Az exportálás befejeződött."});
  QFile file(exported);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << exported.toStdString();
  QStringList lines = FromCp1250(file.readAll()).split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 2);
  lines.removeFirst();  // the column titles
  EXPECT_EQ(lines.takeLast(), "");
  EXPECT_EQ(lines.size(), int(issued.size()));
  qint64 fileTotals = 0;
  for (const QString& l : lines) fileTotals += l.split(u';').value(20).toLongLong();  // "összeg"
  EXPECT_EQ(fileTotals, totals);

}

struct OpenInvoice {
  int client = 0, serial = 0, year = 0, total = 0;
};

// Clients with an open normal invoice of this month, one invoice each, neither needing a tax number.
std::vector<OpenInvoice> OpenInvoices(MainMenuDesk& desk, size_t wanted) {
  const auto open = desk.Conn().Select(TSql(
      "SELECT h.befiz_azon, h.inv_nr, YEAR(h.keltdatum), h.sum FROM inv_main_header h JOIN inv_main_extra x "
      "ON x.inv_main_id = h.inv_id WHERE h.inv_type = 0 AND h.storno = 0 AND h.sum > 0 AND IFNULL(x.payed_in, 0) = 0 "
      "ORDER BY h.befiz_azon, h.inv_id"));
  std::vector<OpenInvoice> picked;
  for (int i = 0; open && i < open->RowCount() && picked.size() < wanted; ++i) {
    const TMySQLRow* r = open->GetRow(i);
    const OpenInvoice v{IntAt(r, 0), IntAt(r, 1), IntAt(r, 2), IntAt(r, 3)};
    if ((picked.empty() || picked.back().client != v.client) && desk.Handler().CheckTaxNumber(v.client))
      picked.push_back(v);
  }
  return picked;
}

// The account page of the client at that invoice.
void ShowInvoice(TFolyoSzamlakForm& w, const OpenInvoice& v) {
  w.OpenClient(v.client);
  ASSERT_EQ(w.PageControl1->currentWidget(), w.tsData);
  w.SelectInvoice(v.serial, 0, QDate(v.year, 1, 1));
  w.InvoiceDrawTimer();
  ASSERT_NE(w.SelectedInvoice(), nullptr);
  ASSERT_EQ(w.SelectedInvoice()->FSerial, v.serial);
}

TEST_F(MenuAccounts, ACashPaymentOnTheWrongAccountIsMovedToTheRightOne) {
  MainMenuDesk& desk = *this->desk;
  InvoiceMonthFromTheMenu(desk, QDate::currentDate());
  if (HasFatalFailure()) return;
  const std::vector<OpenInvoice> picked = OpenInvoices(desk, 2);
  ASSERT_EQ(picked.size(), 2u) << "no two clients with an open invoice";
  const OpenInvoice wrong = picked[0], right = picked[1];
  const int wrongBefore = desk.Balance(wrong.client), rightBefore = desk.Balance(right.client);
  ASSERT_EQ(wrongBefore, desk.Balance(wrong.client));

  // At the desk, 2 000 Ft taken on the wrong client's invoice; its receipt prints.
  const int amount = 2000;
  auto* w = desk.Start<TFolyoSzamlakForm>("miFolyoszamlak");
  ASSERT_NE(w, nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowInvoice(*w, wrong));
  const qsizetype printed = desk.Queue().jobs.size();
  AnswerNextDialog<TfrmBefiz>([amount](TfrmBefiz& d) {
    d.edPayIn->setText(QString::number(amount));
    d.btnOK->click();
  });
  w->FPaymentActions->btnKPPayInClick();
  ASSERT_EQ(desk.Balance(wrong.client) - wrongBefore, amount) << desk.BoxesSoFar().toStdString();
  ASSERT_EQ(desk.run->PrintedSince(printed), QStringList{"NYUGTA"}) << desk.BoxesSoFar().toStdString();
  const QString receipt = test::PdfText(desk.Queue().jobs.back().sent);
  EXPECT_TRUE(receipt.contains(QStringLiteral("%1/%2").arg(wrong.year).arg(wrong.serial, 6, 10, QChar(u'0'))))
      << receipt.toStdString();

  // The payment moved off its invoice into the transfers list, whole.
  const int payment = desk.Int(Sql("SELECT MAX(id) FROM inv_main_befizetes WHERE client_id = %1", {wrong.client}));
  ASSERT_NO_FATAL_FAILURE(ShowInvoice(*w, wrong));
  const QAbstractItemModel* payments = w->vstBefizetes->model();
  for (int i = 0; i < payments->rowCount(); ++i)
    if (payments->index(i, 0).data(Qt::UserRole).toInt() == payment) w->vstBefizetes->setCurrentIndex(payments->index(i, 0));
  ASSERT_EQ(w->SelectedPaymentId(), payment);
  QString offered;
  AnswerNextDialog<TAtvezetesFelvetelForm>([&offered](TAtvezetesFelvetelForm& d) {
    offered = d.edSum->text();
    d.meComment->setPlainText(QStringLiteral("Rossz ügyfélnél fizetett"));
    d.btnOK->click();
  });
  desk.boxes.Clear();
  auto* move = w->FPaymentActions->pmBefiz->findChild<QAction*>(QStringLiteral("miAtvezetes"));
  ASSERT_NE(move, nullptr);
  move->trigger();
  EXPECT_EQ(Amount(offered), amount);
  EXPECT_EQ(desk.boxes.Texts(BoxKind::Information),
            QStringList{"A befizetés erről a számláról le lett vonva, és a LedVIK átvezetések listába bekerült!"})
      << desk.BoxesSoFar().toStdString();
  EXPECT_EQ(desk.Balance(wrong.client), wrongBefore);

  // "LedVIK átvezetések" from the account page's button; the waiting transfer dropped on the right invoice.
  w->btnBefizAtvezetes->click();
  auto* transfers = desk.Opened<TAtvezetesekForm>("miAtvezetesek");
  ASSERT_NE(transfers, nullptr);
  ASSERT_EQ(transfers->RowCount(), 1);
  transfers->FocusRow(0);
  const auto payload = transfers->vstListStartDrag();
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->FAmount, amount);
  ASSERT_NO_FATAL_FAILURE(ShowInvoice(*w, right));
  desk.boxes.Clear();
  ASSERT_TRUE(w->FInvoiceActions->tvInvoicesDragDrop(payload.get(), w->tvInvoices->currentIndex()))
      << desk.BoxesSoFar().toStdString();
  EXPECT_EQ(desk.Balance(right.client) - rightBefore, amount);
  EXPECT_EQ(desk.Balance(wrong.client), wrongBefore);
  EXPECT_EQ(desk.Int(Sql("SELECT IFNULL(x.payed_in, 0) FROM inv_main_extra x JOIN inv_main_header h ON "
                         "h.inv_id = x.inv_main_id WHERE h.inv_nr = %1 AND YEAR(h.keltdatum) = %2 AND h.inv_type = 0",
                         {right.serial, right.year})),
            amount);
  EXPECT_EQ(transfers->RowCount(), 0);
  EXPECT_TRUE(desk.boxes.Texts(BoxKind::Error).isEmpty()) << desk.BoxesSoFar().toStdString();
}

// The invoice cancelled (or credited) from its account page with the comment
// typed into the dialog; the paper that printed, as text.
QString CancelFromTheAccountPage(MainMenuDesk& desk, const OpenInvoice& invoice, QAction* TFolyoSzamlakForm::*action,
                                 const QString& comment) {
  auto* w = desk.Start<TFolyoSzamlakForm>("miFolyoszamlak");
  EXPECT_NE(w, nullptr);
  if (!w) return {};
  const int before = desk.Balance(invoice.client);
  ShowInvoice(*w, invoice);
  if (::testing::Test::HasFatalFailure()) return {};
  AnswerNextDialog<TJovairoDatumForm>([](TJovairoDatumForm& d) { d.btnOk->click(); });
  AnswerNextDialog<TInvCommentForm>([comment](TInvCommentForm& d) {
    d.meComment->setPlainText(comment);
    d.btnOk->click();
  });
  const qsizetype printed = desk.Queue().jobs.size();
  desk.boxes.Clear();
  (w->*action)->trigger();
  EXPECT_TRUE(desk.boxes.Texts(BoxKind::Error).isEmpty()) << desk.BoxesSoFar().toStdString();
  EXPECT_TRUE(desk.boxes.Texts(BoxKind::Warning).isEmpty()) << desk.BoxesSoFar().toStdString();
  // The whole invoice taken back: the account stands where it stood before the invoice.
  EXPECT_EQ(desk.Balance(invoice.client) - before, invoice.total);
  EXPECT_EQ(desk.run->PrintedSince(printed), QStringList{"NORMALSZAMLA"}) << desk.BoxesSoFar().toStdString();
  return desk.Queue().jobs.size() > printed ? test::PdfText(desk.Queue().jobs.back().sent) : QString();
}

// The paper names the invoice it takes back, carries the typed comment and
// its own heading, not an invoice's plain "SZÁMLA".
void ExpectTakenBack(const QString& paper, const OpenInvoice& invoice, const QString& comment, const QString& heading) {
  const QString number = QStringLiteral("%1/%2").arg(invoice.year).arg(invoice.serial, 6, 10, QChar(u'0'));
  EXPECT_TRUE(paper.contains(number)) << paper.toStdString();
  EXPECT_TRUE(paper.contains(comment)) << paper.toStdString();
  EXPECT_TRUE(paper.toUpper().contains(heading)) << paper.toStdString();
  EXPECT_FALSE(QRegularExpression(QStringLiteral("^\\s*SZÁMLA\\s*$"), QRegularExpression::MultilineOption)
                   .match(paper)
                   .hasMatch())
      << paper.toStdString();
}

TEST_F(MenuAccounts, AStornoPrintsItsHeadingItsInvoiceAndTheTypedComment) {
  MainMenuDesk& desk = *this->desk;
  InvoiceMonthFromTheMenu(desk, QDate::currentDate());
  if (HasFatalFailure()) return;
  const std::vector<OpenInvoice> picked = OpenInvoices(desk, 1);
  ASSERT_EQ(picked.size(), 1u);
  const QString comment = QStringLiteral("Hibás címre kiállítva");
  const QString paper = CancelFromTheAccountPage(desk, picked[0], &TFolyoSzamlakForm::miStorno, comment);
  ExpectTakenBack(paper, picked[0], comment, QStringLiteral("STORNÓ"));
}

}  // namespace
