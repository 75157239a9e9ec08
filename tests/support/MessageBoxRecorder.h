#pragma once
// Stands in for the message boxes in tests: keeps every box shown (kind,
// caption, text) and answers questions from a script, then with the default
// answer. Installs itself for its lifetime and puts back the presenter before:
//
//   ledvik::test::MessageBoxRecorder boxes({true});  // the first question: Yes
//   ... code under test ...
//   EXPECT_EQ(boxes.Texts(), QStringList{"Törli?\r\n"});
#include "core/MessageBoxes.h"

#include <QList>

#include <initializer_list>
#include <vector>

namespace ledvik::test {

struct RecordedBox {
  BoxKind kind;
  QString caption;
  QString text;
  bool answer;  // what the recorder answered (false for kinds that ask nothing)
  BoxAnswer choice = BoxAnswer::No;  // the answer of a Yes / No / Cancel question
};

class MessageBoxRecorder : public MessageBoxPresenter {
 public:
  explicit MessageBoxRecorder(std::initializer_list<bool> answers = {}, bool defaultAnswer = false);
  ~MessageBoxRecorder() override;
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  bool Present(BoxKind kind, const QString& caption, const QString& text) override;
  // Answered from the scripted choices, else Yes or No from the answers.
  BoxAnswer PresentYesNoCancel(const QString& caption, const QString& text) override;
  void ScriptChoices(std::initializer_list<BoxAnswer> choices);

  // Answers for the next questions, in order, after those scripted before.
  void Script(std::initializer_list<bool> answers);
  void SetDefaultAnswer(bool answer) { defaultAnswer_ = answer; }
  int UnusedAnswers() const { return static_cast<int>(answers_.size()); }

  const std::vector<RecordedBox>& Boxes() const { return boxes_; }
  QStringList Texts() const;
  QStringList Texts(BoxKind kind) const;
  int Count(BoxKind kind) const { return static_cast<int>(Texts(kind).size()); }
  void Clear() { boxes_.clear(); }

 private:
  MessageBoxPresenter* previous_;
  QList<bool> answers_;
  QList<BoxAnswer> choices_;
  bool defaultAnswer_;
  std::vector<RecordedBox> boxes_;
};

}  // namespace ledvik::test
