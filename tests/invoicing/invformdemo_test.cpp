// End to end on the demo database, offscreen: a single invoice for a demo
// partner with a catalogue item written through the invoice window and
// finalised at once from the done dialog, then a correction invoice of it;
// each moves the payer's balance by exactly its total.
#include <gtest/gtest.h>

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTableWidget>

#include "core/ReportTemplateStore.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/CachedInvoice.h"
#include "data/Folyoszamla.h"
#include "invoicing/AutoInvForm.h"
#include "invoicing/InvForm.h"
#include "invoicing/InvoiceSupplementsForm.h"
#include "invoicing/TetelEditForm.h"
#include "tests/invoicing/DemoMonth.h"
#include "tests/invoicing/CupsDemoRun.h"
#include "tests/support/DemoSession.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PdfText.h"
#include "tests/ui/MemoryUserValues.h"
#include "ui/ReportPrinting.h"

using namespace ledvik;

namespace {

void Screenshot(QWidget& w, const char* name) {
  const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(w.grab().save(QDir(dir).filePath(QString::fromLatin1(name))));
  }
}

// The demo database with prints going to a CUPS queue and questions answered Yes, and
// the first demo partner (a person) with a contract.
class InvFormDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    LEDVIK_REQUIRE_TEST_SERVER();
    owned = std::make_unique<test::DemoSession>(QStringLiteral("i1demo"));
    const QString failed = session().Open(QStringLiteral("XY"));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    auto rows = session().conn.Select(TSql("SELECT c.id, l.location_id FROM clients c JOIN locations l ON l.client_id = c.id "
                                         "WHERE c.client_status IN ('new', 'active') AND c.client_type = 'person' "
                                         "ORDER BY c.id LIMIT 1"));
    ASSERT_TRUE(FirstRow(rows));
    client = IntAt(FirstRow(rows), 0);
    location = IntAt(FirstRow(rows), 1);
  }

  test::DemoSession& session() { return *owned; }
  // The single-invoice window whose written invoice the automatic-invoicing
  // window finalises at once and prints, as the done dialog's "view" leads there.
  void OpenWindows() {
    TMySQLHandler& handler = *session().handler;
    autoInv = std::make_unique<TAutoInvForm>(handler);
    autoInv->tsPrint->FPreviewShower = [](const report::PreparedReport&) {};
    autoInv->show();
    invoiceWindow = std::make_unique<TInvForm>(handler);
    invoiceWindow->SetIncomingFlag(0);
    invoiceWindow->FDialogRunner = [](QDialog&) { return int(QDialog::Rejected); };  // the comment kept empty; "view"
    invoiceWindow->FViewCachedInvoice = [this](int cacheId) {
      autoInv->ShowPreviewPage();
      autoInv->LoadPreviewList();
      autoInv->FinalizeCachedInvoiceNow(cacheId, true, false);
    };
    invoiceWindow->resize(1100, 680);
    invoiceWindow->show();
  }
  void TearDown() override {
    invoiceWindow.reset();
    autoInv.reset();
  }
  // "Hasonló számla kiállítása..." of an issued invoice, bound to its
  // contract, issued at once from the window: the new invoice's id (0 when
  // none). Each line the window copied is shown to copied() first.
  int IssueSimilarInvoice(int original, int payer, const std::function<void(const TInvItem&)>& copied) {
    OpenWindows();
    TInvForm& form = *invoiceWindow;
    form.LoadFromInvoice(original);
    EXPECT_NE(form.Client(), nullptr);
    EXPECT_NE(form.ChosenContract(), nullptr);
    for (int i = 0; form.WorkingInvoice() && i < form.WorkingInvoice()->ItemCount(); ++i)
      copied(*form.WorkingInvoice()->GetItem(i));
    boxes.Clear();
    form.btnPrintClick();
    EXPECT_GT(form.LastIssuedId(), 0) << boxes.Texts().join('|').toStdString();
    int issued = 0;
    EXPECT_TRUE(session().conn.SelectInt(
        issued, Sql("SELECT IFNULL(MAX(inv_id), 0) FROM inv_main_header WHERE befiz_azon = %1", {payer})));
    return issued;
  }
  // This month generated and every invoice of it issued, as an operator does
  // it in the automatic-invoicing window.
  void InvoiceThisMonth() {
    TAutoInvForm month(*session().handler);
    month.tsPrint->FCollectionChooser = [this](const QString& suggested, const QString&) {
      return session().dir.filePath(QFileInfo(suggested).fileName());
    };
    test::GenerateMonth(month, QDate::currentDate());
    test::FinaliseMonth(month, boxes.Texts().join('|'));
  }
  std::unique_ptr<test::DemoSession> owned;
  std::unique_ptr<TAutoInvForm> autoInv;
  std::unique_ptr<TInvForm> invoiceWindow;
  std::unique_ptr<test::CupsDemoRun> run;  // made by a test that prints
  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes{std::initializer_list<bool>{}, true};
  int client = 0, location = 0;
};

TEST_F(InvFormDemo, ASingleInvoiceAndItsCorrectionAreIssuedAndBooked) {
  LEDVIK_REQUIRE_TEST_CUPS();
  run = std::make_unique<test::CupsDemoRun>(session());
  TMySQLConnection& conn = session().conn;

  OpenWindows();
  TInvForm& form = *invoiceWindow;

  const auto issue = [&](bool correction) {
    const int before = Folyoszamlak::GetBalance(conn, client);
    const TSql last = Sql("SELECT IFNULL(MAX(inv_id), 0) FROM inv_main_header WHERE befiz_azon = %1", {client});
    int lastId = 0;
    EXPECT_TRUE(conn.SelectInt(lastId, last));
    form.ShowForClient(client);
    EXPECT_NE(form.Client(), nullptr) << boxes.Texts().join('|').toStdString();
    if (!form.Client()) return 0;
    if (correction) {
      form.chkKorrekcio->setChecked(true);
      form.ControlHandlerTimer();
      form.cbKorrekciosSzamla->setCurrentIndex(0);
      form.cbFizMod->setCurrentIndex(0);
    }
    form.chkNoContract->setChecked(true);
    form.chkNoContractClick();
    EXPECT_TRUE(form.AddCatalogueItem(form.FCatalogue ? IntAt(form.FCatalogue->GetRow(0), 0) : 0));
    boxes.Clear();
    form.btnPrintClick();
    EXPECT_GT(form.LastIssuedId(), 0) << boxes.Texts().join('|').toStdString();
    int newId = 0;
    EXPECT_TRUE(conn.SelectInt(newId, last));
    EXPECT_GT(newId, lastId) << boxes.Texts().join('|').toStdString();
    auto total = conn.Select(Sql("SELECT sum FROM inv_main_header WHERE inv_id = %1", {newId}));
    const int sum = FirstRow(total) ? IntAt(FirstRow(total), 0) : 0;
    EXPECT_EQ(Folyoszamlak::GetBalance(conn, client), before - sum);
    return newId;
  };
  const int first = issue(false);
  ASSERT_GT(first, 0);
  EXPECT_EQ(form.lClientLine1->text(), QStringLiteral("nincs ügyfél kiválasztva"));
  const int correction = issue(true);
  ASSERT_GT(correction, first);
  auto marked = conn.Select(Sql("SELECT korrekcios FROM inv_main_header WHERE inv_id = %1", {correction}));
  EXPECT_EQ(IntAt(FirstRow(marked), 0), 1);
}

// This month issued: every contract billed in it is green in its column,
// also those billed on their payer's merged invoice, whose header names one
// contract and whose lines name them all; a supplement of a month already
// billed, issued or waiting in the cache, is refused and stores nothing.
TEST_F(InvFormDemo, TheSupplementGridShowsTheContractsOfMergedInvoicesAsBilled) {
  LEDVIK_REQUIRE_TEST_CUPS();
  run = std::make_unique<test::CupsDemoRun>(session());  // the month is finalised as scripts/run sets the program up
  TMySQLConnection& conn = session().conn;
  TMySQLHandler& handler = *session().handler;
  InvoiceThisMonth();
  const auto count = [&](const char* sql) { return IntAt(FirstRow(conn.Select(TSql(sql))), 0); };
  // Billed on another contract's invoice: named by no invoice header.
  TRowList merged;
  ASSERT_TRUE(conn.SelectRows(&merged, TSql("SELECT location_id FROM locations l WHERE status <> 'resigned' AND NOT EXISTS "
                                            "(SELECT 1 FROM inv_main_header h WHERE h.location_id = l.location_id)")));
  ASSERT_FALSE(merged.empty());

  TfrmInvoiceSupplements grid(handler);
  grid.FDialogRunner = [](QDialog&) { return int(QDialog::Accepted); };
  ASSERT_TRUE(grid.LoadList());
  QStringList white;
  int mergedRow = -1;
  for (size_t r = 0; r < grid.Rows().size(); ++r) {
    const TSupplementRow& row = grid.Rows()[r];
    const bool resigned = count(qPrintable(QStringLiteral("SELECT COUNT(*) FROM locations WHERE location_id = %1 AND "
                                                          "status = 'resigned'")
                                               .arg(row.locationId))) == 1;
    if (!resigned && row.months[0] == 0) white << row.contractNumber;
    if (row.locationId == IntAt(merged.front().get(), 0)) mergedRow = int(r);
  }
  EXPECT_TRUE(white.isEmpty()) << white.join(", ").toStdString();
  ASSERT_GE(mergedRow, 0);

  // The month billed on the merged invoice: refused, whatever the grid shows.
  const int cached = count("SELECT COUNT(*) FROM inv_cache");
  QString error;
  EXPECT_EQ(TSingleInvoices(handler).BuildSupplement(IntAt(merged.front().get(), 0), QDate::currentDate(), error), 0);
  EXPECT_TRUE(error.contains("már számlázva")) << error.toStdString();
  EXPECT_EQ(count("SELECT COUNT(*) FROM inv_cache"), cached);
  // Last month is not billed: supplemented once; again, it waits in the cache and is refused.
  boxes.Clear();
  boxes.Script({true});
  grid.CellDoubleClicked(mergedRow, 11);
  EXPECT_GT(grid.LastSupplementId(), 0) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(count("SELECT COUNT(*) FROM inv_cache"), cached + 1);
  boxes.Clear();
  boxes.Script({true});
  grid.CellDoubleClicked(mergedRow, 11);
  ASSERT_EQ(boxes.Count(BoxKind::Error), 1);
  EXPECT_TRUE(boxes.Texts(BoxKind::Error)[0].contains("már számlázva")) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(count("SELECT COUNT(*) FROM inv_cache"), cached + 1);
}

// A similar invoice of a cheque invoice of this month: the pay-mode fee is
// the billing rules' own line on the new invoice, once, at its price and the
// invoice's rate; the copy adds no zero line and no 0 % row of its own.
TEST_F(InvFormDemo, ASimilarInvoicePrintsThePayModeFeeOnce) {
  LEDVIK_REQUIRE_TEST_CUPS();
  run = std::make_unique<test::CupsDemoRun>(session());
  TMySQLConnection& conn = session().conn;
  InvoiceThisMonth();
  const auto feeInvoices = conn.Select(TSql(
      "SELECT h.inv_id, i.nev, h.befiz_azon FROM inv_main_header h JOIN inv_header_items i ON i.inv_id = h.inv_id "
      "JOIN inv_cache_extra_items e ON e.id = i.tetel_id WHERE e.flag = 11 AND h.paymode = 1 AND h.inv_type = 0 "
      "ORDER BY h.inv_id LIMIT 1"));
  ASSERT_TRUE(FirstRow(feeInvoices)) << "no cheque invoice with a pay-mode fee";
  const int original = IntAt(FirstRow(feeInvoices), 0);
  const QString feeName = TextAt(FirstRow(feeInvoices), 1);
  const int payer = IntAt(FirstRow(feeInvoices), 2);

  const qsizetype printed = run->queue.jobs.size();
  const int issued = IssueSimilarInvoice(original, payer, [&](const TInvItem& copied) {
    EXPECT_NE(copied.FName, feeName);
  });
  ASSERT_GT(issued, original);
  const auto fees = conn.Select(Sql("SELECT COUNT(*), ROUND(MIN(i.brutto)), MIN(i.afakulcs), MIN(i.egysegar) "
                                    "FROM inv_header_items i "
                                    "JOIN inv_cache_extra_items e ON e.id = i.tetel_id WHERE e.flag = 11 AND i.inv_id = %1",
                                    {issued}));
  ASSERT_TRUE(FirstRow(fees));
  EXPECT_EQ(IntAt(FirstRow(fees), 0), 1);
  EXPECT_GT(IntAt(FirstRow(fees), 1), 0);
  EXPECT_GT(IntAt(FirstRow(fees), 2), 0);
  const QString unitPrice = TextAt(FirstRow(fees), 3);  // the price per month, as the monthly invoices print it
  EXPECT_TRUE(unitPrice.endsWith(QStringLiteral(" Ft/hó")) && unitPrice.size() > 6) << unitPrice.toStdString();

  ASSERT_GT(run->queue.jobs.size(), printed) << boxes.Texts().join('|').toStdString();
  const QString text = test::PdfText(run->queue.jobs.back().sent);
  EXPECT_EQ(text.count(feeName), 1) << text.toStdString();
  EXPECT_TRUE(text.contains(unitPrice)) << text.toStdString();
  EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("(^|\\s)0%")))) << text.toStdString();
}

// A similar invoice of a contract's invoice of this month: the contract's
// extra service is the billing rules' own line on the new invoice, once, as
// on the monthly invoice; the copy brings no second line of it. The payer's
// balance moves by the new invoice's total.
TEST_F(InvFormDemo, ASimilarInvoiceBillsTheContractsExtraServiceOnce) {
  LEDVIK_REQUIRE_TEST_CUPS();
  run = std::make_unique<test::CupsDemoRun>(session());
  TMySQLConnection& conn = session().conn;
  InvoiceThisMonth();
  // An invoice of one contract whose lines bill its extra service.
  const auto serviceInvoices = conn.Select(TSql(
      "SELECT h.inv_id, h.befiz_azon, s.tetel_id, s.cnt, e.price, SUM(i.netto) FROM inv_main_header h "
      "JOIN inv_services s ON s.inv_id = h.location_id JOIN inv_cache_extra_items e ON e.id = s.tetel_id "
      "JOIN inv_header_items i ON i.inv_id = h.inv_id AND i.tetel_id = s.tetel_id "
      "WHERE h.inv_type = 0 AND NOT EXISTS (SELECT 1 FROM inv_header_items o WHERE o.inv_id = h.inv_id "
      "AND o.ctrnr <> '' AND o.ctrnr <> (SELECT ctr_nr FROM locations WHERE location_id = h.location_id)) "
      "GROUP BY h.inv_id, s.id ORDER BY h.inv_id LIMIT 1"));
  const TMySQLRow* found = FirstRow(serviceInvoices);
  ASSERT_TRUE(found) << "no invoice of one contract with an extra service";
  const int original = IntAt(found, 0), payer = IntAt(found, 1), service = IntAt(found, 2);
  const double monthly = IntAt(found, 3) * MoneyAt(found, 4);
  ASSERT_NEAR(MoneyAt(found, 5), monthly, 0.005);

  const int before = Folyoszamlak::GetBalance(conn, payer);
  const int issued = IssueSimilarInvoice(original, payer, [&](const TInvItem& copied) {
    EXPECT_NE(copied.FExtraItemId, service);
  });
  ASSERT_GT(issued, original);
  const auto lines = conn.Select(
      Sql("SELECT COUNT(*), SUM(netto) FROM inv_header_items WHERE inv_id = %1 AND tetel_id = %2", {issued, service}));
  ASSERT_TRUE(FirstRow(lines));
  EXPECT_EQ(IntAt(FirstRow(lines), 0), 1);
  EXPECT_NEAR(MoneyAt(FirstRow(lines), 1), monthly, 0.005);
  const auto total = conn.Select(Sql("SELECT sum FROM inv_main_header WHERE inv_id = %1", {issued}));
  EXPECT_EQ(Folyoszamlak::GetBalance(conn, payer), before - IntAt(FirstRow(total), 0));
}

// The pictures of docs/screenshots (scripts/screenshot --tests): the window
// bound to a contract and free of any, the item dialog and the supplements.
TEST_F(InvFormDemo, DISABLED_ScreenshotInvoiceWindows) {
  TMySQLHandler& handler = *session().handler;
  SetSharedSettings(session().settings.get());
  SetSharedHandler(&handler);
  TInvForm form(handler);
  form.resize(1100, 680);
  form.show();
  form.ShowForClient(client);
  for (int i = 0; i < form.cbContract->count(); ++i) {
    form.cbContract->setCurrentIndex(i);
    if (form.ChosenContract() && form.ChosenContract()->LocationId == location) break;
  }
  ASSERT_TRUE(form.FCatalogue && form.FCatalogue->RowCount() > 1);
  ASSERT_TRUE(form.AddCatalogueItem(IntAt(form.FCatalogue->GetRow(0), 0)));
  ASSERT_TRUE(form.AddCatalogueItem(IntAt(form.FCatalogue->GetRow(1), 0)));
  form.ControlHandlerTimer();
  Screenshot(form, "invoice-window-contract.png");
  TTetelEditForm item;
  item.LoadItem(*form.WorkingInvoice()->GetItem(0), 0);
  item.resize(580, 340);
  item.show();
  Screenshot(item, "invoice-item-dialog.png");
  form.chkNoContract->setChecked(true);
  form.chkNoContractClick();
  Screenshot(form, "invoice-window-contract-free.png");
  // This month billed and issued, so that its column shows the covered contracts.
  InvoiceThisMonth();
  TfrmInvoiceSupplements grid(handler);
  grid.resize(1020, 560);
  grid.show();
  EXPECT_GT(grid.vsList->rowCount(), 0);
  Screenshot(grid, "invoice-supplements.png");
  SetSharedHandler(nullptr);
  SetSharedSettings(nullptr);
}

}  // namespace
