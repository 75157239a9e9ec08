/*
 * Translates Qt key events into the old numeric key codes and the text they typed, and measures
 * list text for column widths. VirtualKeyOf does the mapping; the search-key test and KeyToChar
 * build on its code.
 */
#include "ui/KeyEvents.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QWidget>

namespace ledvik {

namespace {

// The keys beside the letters, by the character they give: the Hungarian
// layout's accented letters and the US layout's punctuation.
int OemKeyOf(QChar c) {
  // Lowering first makes É give 186 like é. Shifted signs such as ':' are not listed and give 0.
  switch (c.toLower().unicode()) {
    case 0x00E9: case ';': return 186;
    case 0x00F3: case '=': return 187;
    case ',': return 188;
    case '-': return 189;
    case '.': return 190;
    case 0x00FC: case '/': return 191;
    case 0x00F6: case '`': return 192;
    case 0x0151: case '[': return 219;
    case 0x0171: case '\\': return 220;
    case 0x00FA: case ']': return 221;
    case 0x00E1: case '\'': return 222;
    case 0x00ED: return 226;
    default: return 0;
  }
}

}  // namespace

int VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  // The keypad comes first because Qt gives its digits the same key values as the top row: keypad
  // 5 is 96 + 5 = 101, top-row 5 is 53. Keypad Enter falls through to 13.
  if (event.modifiers() & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 96 + (key - Qt::Key_0);
    if (key == Qt::Key_Asterisk) return 106;
    if (key == Qt::Key_Plus) return 107;
    if (key == Qt::Key_Minus) return 109;
    if (key == Qt::Key_Period || key == Qt::Key_Comma) return 110;
    if (key == Qt::Key_Slash) return 111;
  }
  switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    default: break;
  }
  // Qt's values for digits and capital letters equal the old codes, so they pass unchanged.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  return event.text().isEmpty() ? 0 : OemKeyOf(event.text()[0]);
}

bool IsSearchKey(const QKeyEvent& event) { return IsSearchKey(VirtualKeyOf(event)); }

QString KeyToText(const QKeyEvent& event) { return event.text().left(2); }

QChar KeyToChar(const QKeyEvent& event) {
  const QInputMethod* im = QGuiApplication::inputMethod();
  const bool hungarian = im && im->locale().language() == QLocale::Hungarian;
  return KeyToChar(VirtualKeyOf(event), hungarian, KeyToText(event));
}

int ColumnTextWidth(const QString& text, const QWidget* control) {
  const QFontMetrics metrics(control->font());
  int widest = 0;
  // "\r\n" stands first in the pattern so that such a pair is one break. An empty text measures 0
  // and gives 25.
  for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
    widest = qMax(widest, metrics.horizontalAdvance(line));
  return widest + 25;
}

}  // namespace ledvik
