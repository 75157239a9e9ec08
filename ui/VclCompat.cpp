#include "ui/VclCompat.h"

#include <QPalette>
#include <QStringList>
#include <QStyle>
#include <QWidget>

namespace ledvik {

QColor VclColor(quint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

quint32 ColorToVcl(const QColor& color) {
  return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

void SetBackground(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  const QColor base = color.isValid() ? color : widget->style()->standardPalette().color(QPalette::Base);
  palette.setColor(QPalette::Base, base);
  widget->setPalette(palette);
}

void SetTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

QString VclMaskToQt(const QString& vclMask) {
  const QStringList fields = vclMask.split(u';');
  const QString mask = fields.value(0);
  QString out;
  for (int i = 0; i < mask.size(); ++i) {
    const QChar c = mask[i];
    switch (c.unicode()) {
      case '0': out += u'9'; break;  // required digit
      case '9': out += u'0'; break;  // optional digit
      case '#': out += u'#'; break;
      case 'L': out += u'A'; break;  // required letter
      case 'l': out += u'a'; break;
      case 'A': out += u'N'; break;  // required letter or digit
      case 'a': out += u'n'; break;
      case 'C': out += u'X'; break;  // required character
      case 'c': out += u'x'; break;
      case '!': break;               // blank trimming: Qt has no such switch
      case '_': out += u' '; break;  // a space the cursor skips
      case '>': out += u'>'; break;
      case '<':
        if (i + 1 < mask.size() && mask[i + 1] == u'>') {
          out += u'!';
          ++i;
        } else {
          out += u'<';
        }
        break;
      case '\\':
        if (i + 1 < mask.size()) {
          ++i;
          out += u'\\';
          out += mask[i];
        }
        break;
      default:
        // A literal of the old mask; escape it where Qt would read a mask
        // character or keeps the character reserved.
        if (QStringLiteral("AaNnXx90DdHhBb#><!\\[]{}").contains(c)) out += u'\\';
        out += c;
    }
  }
  // The old library's blank character is '_' unless the mask names another.
  const QString blank = fields.size() >= 3 && !fields[2].isEmpty() ? fields[2].left(1) : QStringLiteral("_");
  if (!out.isEmpty()) out += u';' + blank;
  return out;
}

}  // namespace ledvik
