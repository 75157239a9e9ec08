#pragma once
// Qt key events seen as the old virtual key codes of core/Keys.h, and the
// column width of a list control's text.
#include "core/Keys.h"

#include <QString>

class QKeyEvent;
class QWidget;

namespace ledvik {

// The old virtual key code of the event, 0 for a key it has none for.
int VirtualKeyOf(const QKeyEvent& event);
bool IsSearchKey(const QKeyEvent& event);
// The one or two characters the key produced, or an empty text.
QString KeyToText(const QKeyEvent& event);
// KeyToChar of the event under the current input language.
QChar KeyToChar(const QKeyEvent& event);

// The widest line of text in the control's font, + 25 pixels.
int ColumnTextWidth(const QString& text, const QWidget* control);

}  // namespace ledvik
