// The main window: menu entries by right letters and modes, one window per
// entry, the toolbar's dispatch, the placement and shut-down, the watchdog,
// and the invoice-number search.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "core/Constants.h"
#include "core/InstallConfig.h"
#include "data/MySQLHandler.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "ui/FormPlacement.h"
#include "ui/MainForm.h"
#include "ui/NewsForm.h"
#include "ui/StartUp.h"
#include "tests/ui/MemoryUserValues.h"
#include "tests/support/AgentStandIn.h"
#include "tests/support/HostileTexts.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

namespace ledvik {
namespace {

// The menu table, registrations, shared settings and install configuration outlive a single test,
// so SetUp fills them and TearDown puts them back. The recorder and the in-memory user values keep
// boxes and placements inside the test.
class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An earlier test may have shut a window down and left the request to end the program
    // standing, so it is cleared before and after every test.
    ResetProgramEnd();
    // Only a pointer to the fixture's own member is handed over. TearDown must take it back with
    // nullptr before the fixture is destroyed.
    SetSharedSettings(&settings);
    InstallConfig config;
    // This is the name that the support-user row of the mode test logs in with. "anna", the
    // default of LogIn, is an ordinary operator.
    config.SetValue("maker", "support_user", "tamogatas");
    InstallConfig::SetCurrent(config);
    // Every entry gets a window, so only the rights decide.
    for (const TMenuGroup& g : MainMenuTable())
      for (const TMenuEntry& e : g.entries)
        TMainForm::RegisterWindow(QString::fromLatin1(e.name), [this, n = QString::fromLatin1(e.name)](TMainForm&, bool editable) {
          ++made[n];
          editableFlags[n] = editable;
          auto* w = new QWidget;
          w->setObjectName(n + "Form");
          return w;
        });
  }
  void TearDown() override {
    // The registered factories write into this fixture's hashes, so they may not survive it.
    TMainForm::ClearRegistrations();
    SetSharedSettings(nullptr);
    InstallConfig::SetCurrent(InstallConfig());
    ResetProgramEnd();
  }
  // Only the session values change here. An existing window keeps its old menu state until
  // ApplyMenuRights runs again. The case of a letter matters: "x" and "X" are different rights.
  void LogIn(const QString& rights, const QString& user = "anna") {
    settings.SetSessionValue("userrights", rights, true);
    settings.SetSessionValue("UserName", user, true);
  }
  bool Enabled(TMainForm& m, const char* name) { return m.Entry(name)->isEnabled(); }

  TSystemSettings settings;
  test::MessageBoxRecorder boxes;
  test::MemoryUserValues values;
  // Tests read this with value() where the entry may be missing, which gives 0 without adding a
  // key.
  QHash<QString, int> made;
  QHash<QString, bool> editableFlags;
};

TEST_F(MainFormTest, EntriesFollowTheRightLetters) {
  struct Case {
    const char* rights;
    const char* entry;
    bool enabled;
    bool shown;  // a hidden entry is disabled too
  };
  // Some entries stay visible but disabled, others disappear. With "x" miBeallitasok is shown
  // greyed, while miPartnerek is hidden until an "e" is present. The letters work separately: "xh"
  // opens miCsomagok, "xe" does not. A capital also covers the small letter's entry, as "xE" does
  // for miTelepulesek.
  const Case cases[] = {
      {"x", "miBeallitasok", false, true},  {"X", "miBeallitasok", true, true},
      {"x", "miGeneralas", false, true},    {"X", "miGeneralas", true, true},
      {"X", "CACHEtrlse1", true, true},     {"x", "miNyomda", true, true},
      {"x", "CACHEtrlse1", false, true},
      {"x", "miPartnerek", false, false},   {"xe", "miPartnerek", true, true},
      {"xE", "miTelepulesek", true, true},  {"xh", "miCsomagok", true, true},
      {"xe", "miCsomagok", false, false},   {"x", "miSugo", true, true},
      {"x", "miBejovoLista", false, false},  {"xC", "miBejovoLista", true, true},
      {"xc", "miBejovoFelrogzites", false, false},
      {"x", "miSzerviz", false, true},      {"X", "miSzerviz", true, true},
      {"X", "miVisszaallitasiPontok", false, false}, {"X", "miStornoKorrekciok", false, false},
      {"X", "miSzamlakTorlese", false, false},       {"X", "miCsoportosStorno", true, true},
  };
  for (const Case& c : cases) {
    LogIn(c.rights);
    // A new window per case keeps the menu state of the previous rights from leaking into this
    // one.
    TMainForm m;
    m.ApplyMenuRights();
    EXPECT_EQ(Enabled(m, c.entry), c.enabled) << c.rights << " " << c.entry;
    // An action's visibility is its own property, so it can be checked although the window is
    // never shown.
    EXPECT_EQ(m.Entry(c.entry)->isVisible(), c.shown) << c.rights << " " << c.entry;
  }
}

TEST_F(MainFormTest, MenusOfTheModesTheIncomingRightAndTheSupportUser) {
  struct Case {
    const char* rights;
    const char* user;
    bool noRules, debug, test, unitTest;
    QStringList shown;   // entries shown
    QStringList hidden;  // entries hidden
    bool incomingMenu, maintenanceMenu;
  };
  // The first row is the plain operator, and each later row switches on a mode or user.
  // miSzamlakTorlese is hidden in the first row but appears both for the support user with
  // FNoRules and in debug mode. The incoming menu needs the capital "C": the row with "Xc" does
  // not get it.
  const Case cases[] = {
      {"X", "anna", false, false, false, false, {}, {"miVisszaallitasiPontok", "miSzamlakTorlese", "miKiadasiTeszt"}, false, false},
      {"XC", "tamogatas", true, false, false, false, {"miVisszaallitasiPontok", "miSzamlakTorlese"}, {"miStornoKorrekciok"}, true, true},
      {"Xc", "anna", false, true, false, false, {"miStornoKorrekciok", "miTavszamlaTeszt", "miSzamlakTorlese"}, {"miVisszaallitasiPontok"}, false, false},
      {"X", "anna", false, false, true, true, {"miKiadasiTeszt", "miUnitTeszt"}, {"miTavszamlaTeszt"}, false, false},
  };
  for (const Case& c : cases) {
    LogIn(c.rights, c.user);
    TMainForm m;
    // The mode flags are set on the finished window but before ApplyMenuRights, the call that
    // turns them into entry states.
    m.FNoRules = c.noRules;
    m.FDebugMode = c.debug;
    m.FTestMode = c.test;
    m.FUnitTestMode = c.unitTest;
    m.ApplyMenuRights();
    for (const QString& e : c.shown) EXPECT_TRUE(m.Entry(e)->isVisible()) << c.rights << " " << e.toStdString();
    for (const QString& e : c.hidden) EXPECT_FALSE(m.Entry(e)->isVisible()) << c.rights << " " << e.toStdString();
    // The two top menus are withheld differently: the incoming one is checked for being hidden,
    // the maintenance one for being disabled.
    EXPECT_EQ(m.TopMenu("mmBejovo")->menuAction()->isVisible(), c.incomingMenu) << c.rights;
    EXPECT_EQ(m.TopMenu("mmKarbantartas")->menuAction()->isEnabled(), c.maintenanceMenu) << c.user;
  }
}

TEST_F(MainFormTest, AnEntryWithoutItsWindowStaysDisabled) {
  // This undoes the registrations of SetUp. With all the letters in "XEHC" granted, a missing
  // window is the only reason left for an entry to be disabled.
  TMainForm::ClearRegistrations();
  LogIn("XEHC");
  TMainForm m;
  m.ApplyMenuRights();
  EXPECT_FALSE(Enabled(m, "miPartnerek"));
  EXPECT_FALSE(Enabled(m, "miGeneralas"));
  // These entries have no registration at this point and are still enabled, so they may not depend
  // on one.
  for (const char* e : {"miSugo", "miNevjegy", "miKilepes", "miSzamlaszamKereses", "miAblakokIgazitasa", "CACHEtrlse1"})
    EXPECT_TRUE(Enabled(m, e)) << e;
  EXPECT_FALSE(m.findChild<QToolButton*>("btnGeneralas")->isEnabled());
  // The error report comes with a later window: in the menu bar, disabled.
  ASSERT_NE(m.Entry("miHibabejelentes"), nullptr);
  EXPECT_EQ(m.Entry("miHibabejelentes")->text(), "Hibabejelentés...");
  EXPECT_TRUE(m.Entry("miHibabejelentes")->isVisible());
  EXPECT_FALSE(Enabled(m, "miHibabejelentes"));
}

// While Nodrel owns the cities (isp_name_id not 0) the entry refuses, with or
// without the cities window behind it; otherwise it opens that window.
TEST_F(MainFormTest, CitiesRefusedWhileNodrelOwnsThem) {
  struct Case {
    const char* ispNameId;
    bool registered;
    bool enabled;
    bool refused;
    int windows;
  };
  // The last row has no window behind the entry but is still enabled, because the refusal needs
  // none. The third row is disabled and gives neither a box nor a window. The unregistered rows
  // must come last, since clearing the registrations is not undone within the loop.
  const Case cases[] = {{"3", true, true, true, 0}, {"0", true, true, false, 1}, {"0", false, false, false, 0},
                        {"3", false, true, true, 0}};
  for (const Case& c : cases) {
    if (!c.registered) TMainForm::ClearRegistrations();
    // The setting is stored before the window is built and the rights applied, so the entry state
    // is worked out from this case's value.
    settings.RegisterNewValue("isp_name_id", c.ispNameId, true);
    LogIn("xE");
    made.clear();
    boxes.Clear();
    TMainForm m;
    m.ApplyMenuRights();
    EXPECT_EQ(Enabled(m, "miTelepulesek"), c.enabled) << c.ispNameId << c.registered;
    // Triggering the action directly exercises what stands behind the entry, including its
    // refusal.
    m.Entry("miTelepulesek")->trigger();
    EXPECT_EQ(boxes.Texts(BoxKind::Error),
              c.refused ? QStringList{"A település módosítása csak NodREL -ból lehetséges!"} : QStringList())
        << c.ispNameId << c.registered;
    EXPECT_EQ(made.value("miTelepulesek"), c.windows) << c.ispNameId << c.registered;
  }
}

TEST_F(MainFormTest, ActivationHandlesWaitingMessagesFirst) {
  LogIn("x");
  TMainForm m;
  m.show();
  m.activateWindow();
  int ran = 0;
  QMetaObject::invokeMethod(&m, [&] { ++ran; }, Qt::QueuedConnection);
  // The signal is emitted by hand, so the test does not depend on a window system really switching
  // applications.
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_EQ(ran, 0);  // only activation runs it
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(m.isVisible());
  // A message handled during the activation that activates again is not a loop.
  QMetaObject::invokeMethod(&m, [&] { ++ran; emit qApp->applicationStateChanged(Qt::ApplicationActive); },
                            Qt::QueuedConnection);
  // Called directly, this handles the queued lambda just as the signal did. The lambda then
  // activates again from inside, and the count must go from 1 to exactly 2 with the call
  // returning.
  m.AppActivate();
  EXPECT_EQ(ran, 2);
}

// The first start has no placement: maximised. The search bar keeps its box
// and "Keres!" whole whatever the font.
TEST_F(MainFormTest, FirstStartMaximisedWithTheSearchBarWhole) {
  LogIn("x");
  // A small and a large font both have to fit, so the bar's height cannot be a fixed number that
  // suits only one of them.
  for (int points : {8, 20}) {
    TMainForm m;
    QFont font = m.font();
    font.setPointSize(points);
    m.setFont(font);
    m.show();
    // The layout reacts to the font and to the new size through events, so the geometry is
    // meaningful only after they have been processed.
    QApplication::processEvents();
    EXPECT_TRUE(m.isMaximized()) << points;
    // The casts give both elements the same type, which the braced list needs.
    for (QWidget* w : {static_cast<QWidget*>(m.edSzamlaszam), static_cast<QWidget*>(m.btnSzamlszamSearch)}) {
      // geometry() is relative to the parent widget, so it is compared with the panel's own
      // rectangle and not with its place in the window.
      EXPECT_TRUE(m.pSearch->rect().contains(w->geometry())) << points << " " << w->objectName().toStdString();
      EXPECT_GE(w->height(), w->sizeHint().height()) << points << " " << w->objectName().toStdString();
    }
  }
  // The stored text is x, y, width and height. It has to be in place before the next window is
  // built and shown, and its mere presence means the window no longer starts maximised.
  values.values["MainForm_FormDescriptor"] = "10,20,1000,600";
  TMainForm m;
  m.show();
  EXPECT_FALSE(m.isMaximized());
  EXPECT_EQ(m.size(), QSize(1000, 600));
}

TEST_F(MainFormTest, ARegistrationNeedsAMenuEntry) {
  // The entries registered by SetUp would make the HasEntryAction checks below pass by themselves.
  TMainForm::ClearRegistrations();
  const auto factory = [](TMainForm&, bool) { return new QWidget; };
  const auto command = [](TMainForm&) {};
  // The doubled last letter makes this a name missing from the menu table. The registration must
  // report that and leave nothing behind, which HasEntryAction confirms below.
  EXPECT_FALSE(TMainForm::RegisterWindow("miPartnerekk", factory));
  EXPECT_FALSE(TMainForm::RegisterCommand("", command));
  EXPECT_FALSE(TMainForm::RegisterCommand("mmSzamlazo", command));  // a menu, not an entry
  EXPECT_TRUE(TMainForm::RegisterWindow("miPartnerek", factory));
  EXPECT_TRUE(TMainForm::RegisterCommand("miGeneralas", command));
  LogIn("XE");
  TMainForm m;
  EXPECT_FALSE(m.HasEntryAction("miPartnerekk"));
  EXPECT_TRUE(m.HasEntryAction("miPartnerek"));
  EXPECT_TRUE(m.HasEntryAction("miGeneralas"));
}

// Started for testing, the copy opens its test windows once by itself.
TEST_F(MainFormTest, TestModesOpenTheirTestWindowsAtStart) {
  struct Case {
    bool test, unitTest;
    QStringList opened;
  };
  const Case cases[] = {{false, false, {}},
                        {true, false, {"miKiadasiTeszt"}},
                        {false, true, {"miUnitTeszt"}},
                        {true, true, {"miKiadasiTeszt", "miUnitTeszt"}}};
  for (const Case& c : cases) {
    // The commands registered in the previous round refer to that round's list, which no longer
    // exists, so they are removed before anything can run them.
    TMainForm::ClearRegistrations();
    QStringList opened;
    for (const char* e : {"miKiadasiTeszt", "miUnitTeszt"})
      TMainForm::RegisterCommand(e, [&opened, e](TMainForm&) { opened << e; });
    LogIn("X");
    TMainForm m;
    m.FTestMode = c.test;
    m.FUnitTestMode = c.unitTest;
    // The rights are applied after the flags, so the test entries are available by the time the
    // timer fires.
    m.ApplyMenuRights();
    auto* timer = m.findChild<QTimer*>("tAutoTestShower");
    ASSERT_NE(timer, nullptr);
    // A zero interval replaces the normal delay, so the timer fires on the next pass of the event
    // loop.
    timer->start(0);
    QElapsedTimer waited;
    // The wait ends when the timer has gone inactive. The five-second limit keeps a timer that
    // never stops from hanging the run.
    waited.start();
    while (timer->isActive() && waited.elapsed() < 5000) QCoreApplication::processEvents();
    // One more pass delivers whatever the tick itself queued.
    QCoreApplication::processEvents();
    // The lists are compared in order, so with both flags set miKiadasiTeszt must open before
    // miUnitTeszt. Equality also proves that each opened only once.
    EXPECT_EQ(opened, c.opened) << c.test << c.unitTest;
  }
  TMainForm::ClearRegistrations();
}

TEST_F(MainFormTest, OneWindowPerEntryWithTheEditableFlagOfItsFirstOpening) {
  LogIn("xe");
  TMainForm m;
  m.ApplyMenuRights();
  m.Entry("miPartnerek")->trigger();
  EXPECT_EQ(editableFlags["miPartnerek"], false);  // read level "e"
  // The rights grow while the window is open, to show that an already open window keeps the flag
  // it was made with.
  settings.SetSessionValue("userrights", "XE", true);
  m.ApplyMenuRights();
  m.Entry("miPartnerek")->trigger();
  // The toolbar button leads to the same entry as the menu. Together with the two triggers this is
  // the third opening, yet the factory has run once.
  m.findChild<QToolButton*>("btnPeople")->click();
  EXPECT_EQ(made["miPartnerek"], 1);
  EXPECT_EQ(editableFlags["miPartnerek"], false);  // kept from the first opening
  EXPECT_EQ(m.mdiArea->subWindowList().size(), 1);
  // WorkWindow gives the form, and its parent is the MDI frame. Closing the frame is what a user
  // does with the close box.
  m.WorkWindow("miPartnerek")->parentWidget()->close();
  // Objects released with deleteLater go only when their delete event is delivered. Forcing it
  // here makes sure that the next trigger finds no old window to bring forward.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  m.Entry("miPartnerek")->trigger();
  EXPECT_EQ(made["miPartnerek"], 2);
  EXPECT_EQ(editableFlags["miPartnerek"], true);  // "E" and "X"
  m.Entry("miFolyoszamlak")->trigger();
  EXPECT_EQ(editableFlags["miFolyoszamlak"], true);  // "E" alone
}

TEST_F(MainFormTest, TheToolbarRunsOnlyEnabledEntries) {
  LogIn("x");
  TMainForm m;
  m.ApplyMenuRights();
  // The click handler takes the entry's name and is called here past the button, so it has to
  // check by itself that the entry is enabled.
  m.btnPeopleClick("miGeneralas");
  m.btnPeopleClick("miPartnerek");
  EXPECT_EQ(made.value("miGeneralas"), 0);
  EXPECT_EQ(made.value("miPartnerek"), 0);
  // miFolyoszamlak is open even to plain "x", so this click shows that the refusals above come
  // from the rights and not from a dead toolbar.
  m.findChild<QToolButton*>("btnFolyoszamlak")->click();
  EXPECT_EQ(made.value("miFolyoszamlak"), 1);
  EXPECT_FALSE(m.findChild<QToolButton*>("btnCsopBefizetes")->isEnabled());
}

// Each button is its entry's: disabled for the rights, the modes and while
// nothing is registered behind the entry; a click opens only what is enabled.
TEST_F(MainFormTest, ToolbarButtonsFollowTheirEntries) {
  // The pairs tie each button to the entry it must mirror. Several names do not match, such as
  // btnPeople and miPartnerek, so the link cannot be worked out from the name.
  const QList<QPair<QString, QString>> buttons = {
      {"btnPeople", "miPartnerek"},         {"btnEgyediSzamla", "miEgyediSzamla"},
      {"btnBejovoSzamla", "miBejovoFelrogzites"}, {"btnGeneralas", "miGeneralas"},
      {"btnElonezet", "miElonezet"},        {"btnFolyoszamlak", "miFolyoszamlak"},
      {"btnCsopBefizetes", "miCsoportosKiegyenlites"}, {"btnKintlevosegek", "miKintlevosegek"},
      {"btnErtesitesek", "miErtesitesek"}};
  struct Case {
    const char* rights;
    bool registered;  // every entry has its window
    QStringList enabled;
  };
  // With "Xc" two buttons are missing: btnPeople, because there is no "e" letter, and
  // btnBejovoSzamla, because the small "c" is not enough for it. With "xe" the four that need "X"
  // go, and btnBejovoSzamla too.
  const Case cases[] = {
      {"XEHC", true, {"btnPeople", "btnEgyediSzamla", "btnBejovoSzamla", "btnGeneralas", "btnElonezet",
                      "btnFolyoszamlak", "btnCsopBefizetes", "btnKintlevosegek", "btnErtesitesek"}},
      {"xe", true, {"btnPeople", "btnFolyoszamlak", "btnKintlevosegek", "btnErtesitesek"}},
      {"Xc", true, {"btnEgyediSzamla", "btnGeneralas", "btnElonezet", "btnFolyoszamlak", "btnCsopBefizetes",
                    "btnKintlevosegek", "btnErtesitesek"}},
      {"XEHC", false, {}},  // last: it clears the registrations
  };
  for (const Case& c : cases) {
    if (!c.registered) TMainForm::ClearRegistrations();
    LogIn(c.rights);
    // The count is compared with exactly 1 or 0 below, so openings from the previous case must not
    // add to it.
    made.clear();
    TMainForm m;
    m.ApplyMenuRights();
    for (const auto& [button, entry] : buttons) {
      auto* b = m.findChild<QToolButton*>(button);
      ASSERT_NE(b, nullptr) << button.toStdString();
      EXPECT_EQ(b->isEnabled(), c.enabled.contains(button)) << c.rights << " " << button.toStdString();
      // Calling the handler for disabled entries as well checks that it refuses by itself, with a
      // count of 0.
      m.btnPeopleClick(entry);  // what a click on it runs
      EXPECT_EQ(made.value(entry), c.enabled.contains(button) ? 1 : 0) << c.rights << " " << entry.toStdString();
    }
    // The exit button belongs to no registered window, so it stays enabled in every case, even
    // with the registrations cleared.
    EXPECT_TRUE(m.findChild<QToolButton*>("btnKilepes")->isEnabled());
  }
}

// A work window opens inside the visible area at its own size, leaves the
// others where they are, a stored placement off the screen is pulled back,
// and a maximised area stays maximised for the next window.
TEST_F(MainFormTest, WorkWindowsOpenInsideTheAreaAndKeepAMaximisedAreaMaximised) {
  LogIn("xe");
  TMainForm m;
  m.resize(1000, 700);
  m.show();
  m.ApplyMenuRights();
  // Sub-window frames are positioned in the viewport's coordinates, so their geometry can be
  // compared with its rectangle directly. It is taken after show(), when the layout has given the
  // area its size.
  const QRect area = m.mdiArea->viewport()->rect();
  QWidget* a = m.ShowWorkWindow("miPartnerek");
  ASSERT_NE(a, nullptr);
  auto* fa = qobject_cast<QMdiSubWindow*>(a->parentWidget());
  ASSERT_NE(fa, nullptr);
  EXPECT_TRUE(area.contains(fa->geometry())) << fa->x() << "," << fa->y();
  // The text asks for x -300, y 5000, width 4000 and height 200. It is applied to the form, but
  // the frame around it is what has to end up inside the area.
  ApplyBoundsText(a, "-300,5000,4000,200");
  EXPECT_TRUE(area.contains(fa->geometry())) << fa->x() << "," << fa->y() << " " << fa->width();
  // A known place, different from any default, shows later whether opening the second window moved
  // this one.
  fa->setGeometry(20, 30, 300, 200);

  QWidget* b = m.ShowWorkWindow("miFolyoszamlak");
  auto* fb = qobject_cast<QMdiSubWindow*>(b->parentWidget());
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(fa->geometry(), QRect(20, 30, 300, 200));  // the other keeps its place
  EXPECT_FALSE(fa->isMaximized());
  EXPECT_TRUE(area.contains(fb->geometry()));

  fb->showMaximized();
  // miPartnerek is already open, so this only brings it forward. It must take over the maximised
  // state from the window that was active.
  m.ShowWorkWindow("miPartnerek");
  EXPECT_TRUE(fa->isMaximized());
  EXPECT_EQ(m.mdiArea->activeSubWindow(), fa);
  // A rectangle past the top left is moved and not cut: -50,-20 becomes 0,0 and the size stays 100
  // × 80.
  EXPECT_EQ(ClampedRect(QRect(-50, -20, 100, 80), QRect(0, 0, 400, 300)), QRect(0, 0, 100, 80));
  // The width is cut from 900 to the 400 available, which leaves 0 as the only left edge. The top
  // is limited to 300 - 80 = 220.
  EXPECT_EQ(ClampedRect(QRect(350, 250, 900, 80), QRect(0, 0, 400, 300)), QRect(0, 220, 400, 80));
  // A frame that cannot shrink below 600 wide starts at the left edge.
  EXPECT_EQ(ClampedRect(QRect(350, 250, 900, 80), QRect(0, 0, 400, 300), QSize(600, 50)), QRect(0, 220, 600, 80));
}

// A maximised work area stays maximised whichever way a window goes away:
// closed by its own close (Escape, "Bezárás", a window that closes itself),
// by its frame's close box, or when an opener replaces it; and a window
// opened by a folder itself joins the maximised area too.
TEST_F(MainFormTest, TheAreaStaysMaximisedWhenAWindowCloses) {
  LogIn("xe");
  TMainForm m;
  m.resize(1000, 700);
  m.show();
  m.ApplyMenuRights();
  const auto frameOf = [](QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); };
  QWidget* a = m.ShowWorkWindow("miPartnerek");
  QWidget* b = m.ShowWorkWindow("miFolyoszamlak");
  QWidget* c = m.ShowWorkWindow("miKintlevosegek");
  ASSERT_TRUE(a && b && c);
  // The plain widgets of the test factory would only be hidden by close(). With this attribute
  // they are destroyed, as the steps below need.
  a->setAttribute(Qt::WA_DeleteOnClose);
  b->setAttribute(Qt::WA_DeleteOnClose);
  c->setAttribute(Qt::WA_DeleteOnClose);
  frameOf(c)->showMaximized();
  QApplication::processEvents();
  c->close();  // the form itself closes
  // Closing goes in stages: queued events first, then the deferred deletes, then whatever the
  // deletion queued in its turn. Only after that is the new active window settled.
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  ASSERT_NE(m.mdiArea->activeSubWindow(), nullptr);
  EXPECT_TRUE(m.mdiArea->activeSubWindow()->isMaximized());
  QMdiSubWindow* active = m.mdiArea->activeSubWindow();
  // This closes the frame from outside, whereas the step before closed the form inside it. Both
  // ways must hand the maximised state on to a remaining window.
  active->close();  // the frame's close box
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  ASSERT_NE(m.mdiArea->activeSubWindow(), nullptr);
  EXPECT_TRUE(m.mdiArea->activeSubWindow()->isMaximized());

  // A window a folder opens itself joins the maximised area.
  auto* own = new QWidget;
  own->setObjectName("SajatForm");
  // This widget belongs to no menu entry and no factory. PlaceWorkWindow must give it a frame and
  // the same treatment as a registered window.
  QMdiSubWindow* placed = m.PlaceWorkWindow(own);
  ASSERT_NE(placed, nullptr);
  EXPECT_TRUE(placed->isMaximized());
  EXPECT_EQ(m.mdiArea->activeSubWindow(), placed);

  // Restored by the operator, the area stays restored for the next window.
  placed->showNormal();
  QApplication::processEvents();
  // The earlier window of this entry was closed above, so a new one is made here. It must follow
  // the restored state and not the earlier maximised one.
  QWidget* again = m.ShowWorkWindow("miKintlevosegek");
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(frameOf(again)->isMaximized());
}

// A window opens at a size that shows its whole toolbar row where the area
// has the room, and inside the area where it has not.
TEST_F(MainFormTest, AWindowOpensAtTheSizeOfItsToolbar) {
  LogIn("xe");
  // This replaces the factory that SetUp registered for the same entry, since the plain widget has
  // no layout and so no width of its own to ask for.
  TMainForm::RegisterWindow("miPartnerek", [](TMainForm&, bool) -> QWidget* {
    auto* wide = new QWidget;
    auto* row = new QHBoxLayout(wide);
    for (int i = 0; i < 5; ++i) row->addWidget(new QPushButton(QStringLiteral("Gomb %1 felirattal").arg(i), wide));
    wide->resize(500, 300);  // narrower than its buttons
    return wide;
  });
  TMainForm m;
  m.resize(1000, 700);
  m.show();
  m.ApplyMenuRights();
  QWidget* wide = m.ShowWorkWindow("miPartnerek");
  ASSERT_NE(wide, nullptr);
  auto* frame = qobject_cast<QMdiSubWindow*>(wide->parentWidget());
  ASSERT_NE(frame, nullptr);
  const QRect area = m.mdiArea->viewport()->rect();
  // The precondition of the test: the row must fit the area with these fonts. Otherwise the two
  // expectations below could contradict each other.
  ASSERT_LT(wide->sizeHint().width(), area.width());
  EXPECT_TRUE(area.contains(frame->geometry())) << frame->x() << "," << frame->width();
  // The form asked for a width of 500, so reaching its size hint shows that the opening widened
  // it.
  EXPECT_GE(wide->width(), wide->sizeHint().width()) << wide->width();
}

TEST_F(MainFormTest, PlacementIsReadClampedAndStoredAtShutDown) {
  LogIn("x");
  QTemporaryDir tmp, runtime;
  SetDataFolder(tmp.path());
  // The lock files are looked for in this folder, so the test neither sees nor disturbs copies of
  // the program that are really running.
  qputenv("LEDVIK_RUNTIME_FOLDER", runtime.path().toLocal8Bit());
  ResetProgramValues();
  // Another live copy (instance 8) holds its lock; its files must stay.
  const int fd = ::open(QFile::encodeName(runtime.filePath("LedVIK_MUTEX8")).constData(), O_RDWR | O_CREAT, 0600);
  // The lock belongs to this open descriptor, so another open of the same file finds it taken,
  // even within one process. The descriptor must stay open until the checks are done, because
  // closing it releases the lock.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  // The list holds two files of the live instance 8, two of this instance and one without an
  // instance number. Shut-down may remove only this instance's own pair.
  for (const QString& f : QStringList{"nodkey8", "version8", "nodkey" + InstanceText(), "version" + InstanceText(), "shared.ttf"}) {
    QFile file(tmp.filePath(f));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  values.values["MainForm_FormDescriptor"] = "-40,20,1000,600";
  {
    // The inner block ends this window's life before the stored placement and the remaining files
    // are checked.
    TMainForm m;
    m.show();
    EXPECT_EQ(m.x(), 0);  // limited to the screen
    EXPECT_EQ(m.y(), 20);
    EXPECT_EQ(m.width(), 1000);
    m.move(30, 40);
    m.resize(990, 610);
    // Leaving through the menu runs the normal shut-down, which stores the placement after the
    // move and resize: 30,40,990,610.
    m.Entry("miKilepes")->trigger();
  }
  EXPECT_EQ(values.values["MainForm_FormDescriptor"], "30,40,990,610");
  EXPECT_TRUE(QFile::exists(tmp.filePath("nodkey8")));
  EXPECT_TRUE(QFile::exists(tmp.filePath("version8")));
  EXPECT_TRUE(QFile::exists(tmp.filePath("shared.ttf")));
  EXPECT_FALSE(QFile::exists(tmp.filePath("nodkey" + InstanceText())));
  EXPECT_FALSE(QFile::exists(tmp.filePath("version" + InstanceText())));
  ::close(fd);
  // Environment variables and the data folder hold for the whole process, while the temporary
  // folders vanish with this test, so both settings are undone.
  qunsetenv("LEDVIK_RUNTIME_FOLDER");
  SetDataFolder(QString());

  TMainForm m;
  // A text that does not have exactly four parts is ignored as a whole: three parts, five parts or
  // none leave the window at 5,6.
  for (const char* text : {"1,2,3", "a,b,c,d,e", ""}) {
    m.move(5, 6);
    m.ApplyMainFormDescriptor(QString::fromLatin1(text));
    EXPECT_EQ(m.pos(), QPoint(5, 6)) << text;
  }
  // Four parts are accepted even if some are not numbers. The unreadable x counts as 0, y is 7,
  // and the two sizes fall back to their defaults.
  m.ApplyMainFormDescriptor("a,7,b,c");
  EXPECT_EQ(m.pos(), QPoint(0, 7));
  EXPECT_EQ(m.size(), QSize(961, 490));  // 300 × 300 asked, the smallest size holds
}

// The text is compared letter for letter with the recorded boxes, so it must change together with
// the one in the main window.
const QString kLostText = "Az adatbázis kiszolgálóval megszakadt a kapcsolat, ezért a program most bezárul!";

// Runs the main window against a real database. Members are destroyed in reverse order, so main
// and its handler go before the settings the handler points to; main must stay declared after
// ownSettings.
class MainFormDatabaseTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // A skip or fatal failure in the base class only returns from its own SetUp, so it has to be
    // checked here before the connection is used.
    if (IsSkipped() || HasFatalFailure()) return;
    ResetProgramEnd();
    ownSettings = std::make_unique<TSystemSettings>(&conn);
    // The window is built together with the fixture, before the connection is ready, so its
    // handler can only be given to it now.
    main.FHandler = std::make_unique<TMySQLHandler>(&conn, ownSettings.get());
  }
  void TearDown() override { ResetProgramEnd(); }

  test::MessageBoxRecorder boxes;
  test::MemoryUserValues values;
  std::unique_ptr<TSystemSettings> ownSettings;
  TMainForm main;
};

TEST_F(MainFormDatabaseTest, TheWatchdogEndsTheProgramWhenTheConnectionDrops) {
  main.MySQLTestTimerTimer();
  EXPECT_TRUE(main.MySQLTestTimer->isActive());  // still there: the next tick is armed
  // The helper connection asks the server for another connection to the same database and leaves
  // itself out. What it finds is the program's own connection.
  const QString id = db->Scalar("SELECT id FROM information_schema.processlist WHERE db = '" + db->name() +
                                "' AND id <> CONNECTION_ID() LIMIT 1");
  // Without an id the KILL below would be an invalid statement and the connection would stay
  // alive.
  ASSERT_FALSE(id.isEmpty());
  db->Exec("KILL " + id);
  main.MySQLTestTimerTimer();
  // A failed test statement must leave the timer unarmed, or the following ticks would report the
  // same loss again.
  EXPECT_FALSE(main.MySQLTestTimer->isActive());
  QApplication::processEvents();  // the queued "connection lost"
  EXPECT_TRUE(boxes.Texts().contains(
      "Az adatbázis kiszolgálóval megszakadt a kapcsolat, ezért a program most bezárul!"));
  EXPECT_TRUE(ProgramEndRequested());
  EXPECT_EQ(boxes.Texts().count(kLostText), 1);
}

// Whoever finds the loss first, the hook or the watchdog, the window shows its
// message once and asks for the end; a later tick neither re-arms nor repeats.
TEST_F(MainFormDatabaseTest, TheWatchdogEndsTheProgramWhenADataCallFindsTheLoss) {
  struct Case {
    const char* name;
    bool dataCallFirst;  // false: the watchdog's own test statement finds it
  };
  const Case cases[] = {{"a data call", true}, {"the watchdog", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a window that has not reported a loss yet, since the message comes once per
    // window.
    TMainForm window;
    window.FHandler = std::make_unique<TMySQLHandler>(&conn, ownSettings.get());
    ResetProgramEnd();
    boxes.Clear();
    // The case before killed this connection, so it is opened again before the watchdog starts.
    if (!conn.Connected()) {
      ASSERT_TRUE(ConnectTestDatabase(conn, *db));  // the case before ended it
    }
    window.StartWatchdog();
    ASSERT_TRUE(window.MySQLTestTimer->isActive());
    int id = 0;
    // The connection asks for its own id, so the KILL from the helper connection hits exactly this
    // one.
    ASSERT_TRUE(conn.SelectInt(id, TSql("SELECT CONNECTION_ID()")));
    db->Exec("KILL CONNECTION " + QString::number(id));
    if (c.dataCallFirst) {
      int ignored = 0;
      // The call must fail and mark the connection as lost. That alone has to stop the watchdog,
      // before any tick.
      EXPECT_FALSE(conn.SelectInt(ignored, TSql("SELECT count(*) FROM settings")));
      EXPECT_TRUE(conn.ConnectionLost());
      EXPECT_FALSE(window.MySQLTestTimer->isActive());  // the hook stopped the watchdog
      QApplication::processEvents();
      EXPECT_EQ(boxes.Texts().count(kLostText), 1);
      EXPECT_TRUE(ProgramEndRequested());
    }
    // In the first case the loss is already reported and this tick must stay silent. In the second
    // it is the one that discovers the loss. Either way the box count ends at 1.
    window.MySQLTestTimerTimer();  // a tick already due, or the one that finds it
    EXPECT_FALSE(window.MySQLTestTimer->isActive());
    QApplication::processEvents();
    EXPECT_EQ(boxes.Texts().count(kLostText), 1) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(ProgramEndRequested());
  }
}

TEST_F(MainFormDatabaseTest, InvoiceNumberSearch) {
  db->Exec("DELETE FROM inv_main_header; DELETE FROM inv_main_header_bejovo");
  // Both invoices carry the number 15 and differ in type, so a search has to tell them apart by
  // the "P" in front: without it type 0, with it type 1.
  db->Exec("INSERT INTO inv_main_header (inv_id, inv_nr, inv_type, keltdatum, szamlaszam) VALUES "
           "(1, 15, 0, '2024-03-01', '2024/000015'), (2, 15, 1, '2024-03-02', 'P2024/000015')");
  db->Exec("INSERT INTO inv_main_header_bejovo (szamlaszam) VALUES ('SZ-99')");
  QStringList found;
  // The callbacks take the place of opening the invoice and only note what was asked for. Cutting
  // the date to ten characters drops a possible time part.
  main.FLocateInvoice = [&](const QString& nr, int type, const QString& date) {
    found << QString("%1 %2 %3").arg(nr).arg(type).arg(date.left(10));
  };
  main.FLocateIncoming = [&](const QString& nr) { found << "incoming " + nr; };
  struct Case {
    const char* typed;
    const char* found;  // empty: the "not found" box
  };
  // Spaces around the text, missing or extra zeros and small letters do not matter: " 2024/15 "
  // finds 2024/000015, and "p2024/015" finds P2024/000015. The prefix and the year do: "K2024/15"
  // and "2023/15" find nothing, although number 15 exists.
  const Case cases[] = {
      {"2024/000015", "15 0 2024-03-01"}, {" 2024/15 ", "15 0 2024-03-01"},
      {"p2024/015", "15 1 2024-03-02"},   {"K2024/15", ""},
      {"sz-99", "incoming SZ-99"},        {"2023/15", ""},
  };
  for (const Case& c : cases) {
    found.clear();
    boxes.Clear();
    main.edSzamlaszam->setText(QString::fromLatin1(c.typed));
    main.btnSzamlszamSearchClick();
    if (*c.found) {
      EXPECT_EQ(found, QStringList{QString::fromLatin1(c.found)}) << c.typed;
    } else {
      EXPECT_EQ(boxes.Texts(), QStringList{"Ilyen számú számlát nem találok!"}) << c.typed;
    }
  }
  boxes.Clear();
  // Spaces alone count as no number and get their own message instead of a search.
  main.edSzamlaszam->setText("   ");
  main.btnSzamlszamSearchClick();
  EXPECT_EQ(boxes.Texts(), QStringList{"Adjon meg számlaszámot!"});
}

TEST_F(MainFormDatabaseTest, InvoiceSearchTakesHostileTextsAsTheyAre) {
  db->Exec("DELETE FROM inv_main_header; DELETE FROM inv_main_header_bejovo");
  db->Exec("INSERT INTO inv_main_header (inv_id, inv_nr, inv_type, keltdatum, szamlaszam) VALUES "
           "(1, 15, 0, '2024-03-01', '2024/000015')");
  // In SQL the doubled quote stands for one, so the stored numbers are X'1%1 and %2 --. The %1 and
  // %2 look like the placeholders of QString::arg, which must not be filled in when the query is
  // put together.
  db->Exec("INSERT INTO inv_main_header_bejovo (szamlaszam) VALUES ('X''1%1'), ('%2 --')");
  QStringList found;
  main.FLocateInvoice = [&](const QString& nr, int, const QString&) { found << nr; };
  main.FLocateIncoming = [&](const QString& nr) { found << "incoming " + nr; };
  // An ordinary invoice is in the table, so a text that changed the meaning of the query could
  // bring up a row. Each one must instead end in the plain "not found" box.
  for (const test::HostileText& h : test::HostileTexts()) {
    found.clear();
    boxes.Clear();
    main.edSzamlaszam->setText(h.text);
    main.btnSzamlszamSearchClick();
    EXPECT_TRUE(found.isEmpty()) << h.name;
    EXPECT_EQ(boxes.Texts(), QStringList{"Ilyen számú számlát nem találok!"}) << h.name;
  }
  // Numbers holding a quote or a placeholder are found as typed.
  for (const char* typed : {"x'1%1", "%2 --"}) {
    found.clear();
    main.edSzamlaszam->setText(typed);
    main.btnSzamlszamSearchClick();
    // The search hands the number on in capitals, so the small "x" typed here comes back as "X".
    EXPECT_EQ(found, QStringList{"incoming " + QString(typed).toUpper()}) << typed;
  }
}

TEST_F(MainFormDatabaseTest, TheNewsWindowLeavesTheSearchBarUncovered) {
  db->Exec("DELETE FROM news; DELETE FROM news_reads");
  // The news item is addressed to this program and its current version, so that ShowNews has
  // something to show.
  db->Exec("INSERT INTO news (application, version, header, data) VALUES ('ledvik', '" + VersionText() +
           "', 'Újdonság', '<p>Hír</p>')");
  ownSettings->SetSessionValue("UserID", "5", true);
  struct Case {
    const char* name;
    const char* stored;  // the news window's stored placement, empty: centred
  };
  const Case cases[] = {{"centred over a design-size main window", ""}, {"stored at the very top", "0,0,600,420"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!conn.Connected()) {
      ASSERT_TRUE(ConnectTestDatabase(conn, *db));  // the window before ended it
    }
    // The first case may have left the item marked as read, and the second needs it unread to get
    // a window at all.
    db->Exec("DELETE FROM news_reads");
    // Both placements are stored before the window is built. The main window sits at the top left,
    // so a news window stored at 0,0 would cover the search bar if it were used unchanged.
    values.values["MainForm_FormDescriptor"] = "0,0,961,556";
    values.values["NewsForm_FormDescriptor"] = c.stored;
    TMainForm window;
    window.FHandler = std::make_unique<TMySQLHandler>(&conn, ownSettings.get());
    window.show();
    // The timer is stopped so that the news window comes only from the direct call below.
    window.tShowNews->stop();
    window.ShowNews();
    ASSERT_NE(window.FNewsForm.data(), nullptr);
    // The bottom edge of the search panel is converted to screen coordinates, the ones
    // frameGeometry() uses for a top-level window. The frame includes the title bar, which may not
    // cover the panel either.
    const int searchBottom = window.pSearch->mapToGlobal(QPoint(0, window.pSearch->height())).y();
    EXPECT_GE(window.FNewsForm->frameGeometry().top(), searchBottom);
    window.FNewsForm->close();
  }
}

// The automatic-invoicing window as the main window sees it.
class StandInAutoInvWindow : public QWidget, public TAutoInvoicingWindow {
 public:
  explicit StandInAutoInvWindow(int user) : FUser(user) {}
  // The cases below use 0 for a window in which no administrator is chosen.
  int GetSelectedUser() const override { return FUser; }
  // The calls are only counted, so a test can tell that the page was shown exactly once after a
  // deletion and not at all otherwise.
  void ShowGenerationPage() override { ++FGenerationShown; }
  int FUser;
  int FGenerationShown = 0;
};

// The question is the same for one administrator's invoices and for everyone's, and is compared
// with the recorded box to the letter, line breaks included.
const QString kCacheQuestion =
    "Figyelem!\r\n\r\nA fent kiválasztott adminisztrátor által generált összes, de még nem véglegesített számla "
    "törlésére készül!\r\n\r\nBiztosan folytatja?\r\n";

// "Generált számlák törlése" on the real server, the restore point through the
// agent stand-in.
class MainFormCacheTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ResetProgramValues();
    Program().tunnelAgentPort = agent.Port();
    // A local copy of the pointer lets the hook reach the database without capturing the fixture.
    test::TestDatabase* d = db;
    // The hook plays the agent's part of the job: it marks the restore point 'noop', the flag the
    // checks later expect beside the comment.
    agent.SetRestoreHook([d](const QString&, int id) {
      d->Exec("UPDATE inv_restore_points SET work_flag = 'noop' WHERE id = " + QString::number(id));
    });
    InstallConfig config;
    config.SetValue("maker", "support_user", "tamogatas");
    InstallConfig::SetCurrent(config);
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->SetSessionValue("userrights", "X", true);
    settings->SetSessionValue("UserID", "5", true);
    Reset();
  }
  // Three cached invoices with a line each: two of administrator 7, one of 8.
  // A main window ends its handler's connection when it goes.
  void Reset() {
    if (!conn.Connected()) {
      ASSERT_TRUE(test::ConnectTestDatabase(conn, *db));
    }
    // The trigger has to go before the rows do, because it would refuse the DELETE on inv_cache
    // that follows.
    db->Exec("DROP TRIGGER IF EXISTS no_cache_delete");
    db->Exec("DELETE FROM inv_cache; DELETE FROM inv_cache_items; DELETE FROM inv_restore_points; "
             "DELETE FROM ledvik_logs");
    db->Exec("INSERT INTO inv_cache (id, user_id, client_id) VALUES (1, 7, 1), (2, 7, 2), (3, 8, 3)");
    db->Exec("INSERT INTO inv_cache_items (inv_cache_id) VALUES (1), (2), (3)");
  }
  void TearDown() override {
    // The trigger is stored on the server and would outlive the test, so it is dropped even after
    // a failure. Without a database, as after a skip, there is nothing to drop.
    if (db) db->Exec("DROP TRIGGER IF EXISTS no_cache_delete");
    TMainForm::ClearRegistrations();
    InstallConfig::SetCurrent(InstallConfig());
    ResetProgramValues();
  }
  // Reads through the helper connection, so the checks still work when the program's own
  // connection is gone.
  QString Scalar(const QString& sql) const { return db->Scalar(sql); }

  test::AgentStandIn agent;
  test::MessageBoxRecorder boxes;
  test::MemoryUserValues values;
  std::unique_ptr<TSystemSettings> settings;
};

TEST_F(MainFormCacheTest, DeletesTheChosenAdministratorsCacheOrEveryonesForTheSupportUser) {
  struct Case {
    const char* name;
    const char* user;
    int window;  // -1: no automatic-invoicing window; else the administrator chosen in it
    bool yes;
    QStringList boxes;    // every box shown, in order
    const char* left;     // cached invoices left
    const char* itemsOf;  // cached invoices whose lines are left
    bool restorePoint;
    const char* logged;   // the application log's line, empty: none
  };
  const QString refused = "Nem törölheti az összes számlát az előnézeti listából!";
  // An operator must have an administrator chosen, while the support user may clear everything.
  // With 7 chosen, invoices 1 and 2 go, 3 stays and "(7)" is logged. With no window the support
  // user's run counts as 0, which clears all three. A refusal or a No leaves the rows, makes no
  // restore point and logs nothing.
  const Case cases[] = {
      {"no window, an operator", "anna", -1, true, {refused}, "1,2,3", "1,2,3", false, ""},
      {"none chosen, an operator", "anna", 0, true, {refused}, "1,2,3", "1,2,3", false, ""},
      {"none chosen, the support user says No", "tamogatas", 0, false, {kCacheQuestion}, "1,2,3", "1,2,3", false, ""},
      {"administrator 7 chosen, an operator", "anna", 7, true, {kCacheQuestion}, "3", "3", true, "cache cleared (7)"},
      {"no window, the support user: everyone's", "tamogatas", -1, true, {kCacheQuestion}, "", "", true,
       "cache cleared (0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    settings->SetSessionValue("UserName", c.user, true);
    // This recorder hides the fixture's one for the rest of the case and answers the question with
    // the case's own yes or no.
    test::MessageBoxRecorder boxes({c.yes});
    TMainForm main;
    main.FHandler = std::make_unique<TMySQLHandler>(&conn, settings.get());
    StandInAutoInvWindow* autoInv = nullptr;
    // The factory of the previous case refers to variables of that round, so it is removed before
    // this case's rights are applied.
    TMainForm::ClearRegistrations();
    if (c.window >= 0) {
      // The factory also keeps the pointer it returns, so the test can look into the window
      // afterwards. It stays null in the cases without a window.
      TMainForm::RegisterWindow("miGeneralas",
                                [&](TMainForm&, bool) { return autoInv = new StandInAutoInvWindow(c.window); });
      ASSERT_NE(main.ShowWorkWindow("miGeneralas"), nullptr);
    }
    main.ApplyMenuRights();
    main.Entry("CACHEtrlse1")->trigger();
    EXPECT_EQ(boxes.Texts(), c.boxes);
    // GROUP_CONCAT gives NULL when there are no rows. IFNULL turns that into the empty text the
    // "everyone's" case expects.
    EXPECT_EQ(Scalar("SELECT IFNULL(GROUP_CONCAT(id ORDER BY id), '') FROM inv_cache"), c.left);
    // The lines are checked apart from the invoices, so lines left behind by a deleted invoice
    // would show up here.
    EXPECT_EQ(Scalar("SELECT IFNULL(GROUP_CONCAT(DISTINCT inv_cache_id ORDER BY inv_cache_id), '') "
                     "FROM inv_cache_items"),
              c.itemsOf);
    // Read as the program reads it: the comment holds a Latin-2 letter.
    ASSERT_TRUE(conn.Connected());
    // Comment and flag are joined for each row, and several rows would be joined with a comma. The
    // comparison therefore also proves that there is exactly one restore point, or none.
    EXPECT_EQ(TextAt(FirstRow(conn.Select(TSql("SELECT IFNULL(GROUP_CONCAT(comment, '|', work_flag), '') "
                                                 "FROM inv_restore_points"))),
                     0),
              c.restorePoint ? "Cache törlés előtti állapot|noop" : "");
    EXPECT_EQ(Scalar("SELECT IFNULL(GROUP_CONCAT(data), '') FROM ledvik_logs WHERE kind = 'operation' AND "
                     "data LIKE 'cache cleared%'"),
              c.logged);
    if (autoInv) {
      // A logged line means that something was deleted. Only then must the invoicing window be
      // sent to its generation page, and only once.
      EXPECT_EQ(autoInv->FGenerationShown, *c.logged ? 1 : 0);
    }
  }
}

// A delete the server refuses leaves every cached invoice, says so and logs no
// "cache cleared".
TEST_F(MainFormCacheTest, AFailedDeleteLeavesTheCacheAndSaysSo) {
  // A row trigger that raises an error makes the server refuse the whole DELETE, while the
  // connection itself stays usable.
  db->Exec("CREATE TRIGGER no_cache_delete BEFORE DELETE ON inv_cache FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'");
  settings->SetSessionValue("UserName", "tamogatas", true);
  boxes.Script({true});
  TMainForm main;
  main.FHandler = std::make_unique<TMySQLHandler>(&conn, settings.get());
  // Calling the handler directly leaves the menu and its rights out of the test. No invoicing
  // window is open, so as the support user this asks to delete everyone's invoices.
  main.CACHEtrlse1Click();
  // The extra brackets keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(boxes.Texts(), (QStringList{kCacheQuestion, "Hiba történt a generált számlák törlésekor!"}));
  EXPECT_EQ(boxes.Boxes().back().kind, BoxKind::Error);
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(id ORDER BY id) FROM inv_cache"), "1,2,3");
  // The trigger guards only the invoices, not their lines, so this shows that the lines are not
  // lost when the invoices stay.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_cache_items"), "3");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE data LIKE 'cache cleared%'"), "0");
}

}  // namespace
}  // namespace ledvik
