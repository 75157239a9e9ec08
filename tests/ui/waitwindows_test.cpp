/*
 * Tests the closing message box, the animated wait form, the core functions that reach both
 * without naming a widget class, and the key and column width helpers. Countdown and animation are
 * advanced by calling the timer methods directly, so the results do not depend on the clock. The
 * current box, the installed wait windows and the close handler are static state shared between
 * tests; a test that sets one of the last two puts null back at its end.
 */
#include "core/WaitWindows.h"
#include "ui/KeyEvents.h"
#include "ui/WaitForm.h"
#include "ui/WaitMsgBoxForm.h"
#include "ui/WidgetWaitWindows.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace ledvik;

namespace {
// The button is found by its object name; if that name changes, findChild gives null and this
// crashes instead of failing a check.
QString Caption(TWaitMsgBoxForm* box) {
  return box->findChild<QPushButton*>(QStringLiteral("btnClose"))->text();
}
}  // namespace

TEST(WaitMsgBox, CountsDownAndClosesOnTheLastTick) {
  // The box deletes itself after closing, so it is held in a QPointer, which turns null then; a
  // plain pointer would dangle.
  QPointer<TWaitMsgBoxForm> box =
      TWaitMsgBoxForm::ShowWaitMsgBox(QStringLiteral("Sikeres befizetés"), 3, false, QStringLiteral("Bezár"));
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("lbMessage"))->text(), QStringLiteral("Sikeres befizetés"));
  EXPECT_EQ(TWaitMsgBoxForm::Current(), box.data());
  // The caption before the first tick is stored too, so three ticks give four captions, from 3
  // down to 0.
  QStringList captions{Caption(box)};
  for (int tick = 0; tick < 3; ++tick) {
    EXPECT_FALSE(TWaitMsgBoxForm::TimedOut());
    box->CloseTimerTimer();  // the timer, driven
    // After the last tick the box is closed but not yet deleted, so its caption can still be read.
    captions << Caption(box);
  }
  EXPECT_EQ(captions, (QStringList{"Bezár (3)", "Bezár (2)", "Bezár (1)", "Bezár (0)"}));
  EXPECT_TRUE(TWaitMsgBoxForm::TimedOut());
  EXPECT_EQ(TWaitMsgBoxForm::Current(), nullptr);
  EXPECT_FALSE(box->isVisible());
  // No event loop runs here, so the deferred deletion has to be asked for by its event type.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(box.isNull());  // freed on close
}

TEST(WaitMsgBox, ButtonClosesWithoutTimingOut) {
  QPointer<TWaitMsgBoxForm> box =
      TWaitMsgBoxForm::ShowWaitMsgBox(QStringLiteral("x"), 3, true, QStringLiteral("Megszakítás"));
  EXPECT_TRUE(box->findChild<QLabel*>(QStringLiteral("lbMessage"))->font().bold());
  // One tick is used up first (3 to 2), to show that a partly run countdown does not count as
  // timed out when the button closes the box.
  box->CloseTimerTimer();
  EXPECT_EQ(Caption(box), QStringLiteral("Megszakítás (2)"));
  box->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
  EXPECT_FALSE(TWaitMsgBoxForm::TimedOut());
  EXPECT_EQ(TWaitMsgBoxForm::Current(), nullptr);
}

TEST(WaitMsgBox, AnOlderBoxClosingLeavesTheNewerCurrent) {
  QPointer<TWaitMsgBoxForm> first = TWaitMsgBoxForm::ShowWaitMsgBox("a", 3, false, "Bezár");
  QPointer<TWaitMsgBoxForm> second = TWaitMsgBoxForm::ShowWaitMsgBox("b", 3, false, "Bezár");
  first->close();
  // The first box may clear the current pointer only while it is itself the current one; otherwise
  // the second would be lost though still open.
  EXPECT_EQ(TWaitMsgBoxForm::Current(), second.data());
  second->close();
  EXPECT_EQ(TWaitMsgBoxForm::Current(), nullptr);
}

TEST(WaitWindows, CoreSeamHeadlessAndInstalled) {
  // With no windows installed nothing opens, yet the box counts as timed out at once and ShowWait
  // answers true, so callers carry on without a display.
  SetWaitWindows(nullptr);
  ShowWaitMsgBox(QStringLiteral("headless"), 3, false, QStringLiteral("Bezár"));
  EXPECT_FALSE(WaitMsgBoxOpen());
  EXPECT_TRUE(WaitMsgBoxTimedOut());
  EXPECT_TRUE(ShowWait(QStringLiteral("Adatok betöltése...")));

  WidgetWaitWindows::Install();
  ShowWaitMsgBox(QStringLiteral("shown"), 1, false, QStringLiteral("Bezár"));
  ASSERT_TRUE(WaitMsgBoxOpen());
  EXPECT_FALSE(WaitMsgBoxTimedOut());
  TWaitMsgBoxForm::Current()->CloseTimerTimer();
  EXPECT_FALSE(WaitMsgBoxOpen());
  EXPECT_TRUE(WaitMsgBoxTimedOut());

  // The form is not passed to ShowWait: it only has to exist, and the call makes this one visible.
  T_WaitForm form;
  EXPECT_TRUE(ShowWait(QStringLiteral("Kapcsolódás a kiszolgálóhoz...")));
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lbInfo"))->text(), QStringLiteral("Kapcsolódás a kiszolgálóhoz..."));
  SetWaitWindows(nullptr);
}

TEST(WaitForm, DotRunsToAndFro) {
  T_WaitForm form;
  form.ShowWait(QStringLiteral("Frissítések keresése..."));
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(form.Step(), 1);
  QList<int> steps;
  // A full run to and fro takes 22 ticks: 11 up from 1 to 12 and 11 back to 1. The 24 ticks cover
  // both turning points and the start of the next round, which ends at 3.
  for (int i = 0; i < 24; ++i) {
    form.StepTimerTimer();
    steps << form.Step();
    for (int n = 1; n <= 12; ++n) ASSERT_EQ(form.ImagePicture(n), n == form.Step() ? 1 : 0) << i << " " << n;
  }
  EXPECT_EQ(steps, (QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 2, 3}));
  // Showing again starts from the first image, all dark.
  form.hide();
  form.show();
  EXPECT_EQ(form.Step(), 1);
  EXPECT_EQ(form.ImagePicture(4), 0);
}

TEST(WaitForm, CloseButtonEndsTheProgramThroughTheHandler) {
  int calls = 0;
  T_WaitForm::SetCloseProgramHandler([&] { ++calls; });
  T_WaitForm form;
  form.ShowWait(QStringLiteral("x"));
  EXPECT_EQ(T_WaitForm::Current(), &form);
  auto* x = form.findChild<QWidget*>(QStringLiteral("SpeedButton1"));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->toolTip(), QStringLiteral("Ablak bezárása"));
  // The button is known here only as a QWidget, so its click is invoked by name.
  QMetaObject::invokeMethod(x, "click");
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(calls, 0);  // posted, as a message to the main window
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 1);
  // The handler holds a reference to the local counter and must be gone before the counter is.
  T_WaitForm::SetCloseProgramHandler(nullptr);
}

TEST(Keys, SearchKeysAndCharacters) {
  // Neighbours pin the ends of the ranges: 48 and 57 are accepted while 47 and 58 are not, and
  // likewise 65 and 90 against 64 and 91.
  for (int k : {8, 13, 27, 32, 48, 57, 65, 90, 96, 107, 109, 186, 192, 219, 222, 226})
    EXPECT_TRUE(IsSearchKey(k)) << k;
  for (int k : {0, 9, 16, 47, 58, 64, 91, 108, 110, 188, 193, 218, 223, 255}) EXPECT_FALSE(IsSearchKey(k)) << k;
  // With true, key 219 gives the Hungarian letter whatever the text says; with false the text
  // decides. A key without text gives a space.
  EXPECT_EQ(KeyToChar(219, true, QStringLiteral("[")), QChar(0x0151));
  EXPECT_EQ(KeyToChar(189, true, QString()), QChar(0x00FC));
  EXPECT_EQ(KeyToChar(219, false, QStringLiteral("[")), QChar(u'['));
  EXPECT_EQ(KeyToChar(65, true, QStringLiteral("a")), QChar(u'a'));
  EXPECT_EQ(KeyToChar(13, false, QString()), QChar(u' '));

  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    const char* text;
    int vk;
  } cases[] = {
      {Qt::Key_A, Qt::NoModifier, "a", 65},          {Qt::Key_7, Qt::NoModifier, "7", 55},
      {Qt::Key_7, Qt::KeypadModifier, "7", 103},     {Qt::Key_Minus, Qt::KeypadModifier, "-", 109},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", 8},  {Qt::Key_Eacute, Qt::NoModifier, "\xc3\xa9", 186},
      {Qt::Key_unknown, Qt::NoModifier, "\xc5\x91", 219}, {Qt::Key_F5, Qt::NoModifier, "", 0},
  };
  // The same 7 is 55 on the main row but 103 on the keypad. A key Qt does not know is found by its
  // text, and F5, which has neither, gives 0.
  for (const Case& c : cases) {
    QKeyEvent e(QEvent::KeyPress, c.key, c.mods, QString::fromUtf8(c.text));
    EXPECT_EQ(VirtualKeyOf(e), c.vk) << c.text;
  }
  QKeyEvent oo(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("ő"));
  EXPECT_TRUE(IsSearchKey(oo));
  EXPECT_EQ(KeyToChar(oo), QChar(0x0151));
  EXPECT_EQ(KeyToText(oo), QString::fromUtf8("ő"));
}

TEST(Keys, ColumnTextWidthTakesTheWidestLine) {
  QTreeView view;
  const QFontMetrics m(view.font());
  EXPECT_EQ(ColumnTextWidth(QStringLiteral("Összeg"), &view), m.horizontalAdvance(QStringLiteral("Összeg")) + 25);
  // Only the longer line counts, plus the fixed 25 pixels; the widths of the two lines are not
  // added up.
  EXPECT_EQ(ColumnTextWidth(QStringLiteral("a\nhosszabb sor"), &view),
            m.horizontalAdvance(QStringLiteral("hosszabb sor")) + 25);
}
