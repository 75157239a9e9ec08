// End to end on the demo database, offscreen: a single invoice for a demo
// partner with a catalogue item written through the invoice window and
// finalised at once from the done dialog, then a correction invoice of it;
// each moves the payer's balance by exactly its total.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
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
  std::unique_ptr<test::DemoSession> owned;
  std::unique_ptr<test::CupsDemoRun> run;  // made by a test that prints
  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes{std::initializer_list<bool>{}, true};
  int client = 0, location = 0;
};

TEST_F(InvFormDemo, ASingleInvoiceAndItsCorrectionAreIssuedAndBooked) {
  LEDVIK_REQUIRE_TEST_CUPS();
  run = std::make_unique<test::CupsDemoRun>(session());
  TMySQLConnection& conn = session().conn;
  TMySQLHandler& handler = *session().handler;

  TAutoInvForm autoInv(handler);
  autoInv.tsPrint->FPreviewShower = [](const report::PreparedReport&) {};
  autoInv.show();
  TInvForm form(handler);
  form.SetIncomingFlag(0);
  form.FDialogRunner = [](QDialog&) { return int(QDialog::Rejected); };  // the comment kept empty; "view"
  form.FViewCachedInvoice = [&](int cacheId) {
    autoInv.ShowPreviewPage();
    autoInv.LoadPreviewList();
    autoInv.FinalizeCachedInvoiceNow(cacheId, true, false);
  };
  form.resize(1100, 680);
  form.show();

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
  {
    TAutoInvForm autoInv(handler);
    autoInv.tsPrint->FCollectionChooser = [this](const QString& suggested, const QString&) {
      return session().dir.filePath(QFileInfo(suggested).fileName());
    };
    test::GenerateMonth(autoInv, QDate::currentDate());
    test::FinaliseMonth(autoInv, boxes.Texts().join('|'));
  }
  TfrmInvoiceSupplements grid(handler);
  grid.resize(1020, 560);
  grid.show();
  EXPECT_GT(grid.vsList->rowCount(), 0);
  Screenshot(grid, "invoice-supplements.png");
  SetSharedHandler(nullptr);
  SetSharedSettings(nullptr);
}

}  // namespace
