#pragma once
// The program's modal message boxes in their four kinds. Every box goes through
// the installed MessageBoxPresenter: QtMessageBoxPresenter (ui/) in the
// program, MessageBoxRecorder in tests. With none installed (batch runs) a box
// is written to the log and a question answers No.
#include <QString>
#include <QStringList>

namespace ledvik {

enum class BoxKind { Error, Information, Warning, Question };
// The answer to a question that can also be cancelled.
enum class BoxAnswer { Yes, No, Cancel };

class MessageBoxPresenter {
 public:
  virtual ~MessageBoxPresenter() = default;
  // Shows one box; for a question the result is true when Yes was chosen,
  // for the other kinds it is ignored.
  virtual bool Present(BoxKind kind, const QString& caption, const QString& text) = 0;
  // A question with Yes, No and Cancel; a presenter without one of its own
  // asks Yes or No.
  virtual BoxAnswer PresentYesNoCancel(const QString& caption, const QString& text) {
    return Present(BoxKind::Question, caption, text) ? BoxAnswer::Yes : BoxAnswer::No;
  }
};

// Installs a presenter (not owned; nullptr for none) and answers the one before.
MessageBoxPresenter* SetMessageBoxPresenter(MessageBoxPresenter* presenter);
MessageBoxPresenter* CurrentMessageBoxPresenter();

// "Hiba", "Információ", "Figyelmeztetés", "Kérdés".
QString BoxCaption(BoxKind kind);

void ShowErrorMessage(const QString& text);
void ShowInfoMessage(const QString& text);
void ShowWarningMessage(const QString& text);
bool AskYesNo(const QString& text);
// Yes the default, Escape answers Cancel; Cancel without a presenter.
BoxAnswer AskYesNoCancel(const QString& text);
void ShowErrorLines(const QStringList& lines);
bool AskYesNoLines(const QStringList& lines);
void ShowWarningLines(const QStringList& lines);
// "HIBA: " CR LF + text, as an error or as a warning.
void ShowPrefixedError(const QString& text);
void ShowPrefixedWarning(const QString& text);

// Every line followed by CR LF, the last one too; no lines give "".
QString JoinLines(const QStringList& lines);

}  // namespace ledvik
