/*
 * Records each box shown and answers questions from two queues, one of yes/no answers and one of
 * three-way choices. The constructor installs the recorder as presenter and the destructor puts
 * back the one it replaced, so nested recorders must end in reverse order.
 */
#include "tests/support/MessageBoxRecorder.h"

namespace ledvik::test {

MessageBoxRecorder::MessageBoxRecorder(std::initializer_list<bool> answers, bool defaultAnswer)
    : previous_(SetMessageBoxPresenter(this)), answers_(answers), defaultAnswer_(defaultAnswer) {}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxPresenter(previous_); }

bool MessageBoxRecorder::Present(BoxKind kind, const QString& caption, const QString& text) {
  bool answer = false;
  // Only a Question takes an answer from the queue; other kinds record false and leave the script
  // where it was.
  if (kind == BoxKind::Question) answer = answers_.isEmpty() ? defaultAnswer_ : answers_.takeFirst();
  boxes_.push_back({kind, caption, text, answer});
  return answer;
}

BoxAnswer MessageBoxRecorder::PresentYesNoCancel(const QString& caption, const QString& text) {
  if (choices_.isEmpty()) {
    const bool yes = Present(BoxKind::Question, caption, text);
    // Present has just added this box with the choice No, so back() is that entry. Cancel can come
    // only from choices_.
    boxes_.back().choice = yes ? BoxAnswer::Yes : BoxAnswer::No;
    return boxes_.back().choice;
  }
  const BoxAnswer choice = choices_.takeFirst();
  boxes_.push_back({BoxKind::Question, caption, text, choice == BoxAnswer::Yes, choice});
  return choice;
}

void MessageBoxRecorder::ScriptChoices(std::initializer_list<BoxAnswer> choices) {
  for (BoxAnswer choice : choices) choices_.append(choice);
}

void MessageBoxRecorder::Script(std::initializer_list<bool> answers) {
  for (bool answer : answers) answers_.append(answer);
}

QStringList MessageBoxRecorder::Texts() const {
  QStringList texts;
  for (const RecordedBox& box : boxes_) texts.append(box.text);
  return texts;
}

QStringList MessageBoxRecorder::Texts(BoxKind kind) const {
  QStringList texts;
  for (const RecordedBox& box : boxes_)
    if (box.kind == kind) texts.append(box.text);
  return texts;
}

}  // namespace ledvik::test
