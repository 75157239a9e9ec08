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
//  - after a month, "Folyószámla hibák" finds no account that differs;
//  - an invoice cancelled (storno) and another credited from the account
//    page, each printed: the paper names the invoice it takes back and
//    carries the comment typed for it (the storno its own heading too);
//  - a similar invoice of a cheque invoice issued from "Számlák /
//    Kintlévőségek" and printed: the same total, the cheque fee at its rate,
//    no zero line and no 0 % row.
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

#include "accounts/AFAKigyujtesForm.h"
#include "accounts/AccountInvoiceActions.h"
#include "accounts/AccountPayments.h"
#include "accounts/AtvezetesFelvetelForm.h"
#include "accounts/AtvezetesekForm.h"
#include "accounts/DebugEgyenlegForm.h"
#include "accounts/FolyoSzamlakForm.h"
#include "accounts/FrmBefiz.h"
#include "accounts/FrmExport.h"
#include "accounts/KintlevosegekForm.h"
#include "core/Codec.h"
#include "data/Invoice.h"
#include "data/accounts/AccountingExportFile.h"
#include "data/invoices/Finalisation.h"
#include "data/invoices/IssuedInvoices.h"
#include "invoicing/EgyediSzamlaOKForm.h"
#include "ui/CommentForm.h"
#include "invoicing/InvForm.h"
#include "invoicing/JovairoDatumForm.h"
#include "tests/app/MainMenuDesk.h"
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

struct VatRow {
  double net = 0, vat = 0, gross = 0;
  int invoices = 0;
};

using MenuAccounts = test::MainMenuTest;

TEST_F(MenuAccounts, LastMonthsVatReportAndExportAgreeWithItsInvoices) {
  MainMenuDesk& desk = this->desk();
  desk.InvoiceMonth(QDate::currentDate().addMonths(-1));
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
    ASSERT_TRUE(desk.Handler().IssuedInvoices().LoadInvoice(invoice, IntAt(r.get(), 0)));
    ASSERT_TRUE(desk.Handler().IssuedInvoices().LoadInvoiceItems(invoice));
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
    if ((picked.empty() || picked.back().client != v.client) && desk.Handler().Finalisation().CheckTaxNumber(v.client))
      picked.push_back(v);
  }
  return picked;
}

// The account page of the client at that invoice.
void ShowInvoice(TFolyoSzamlakForm& w, const OpenInvoice& v) {
  w.OpenClient(v.client);
  ASSERT_EQ(w.PageControl1->currentWidget(), w.tsData);
  w.AccountPage->SelectInvoice(v.serial, 0, QDate(v.year, 1, 1));
  w.AccountPage->InvoiceDrawTimer();
  ASSERT_NE(w.AccountPage->SelectedInvoice(), nullptr);
  ASSERT_EQ(w.AccountPage->SelectedInvoice()->FSerial, v.serial);
}

TEST_F(MenuAccounts, ACashPaymentOnTheWrongAccountIsMovedToTheRightOne) {
  MainMenuDesk& desk = this->desk();
  desk.InvoiceMonth(QDate::currentDate());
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
  const QAbstractItemModel* payments = w->AccountPage->vstBefizetes->model();
  for (int i = 0; i < payments->rowCount(); ++i)
    if (payments->index(i, 0).data(Qt::UserRole).toInt() == payment)
      w->AccountPage->vstBefizetes->setCurrentIndex(payments->index(i, 0));
  ASSERT_EQ(w->AccountPage->SelectedPaymentId(), payment);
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
  w->AccountPage->btnBefizAtvezetes->click();
  auto* transfers = desk.Opened<TAtvezetesekForm>("miAtvezetesek");
  ASSERT_NE(transfers, nullptr);
  ASSERT_EQ(transfers->RowCount(), 1);
  transfers->FocusRow(0);
  const auto payload = transfers->vstListStartDrag();
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->FAmount, amount);
  ASSERT_NO_FATAL_FAILURE(ShowInvoice(*w, right));
  desk.boxes.Clear();
  ASSERT_TRUE(w->FInvoiceActions->tvInvoicesDragDrop(payload.get(), w->AccountPage->tvInvoices->currentIndex()))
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
QString CancelFromTheAccountPage(MainMenuDesk& desk, const OpenInvoice& invoice, QAction* TFolyoSzamlakPage::*action,
                                 const QString& comment) {
  auto* w = desk.Start<TFolyoSzamlakForm>("miFolyoszamlak");
  EXPECT_NE(w, nullptr);
  if (!w) return {};
  const int before = desk.Balance(invoice.client);
  ShowInvoice(*w, invoice);
  if (::testing::Test::HasFatalFailure()) return {};
  AnswerNextDialog<TJovairoDatumForm>([](TJovairoDatumForm& d) { d.btnOk->click(); });
  AnswerNextDialog<TCommentForm>([comment](TCommentForm& d) {
    d.meComment->setPlainText(comment);
    d.btnOk->click();
  });
  const qsizetype printed = desk.Queue().jobs.size();
  desk.boxes.Clear();
  (w->AccountPage->*action)->trigger();
  EXPECT_TRUE(desk.boxes.Texts(BoxKind::Error).isEmpty()) << desk.BoxesSoFar().toStdString();
  EXPECT_TRUE(desk.boxes.Texts(BoxKind::Warning).isEmpty()) << desk.BoxesSoFar().toStdString();
  // The whole invoice taken back: the account stands where it stood before the invoice.
  EXPECT_EQ(desk.Balance(invoice.client) - before, invoice.total);
  EXPECT_EQ(desk.run->PrintedSince(printed), QStringList{"NORMALSZAMLA"}) << desk.BoxesSoFar().toStdString();
  return desk.Queue().jobs.size() > printed ? test::PdfText(desk.Queue().jobs.back().sent) : QString();
}

TEST_F(MenuAccounts, AfterAMonthTheBalanceCrossCheckFindsNoAccountThatDiffers) {
  MainMenuDesk& desk = this->desk();
  desk.InvoiceMonth(QDate::currentDate());
  if (HasFatalFailure()) return;
  // "Folyószámla hibák": every account's balance is what its statement says,
  // an opening balance brought from before (Tóth Gábor's 2 490 Ft) included.
  auto* check = desk.Start<TDebugEgyenlegForm>("miFolyoszamlaHibak");
  ASSERT_NE(check, nullptr);
  desk.boxes.Clear();
  check->btnRefresh->click();
  QStringList differing;
  for (int i = 0; i < check->lvDiffs->model()->rowCount(); ++i)
    differing << check->lvDiffs->model()->index(i, 0).data().toString();
  EXPECT_TRUE(differing.isEmpty()) << differing.join(u'|').toStdString();
  EXPECT_EQ(check->lInfo->text(), "0 db találat");
  EXPECT_TRUE(desk.boxes.Texts(BoxKind::Error).isEmpty()) << desk.BoxesSoFar().toStdString();
}

TEST_F(MenuAccounts, AStornoAndACreditNotePrintTheInvoiceTheyTakeBackAndTheTypedComment) {
  MainMenuDesk& desk = this->desk();
  desk.InvoiceMonth(QDate::currentDate());
  if (HasFatalFailure()) return;
  const std::vector<OpenInvoice> picked = OpenInvoices(desk, 2);
  ASSERT_EQ(picked.size(), 2u);
  // The storno has a heading of its own; a credit note's may be an invoice's.
  const struct {
    OpenInvoice invoice;
    QAction* TFolyoSzamlakPage::*action;
    QString comment;
    QString heading;
  } cases[] = {
      {picked[0], &TFolyoSzamlakPage::miStorno, QStringLiteral("Hibás címre kiállítva"), QStringLiteral("STORNÓ")},
      {picked[1], &TFolyoSzamlakPage::miJovairo, QStringLiteral("Kedvezmény utólag"), QString()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment.toStdString());
    const QString paper = CancelFromTheAccountPage(desk, c.invoice, c.action, c.comment);
    const QString number = QStringLiteral("%1/%2").arg(c.invoice.year).arg(c.invoice.serial, 6, 10, QChar(u'0'));
    EXPECT_TRUE(paper.contains(number)) << paper.toStdString();
    EXPECT_TRUE(paper.contains(c.comment)) << paper.toStdString();
    if (c.heading.isEmpty()) continue;
    EXPECT_TRUE(paper.toUpper().contains(c.heading)) << paper.toStdString();
    EXPECT_FALSE(QRegularExpression(QStringLiteral("^\\s*SZÁMLA\\s*$"), QRegularExpression::MultilineOption)
                     .match(paper)
                     .hasMatch())
        << paper.toStdString();
  }
}

// Tóth Gábor pays by cheque: his invoice carries the cheque fee of 300 Ft
// (net, at the internet rate of 5 %). The similar invoice issued from the
// receivables list carries the same lines, no line of 0 Ft, and in its VAT
// summary only the rates its lines have.
TEST_F(MenuAccounts, ASimilarInvoiceFromTheReceivablesCarriesTheSameFeeAndVatRows) {
  MainMenuDesk& desk = this->desk();
  desk.InvoiceMonth(QDate::currentDate());
  if (HasFatalFailure()) return;
  const int client = 3;
  const auto original = desk.Conn().Select(Sql("SELECT inv_id, sum FROM inv_main_header WHERE befiz_azon = %1 AND "
                                               "inv_type = 0 ORDER BY inv_id LIMIT 1",
                                               {client}));
  ASSERT_NE(FirstRow(original), nullptr);
  const int invoice = IntAt(FirstRow(original), 0), total = IntAt(FirstRow(original), 1);
  auto* w = desk.Start<TKintlevosegekForm>("miKintlevosegek");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(desk.WaitFor([w] { return !w->FRows.empty(); }));
  QAbstractItemModel* shown = w->vsList->model();
  for (int i = 0; i < shown->rowCount(); ++i)
    if (IntAt(w->RowOfNode(shown->index(i, 0)), 0) == invoice) w->vsList->setCurrentIndex(shown->index(i, 0));
  const int before = desk.Balance(client);
  const qsizetype printed = desk.Queue().jobs.size();
  const int issuedBefore = desk.Int(Sql("SELECT COUNT(*) FROM inv_main_header WHERE befiz_azon = %1", {client}));
  AnswerNextDialog<TEgyediSzamlaOKForm>([](TEgyediSzamlaOKForm& d) { d.btnView->click(); });
  desk.ClosePreviewWhenShown();
  desk.boxes.Clear();
  w->miCreateInvCopy->trigger();
  auto* copy = desk.Opened<TInvForm>("miEgyediSzamla");
  ASSERT_NE(copy, nullptr) << desk.BoxesSoFar().toStdString();
  copy->btnPrint->click();
  ASSERT_TRUE(desk.WaitFor([&] {
    return desk.Int(Sql("SELECT COUNT(*) FROM inv_main_header WHERE befiz_azon = %1", {client})) > issuedBefore;
  })) << desk.BoxesSoFar().toStdString();
  EXPECT_TRUE(desk.boxes.Texts(BoxKind::Error).isEmpty()) << desk.BoxesSoFar().toStdString();
  const int similar = desk.Int(Sql("SELECT MAX(inv_id) FROM inv_main_header WHERE befiz_azon = %1", {client}));
  EXPECT_EQ(desk.Int(Sql("SELECT sum FROM inv_main_header WHERE inv_id = %1", {similar})), total);
  EXPECT_EQ(desk.Balance(client), before - total);
  ASSERT_EQ(desk.run->PrintedSince(printed).size(), 1) << desk.BoxesSoFar().toStdString();
  const QString paper = test::PdfText(desk.Queue().jobs.back().sent);
  EXPECT_FALSE(paper.contains(QRegularExpression(QStringLiteral("(^|\\s)0%")))) << paper.toStdString();
  EXPECT_FALSE(paper.contains(QRegularExpression(QStringLiteral("\\s0,00\\s+0%")))) << paper.toStdString();
  EXPECT_TRUE(paper.contains(QRegularExpression(QStringLiteral("300,00\\s+5%")))) << paper.toStdString();
}

}  // namespace
