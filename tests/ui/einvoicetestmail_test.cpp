// The main window's "Távszámla küldés teszt": shown only in debug mode, it
// queues the sample notice to the maker's test address and says so, or says
// that it could not.
#include <gtest/gtest.h>

#include <QAction>

#include "core/InstallConfig.h"
#include "core/SystemSettings.h"
#include "data/MySQLHandler.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/ui/MemoryUserValues.h"
#include "ui/MainForm.h"

namespace ledvik {
namespace {

class EInvoiceTestMailTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it is checked
    // here before db is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The suite shares one database: rows left in the outbox would mix with the one the test
    // reads, and a trigger left behind would block the insert.
    db->Exec("DELETE FROM email_outbox");
    db->Exec("DROP TRIGGER IF EXISTS no_outbox");
    InstallConfig config;
    config.SetValue("maker", "test_address", "teszt@gyarto.example");
    // The current configuration is program-wide, which is why TearDown puts an empty one back.
    InstallConfig::SetCurrent(config);
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->Load();
    main.FHandler = std::make_unique<TMySQLHandler>(&conn, settings.get());
  }
  void TearDown() override { InstallConfig::SetCurrent(InstallConfig()); }

  test::MessageBoxRecorder boxes;
  test::MemoryUserValues values;
  // Declared before main, so it is destroyed after it: the handler that main owns is given a
  // pointer to these settings.
  std::unique_ptr<TSystemSettings> settings;
  TMainForm main;
};

TEST_F(EInvoiceTestMailTest, QueuesTheSampleNoticeAndSaysWhereTo) {
  main.ApplyMenuRights();
  EXPECT_FALSE(main.Entry("miTavszamlaTeszt")->isVisible());
  main.FDebugMode = true;
  main.ApplyMenuRights();
  ASSERT_TRUE(main.Entry("miTavszamlaTeszt")->isVisible());
  main.Entry("miTavszamlaTeszt")->trigger();
  EXPECT_EQ(boxes.Texts(), QStringList{"Távszámla teszt elküldve az teszt@gyarto.example címre!"});
  EXPECT_EQ(db->Scalar("SELECT CONCAT_WS('|', email_to, type, status) FROM email_outbox"),
            "teszt@gyarto.example|einvoice|send");

  boxes.Clear();
  // The trigger makes each insert into the outbox fail, so the same menu entry must now report
  // that nothing was queued, in an error box.
  db->Exec("CREATE TRIGGER no_outbox BEFORE INSERT ON email_outbox FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'");
  main.Entry("miTavszamlaTeszt")->trigger();
  EXPECT_EQ(boxes.Texts(), QStringList{"A távszámla teszt levél nem került a kimenő levelek közé!"});
  EXPECT_EQ(boxes.Count(BoxKind::Error), 1);
}

}  // namespace
}  // namespace ledvik
