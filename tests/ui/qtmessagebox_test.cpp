/*
 * Checks the Qt message boxes by answering them while they are open. Present blocks until its box
 * is closed, so each test first arms ObserveNextBox, whose zero timer fires inside the box's own
 * event loop, records what is shown and then presses a key or button. The test compares the record
 * after Present returns.
 */
#include "ui/QtMessageBoxPresenter.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ledvik;

namespace {

struct Seen {
  QString caption, text, defaultButton;
  QStringList buttons;
};

using Act = std::function<void(QMessageBox*)>;

// Once the next box is up: note what it shows into *seen, then act on it.
std::shared_ptr<Seen> ObserveNextBox(Act act) {
  // Shared between the timer's callback and the caller, so the record stays valid whichever of
  // them lets go last.
  auto seen = std::make_shared<Seen>();
  QTimer::singleShot(0, [seen, act = std::move(act)] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen->caption = box->windowTitle();
    seen->text = box->text();
    for (QAbstractButton* button : box->buttons()) seen->buttons.append(button->text());
    if (box->defaultButton()) seen->defaultButton = box->defaultButton()->text();
    act(box);
  });
  return seen;
}

}  // namespace

TEST(QtMessageBoxPresenter, QuestionHasHungarianButtonsYesDefaultEscapeNo) {
  QtMessageBoxPresenter presenter;
  // Escape must mean No although Yes is the default that Return picks.
  const struct { Act act; bool answer; } cases[] = {
      {[](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
      {[](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, true},
      {[](QMessageBox* box) { box->findChild<QPushButton*>("btnNo")->click(); }, false},
  };
  for (const auto& c : cases) {
    auto seen = ObserveNextBox(c.act);
    EXPECT_EQ(presenter.Present(BoxKind::Question, "Kérdés", "Első\r\nMásodik\r\n"), c.answer);
    EXPECT_EQ(seen->caption, "Kérdés");
    // The CRLF line ends arrive in the box as plain LF.
    EXPECT_EQ(seen->text, "Első\nMásodik\n");
    EXPECT_EQ(seen->buttons.size(), 2);
    // Qt orders buttons by platform style, so only their presence is checked, not their position.
    EXPECT_TRUE(seen->buttons.contains("&Igen"));
    EXPECT_TRUE(seen->buttons.contains("&Nem"));
    EXPECT_EQ(seen->defaultButton, "&Igen");
  }
}

TEST(QtMessageBoxPresenter, ErrorBoxHasOneOkButton) {
  QtMessageBoxPresenter presenter;
  auto seen = ObserveNextBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  presenter.Present(BoxKind::Error, "Hiba", "baj");
  EXPECT_EQ(seen->caption, "Hiba");
  EXPECT_EQ(seen->buttons, QStringList{"OK"});
}
