#include "tests/support/MessageBoxRecorder.h"

namespace ledvik::test {

MessageBoxRecorder::MessageBoxRecorder(std::initializer_list<bool> answers, bool defaultAnswer)
    : previous_(SetMessageBoxPresenter(this)), answers_(answers), defaultAnswer_(defaultAnswer) {}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxPresenter(previous_); }

bool MessageBoxRecorder::Present(BoxKind kind, const QString& caption, const QString& text) {
  bool answer = false;
  if (kind == BoxKind::Question) answer = answers_.isEmpty() ? defaultAnswer_ : answers_.takeFirst();
  boxes_.push_back({kind, caption, text, answer});
  return answer;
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
