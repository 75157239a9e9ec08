// Every window an operator opens from the main window's menus, at its
// opening size inside the main window (1280 x 800 screen, the program's
// maximised start) on the demo database as a new user finds it after
// scripts/run, each kept as "opening-<window>.png"; a dialog that an entry
// shows modally is kept on its own and closed. The maker's support tools are
// left out: the operator is refused them. Pictures only: run by
// scripts/screenshot --tests docs/screenshots app_menuwindows under Xvfb.
#include <gtest/gtest.h>

#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "tests/app/MainMenuDesk.h"
#include "ui/ProgramIcon.h"

using namespace ledvik;

namespace {

TEST(MenuWindows, DISABLED_ScreenshotEveryWindowAtItsOpeningSize) {
  const QString shots = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  if (shots.isEmpty()) GTEST_SKIP() << "no LEDVIK_SCREENSHOT_DIR";
  LEDVIK_REQUIRE_TEST_CUPS();
  LEDVIK_REQUIRE_TEST_SERVER();
  InstallProgramIcon();
  test::MainMenuDesk desk(QStringLiteral("shots"));
  const QString failed = desk.Open();
  ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  TMainForm& main = *desk.main;
  main.FNoRules = true;  // the restore points' entry too
  main.ApplyMenuRights();
  QTest::qWait(300);
  main.setGeometry(main.screen()->availableGeometry());
  QTest::qWait(300);
  const struct {
    const char* entry;
    const char* name;
  } windows[] = {{"miBeallitasok", "settings"},
                 {"miPartnerek", "partners"},
                 {"miTelepulesek", "cities"},
                 {"miCsomagok", "service-packages"},
                 {"miTermekek", "products"},
                 {"miGeneralas", "autoinv"},
                 {"miNyomda", "printing-house"},
                 {"miFolyoszamlak", "accounts"},
                 {"miKintlevosegek", "receivables"},
                 {"miCsoportosKiegyenlites", "group-settlement"},
                 {"miEgyediSzamla", "single-invoice"},
                 {"miKimaradtSzamlak", "supplements"},
                 {"miBejovoFelrogzites", "incoming-invoice"},
                 {"miBejovoLista", "incoming-list"},
                 {"miNevjegy", "about"},
                 {"miJogiNyilatkozat", "legal-statement"},
                 {"miVisszaallitasiPontok", "restore-points"},
                 {"miAfaValtas", "vat-change"},
                 {"miErtesitesek", "notifications"},
                 {"miPenztariBefizetesek", "cash-desk-report"},
                 {"miCsopBesz", "direct-debit-batches"},
                 {"miAfaKigyujtes", "vat-report"},
                 {"miAtvezetesek", "transfers"},
                 {"miFolyoszamlaHibak", "balance-cross-check"},
                 {"miExportok", "exports"},
                 {"miSzerviz", "service"},
                 {"miHibalista", "error-reports"}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.entry);
    const QString file = QDir(shots).filePath(QStringLiteral("opening-%1.png").arg(QLatin1String(w.name)));
    // A modal dialog is kept when its first load has run, then closed.
    bool dialog = false;
    QTimer::singleShot(1500, &main, [&dialog, file] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        dialog = true;
        modal->grab().save(file);
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        else modal->close();
      }
    });
    EXPECT_TRUE(desk.Choose(w.entry));
    if (!dialog) {
      QTest::qWait(1600);  // its first load
      main.grab().save(file);
    }
    main.mdiArea->closeAllSubWindows();
    QTest::qWait(100);
    EXPECT_TRUE(desk.boxes.Texts(BoxKind::Error).isEmpty()) << desk.BoxesSoFar().toStdString();
    desk.boxes.Clear();
  }
}

}  // namespace
