/*
 * Sends a box to the installed presenter, or to the log when there is none. The Show and Ask
 * helpers build their text and end in Present; AskYesNoCancel calls the presenter itself, because
 * Present can carry only two answers. The installed pointer is the one piece of shared state.
 */
#include "core/MessageBoxes.h"

#include "core/Log.h"

#include <atomic>

namespace ledvik {

namespace {

// Atomic for the pointer alone: a presenter has to outlive the calls that have already loaded it,
// so it is uninstalled before it is destroyed.
std::atomic<MessageBoxPresenter*> installed{nullptr};

bool Present(BoxKind kind, const QString& text) {
  const QString caption = BoxCaption(kind);
  if (MessageBoxPresenter* presenter = installed.load()) return presenter->Present(kind, caption, text);
  Log(QStringLiteral("<MessageBox>: ") + caption + QStringLiteral(": ") + text);
  return false;
}

const QString kErrorPrefix = QStringLiteral("HIBA: \r\n");

}  // namespace

MessageBoxPresenter* SetMessageBoxPresenter(MessageBoxPresenter* presenter) {
  return installed.exchange(presenter);
}

MessageBoxPresenter* CurrentMessageBoxPresenter() { return installed.load(); }

QString BoxCaption(BoxKind kind) {
  switch (kind) {
    case BoxKind::Error: return QStringLiteral("Hiba");
    case BoxKind::Information: return QStringLiteral("Információ");
    case BoxKind::Warning: return QStringLiteral("Figyelmeztetés");
    case BoxKind::Question: return QStringLiteral("Kérdés");
  }
  return QString();
}

void ShowErrorMessage(const QString& text) { Present(BoxKind::Error, text); }
void ShowInfoMessage(const QString& text) { Present(BoxKind::Information, text); }
void ShowWarningMessage(const QString& text) { Present(BoxKind::Warning, text); }
bool AskYesNo(const QString& text) { return Present(BoxKind::Question, text); }
BoxAnswer AskYesNoCancel(const QString& text) {
  // Loaded once into a local, so a presenter removed by another thread after the test does not
  // turn the call into one on null.
  if (MessageBoxPresenter* presenter = installed.load())
    return presenter->PresentYesNoCancel(BoxCaption(BoxKind::Question), text);
  Present(BoxKind::Question, text);  // logged
  return BoxAnswer::Cancel;
}
void ShowErrorLines(const QStringList& lines) { ShowErrorMessage(JoinLines(lines)); }
bool AskYesNoLines(const QStringList& lines) { return AskYesNo(JoinLines(lines)); }
void ShowWarningLines(const QStringList& lines) { ShowWarningMessage(JoinLines(lines)); }
void ShowPrefixedError(const QString& text) { ShowErrorMessage(kErrorPrefix + text); }
void ShowPrefixedWarning(const QString& text) { ShowWarningMessage(kErrorPrefix + text); }

// The lines "a" and "b" give "a\r\nb\r\n".
QString JoinLines(const QStringList& lines) {
  QString joined;
  for (const QString& line : lines) joined += line + QStringLiteral("\r\n");
  return joined;
}

}  // namespace ledvik
