/*
 * Runs the message box helpers against a recorder that acts as the current presenter, so kind,
 * caption, text and answer can be compared. A recorder installs itself on construction and puts
 * the previous presenter back on destruction, so its scope decides which calls it sees. Boxes are
 * kept in call order, which the index checks rely on.
 */
#include "core/MessageBoxes.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace ledvik;
using ledvik::test::MessageBoxRecorder;

TEST(MessageBoxes, RecorderKeepsQuestionAndScriptedAnswers) {
  // The scripted answers are used up in order: true, then false; the third question falls back to
  // defaultAnswer.
  MessageBoxRecorder boxes({true, false}, /*defaultAnswer=*/true);
  EXPECT_TRUE(AskYesNo("Törli a számlát?"));
  EXPECT_FALSE(AskYesNoLines({"Első sor", "Második sor"}));
  EXPECT_TRUE(AskYesNo("A forgatókönyv elfogyott"));  // the default answer
  ASSERT_EQ(boxes.Boxes().size(), 3u);
  EXPECT_EQ(boxes.Boxes()[0].kind, BoxKind::Question);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Kérdés");
  EXPECT_EQ(boxes.Boxes()[0].text, "Törli a számlát?");
  EXPECT_TRUE(boxes.Boxes()[0].answer);
  // Every line gets its own CRLF, the last one included.
  EXPECT_EQ(boxes.Boxes()[1].text, "Első sor\r\nMásodik sor\r\n");
  EXPECT_FALSE(boxes.Boxes()[1].answer);
}

TEST(MessageBoxes, KindsCaptionsAndTexts) {
  MessageBoxRecorder boxes;
  ShowErrorMessage("e");
  ShowInfoMessage("i");
  ShowWarningMessage("w");
  ShowErrorLines({"a", "b"});
  // An empty list still produces a box, with empty text.
  ShowWarningLines({});
  ShowPrefixedError("rossz");
  ShowPrefixedWarning("vigyázat");
  const struct { BoxKind kind; const char* caption; const char* text; } expected[] = {
      {BoxKind::Error, "Hiba", "e"},
      {BoxKind::Information, "Információ", "i"},
      {BoxKind::Warning, "Figyelmeztetés", "w"},
      {BoxKind::Error, "Hiba", "a\r\nb\r\n"},
      {BoxKind::Warning, "Figyelmeztetés", ""},
      {BoxKind::Error, "Hiba", "HIBA: \r\nrossz"},
      {BoxKind::Warning, "Figyelmeztetés", "HIBA: \r\nvigyázat"},
  };
  // A wrong count ends the test here, before the loop could index past the recorded boxes.
  ASSERT_EQ(boxes.Boxes().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(boxes.Boxes()[i].kind, expected[i].kind) << i;
    EXPECT_EQ(boxes.Boxes()[i].caption, QString::fromUtf8(expected[i].caption)) << i;
    EXPECT_EQ(boxes.Boxes()[i].text, QString::fromUtf8(expected[i].text)) << i;
  }
  // "e", the two-line box and "rossz".
  EXPECT_EQ(boxes.Count(BoxKind::Error), 3);
}

TEST(MessageBoxes, RecorderPutsBackThePresenterBefore) {
  EXPECT_EQ(CurrentMessageBoxPresenter(), nullptr);
  {
    MessageBoxRecorder outer;
    {
      MessageBoxRecorder inner({true});
      EXPECT_TRUE(AskYesNo("?"));
      // Only the innermost recorder sees the question.
      EXPECT_EQ(outer.Boxes().size(), 0u);
    }
    EXPECT_EQ(CurrentMessageBoxPresenter(), &outer);
  }
  EXPECT_EQ(CurrentMessageBoxPresenter(), nullptr);
  EXPECT_FALSE(AskYesNo("without a presenter a question answers No"));
}
