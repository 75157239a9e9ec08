/*
 * Opens forms inside an MDI area and checks how their frame's placement is restored and saved. The
 * placement is x, y, width and height joined by commas, stored under the form's name plus
 * _FormDescriptor. It is read at the first showing and written on closing, so the tests fill the
 * store before they show a form and read it after they close it.
 */
#include "ui/NormalForm.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "MemoryUserValues.h"
#include "ui/FormPlacement.h"

using namespace ledvik;

namespace {

QRect FrameGeometry(QWidget* form) { return PlacementWidget(form)->geometry(); }

struct NormalFormFixture : ::testing::Test {
  test::MemoryUserValues store;
  QMdiArea area;
  NormalFormFixture() { area.resize(1000, 800); area.show(); }
  QPointer<TAncientNormalForm> Open() {
    auto* form = new TAncientNormalForm("DemoForm");
    QMdiSubWindow* frame = area.addSubWindow(form);
    // Set before show, so a stored placement overrides it.
    frame->setGeometry(10, 20, 300, 200);
    frame->show();
    return form;
  }
};

}  // namespace

TEST_F(NormalFormFixture, PlacementAppliedOnlyWhenItHasFourItems) {
  // Items that aren't numbers don't void the placement: x becomes 0 and the width 100. Three or
  // five items leave the frame where it was.
  const struct {
    const char* stored;
    QRect expected;
  } cases[] = {
      {"40,50,400,300", QRect(40, 50, 400, 300)},
      {"x,50,y,300", QRect(0, 50, 100, 300)},
      {"40,50,400", QRect(10, 20, 300, 200)},
      {"40,50,400,300,1", QRect(10, 20, 300, 200)},
      {"", QRect(10, 20, 300, 200)},
  };
  for (const auto& c : cases) {
    store.values["DemoForm_FormDescriptor"] = c.stored;
    auto* form = new TAncientNormalForm("DemoForm");
    QMdiSubWindow* frame = area.addSubWindow(form);
    frame->setGeometry(10, 20, 300, 200);
    frame->show();
    EXPECT_EQ(frame->geometry(), c.expected) << c.stored;
    // Takes the form, its child, along.
    delete frame;
  }
}

TEST_F(NormalFormFixture, SecondShowingKeepsPlacementAndCloseStoresAndFrees) {
  store.values["DemoForm_FormDescriptor"] = "40,50,400,300";
  QPointer<TAncientNormalForm> form = Open();
  QPointer<QWidget> frame = PlacementWidget(form);
  EXPECT_EQ(FrameGeometry(form), QRect(40, 50, 400, 300));
  frame->hide();
  frame->setGeometry(60, 70, 320, 240);
  frame->show();
  EXPECT_EQ(FrameGeometry(form), QRect(60, 70, 320, 240));

  frame->close();
  // No event loop runs here, so the pending deletions must be delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(store.values["DemoForm_FormDescriptor"], "60,70,320,240");
  EXPECT_TRUE(form.isNull());
  EXPECT_TRUE(frame.isNull());
}

TEST_F(NormalFormFixture, ClosingTheWindowItselfTakesItsFrameAlong) {
  QPointer<TAncientNormalForm> form = Open();
  QPointer<QWidget> frame = PlacementWidget(form);
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  EXPECT_TRUE(frame.isNull());
  EXPECT_EQ(store.values["DemoForm_FormDescriptor"], "10,20,300,200");
}
