/*
 * Converts texts by small independent functions, several of them driven by tables: the HTML
 * references, the upper-case letters and the accent pairs. The decoder applies its tables one
 * entry after another, while the encoders and FillSkeleton build their output in one pass and so
 * never process their own output again. UpperCased and UpperCasedUtf8 share one table and fall
 * back to Qt for a whole text the table cannot serve.
 */
#include "core/TextUtils.h"

#include "core/Basics.h"
#include "core/Codec.h"
#include "core/Numbers.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QRandomGenerator>

#include <array>
#include <iterator>

namespace ledvik {

// The last blank is the cut because the amount may hold blanks as thousands marks. A text with no
// blank gives 0 even when it is a number: "1234" gives 0, "1234 Ft" gives 1234.
double LeadingNumber(const QString& text) {
  const int blank = text.lastIndexOf(u' ');
  if (blank < 0) return 0;
  const QString number = text.left(blank);
  return IsValidAmountText(number) ? AmountTextToFloat(number) : 0;
}

double ParseAmountText(const QString& text, QChar decimalSeparator) {
  double v = 0;
  return TryParseAmountText(QString(text).remove(QStringLiteral(" Ft")), v, decimalSeparator) ? v : 0;
}

double PrintedAmountText(const QString& text) {
  // With no " Ft" indexOf gives -1, and left(-1) is the whole text.
  QString s = text.left(text.indexOf(QStringLiteral(" Ft")));
  // "1 234,50 Ft/db" has no "." and is read with "," as decimal separator; "1,234.50 Ft/db" loses
  // its "," first and is read with ".". Both give 1234.5.
  if (!s.contains(u'.')) return ParseAmountText(s, u',');
  return ParseAmountText(s.remove(u','), u'.');
}

QString ControlsAsBlanks(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c.category() == QChar::Other_Control) c = u' ';
  return out;
}

QString FixedWidth(const QString& text, int width) {
  const QString clean = ControlsAsBlanks(text);
  // The length is compared before trimming, so leading blanks count: "  abc" at width 4 gives "
  // ab", but at width 6 it gives "abc" and three blanks.
  if (clean.size() > width) return clean.left(width);
  return Trim(clean).leftJustified(width, u' ');
}

QString SpreadsheetText(const QString& cell) {
  // An amount as the program writes it: a minus sign before digits in groups,
  // a plus sign before bare digits only ("+36 1 234 5678" is a phone number,
  // which a spreadsheet would run as a formula).
  static const QRegularExpression number(
      QStringLiteral("^(?:-\\d[\\d \u00a0.,]*|\\+\\d+(?:[.,]\\d+)?)(?: ?Ft)?$"));
  if (cell.isEmpty()) return cell;
  // A spreadsheet skips leading blanks and line breaks and takes the
  // full-width signs as the plain ones.
  qsizetype start = 0;
  while (start < cell.size() && cell[start].isSpace()) ++start;
  // A cell of nothing but blanks leaves a null character here, which equals none of the signs
  // below.
  const QChar first = start < cell.size() ? cell[start] : QChar();
  const bool formula = start > 0 && (cell.front() == u'\t' || cell.front() == u'\r' || cell.front() == u'\n');
  const bool sign = first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\uff1d' ||
                    first == u'\uff0b' || first == u'\uff0d' || first == u'\uff20';
  if (!formula && !sign) return cell;
  // The number exemption holds only without leading blanks. "-1 500 Ft" stays as it is, while
  // "-1+2", " -5" and "+36 1 234 5678" get the apostrophe.
  if (start == 0 && number.match(cell).hasMatch()) return cell;
  return u'\'' + cell;
}

QString TextAfterFirstSpace(const QString& text) {
  // The cut keeps the blank itself and Trim removes it: "1051 Budapest" gives "Budapest" here and
  // "1051" from TextBeforeFirstSpace. A text that starts with a blank has an empty first half.
  const int blank = text.indexOf(u' ');
  return blank < 0 ? text : Trim(text.mid(blank));
}

QString TextBeforeFirstSpace(const QString& text) {
  const int blank = text.indexOf(u' ');
  return blank < 0 ? text : Trim(text.left(blank));
}

namespace {

struct NamedReference {
  const char* name;
  unsigned char code;
};

// In the order they are replaced; the old alternative names follow their
// standard ones, and "&not" has never had its semicolon.
const NamedReference kNamed[] = {
    {"&quot;", 34},    {"&amp;", 38},     {"&lt;", 60},      {"&gt;", 62},     {"&nbsp;", 160},
    {"&iexcl;", 161},  {"&cent;", 162},   {"&pound;", 163},  {"&curren;", 164}, {"&yen;", 165},
    {"&brvbar;", 166}, {"&brkbar;", 166}, {"&sect;", 167},   {"&uml;", 168},   {"&die;", 168},
    {"&copy;", 169},   {"&ordf;", 170},   {"&laquo;", 171},  {"&not", 172},    {"&shy;", 173},
    {"&reg;", 174},    {"&macr;", 175},   {"&hibar;", 175},  {"&deg;", 176},   {"&plusmn;", 177},
    {"&sup2;", 178},   {"&sup3;", 179},   {"&acute;", 180},  {"&micro;", 181}, {"&para;", 182},
    {"&middot;", 183}, {"&cedil;", 184},  {"&sup1;", 185},   {"&ordm;", 186},  {"&raquo;", 187},
    {"&frac14;", 188}, {"&frac12;", 189}, {"&frac34;", 190}, {"&iquest;", 191}, {"&Agrave;", 192},
    {"&Aacute;", 193}, {"&Acirc;", 194},  {"&Atilde;", 195}, {"&Auml;", 196},  {"&Aring;", 197},
    {"&AElig;", 198},  {"&Ccedil;", 199}, {"&Egrave;", 200}, {"&Eacute;", 201}, {"&Ecirc;", 202},
    {"&Euml;", 203},   {"&Igrave;", 204}, {"&Iacute;", 205}, {"&Icirc;", 206}, {"&Iuml;", 207},
    {"&ETH;", 208},    {"&Ntilde;", 209}, {"&Ograve;", 210}, {"&Oacute;", 211}, {"&Ocirc;", 212},
    {"&Otilde;", 213}, {"&Ouml;", 214},   {"&times;", 215},  {"&Oslash;", 216}, {"&Ugrave;", 217},
    {"&Uacute;", 218}, {"&Ucirc;", 219},  {"&Uuml;", 220},   {"&Yacute;", 221}, {"&THORN;", 222},
    {"&szlig;", 223},  {"&agrave;", 224}, {"&aacute;", 225}, {"&acirc;", 226}, {"&atilde;", 227},
    {"&auml;", 228},   {"&aring;", 229},  {"&aelig;", 230},  {"&ccedil;", 231}, {"&egrave;", 232},
    {"&eacute;", 233}, {"&ecirc;", 234},  {"&euml;", 235},   {"&igrave;", 236}, {"&iacute;", 237},
    {"&icirc;", 238},  {"&iuml;", 239},   {"&eth;", 240},    {"&ntilde;", 241}, {"&ograve;", 242},
    {"&oacute;", 243}, {"&ocirc;", 244},  {"&otilde;", 245}, {"&ouml;", 246},  {"&divide;", 247},
    {"&oslash;", 248}, {"&ugrave;", 249}, {"&uacute;", 250}, {"&ucirc;", 251}, {"&uuml;", 252},
    {"&yacute;", 253}, {"&thorn;", 254},  {"&yuml;", 255},
};
static_assert(std::size(kNamed) == 103);

// The characters the mail texts carry as numeric references, in order; the
// four double-acute letters have their Unicode codes, the rest Latin-1 ones.
const char16_t kNumeric[] = u"\"&#; !$\u0171%'()*+,-./:\u0170<=>?@[\\]^_`{|}~"
                            u"ÁÉÍÓÖÚÜßáäéíóöúü\u0151\u0150";
// The subtracted 1 is the terminating NUL, which also ends the loop in DecodeHtmlEntities.
static_assert(std::size(kNumeric) - 1 == 53);

QString NumericReference(QChar c) { return QStringLiteral("&#%1;").arg(c.unicode()); }

}  // namespace

QString DecodeHtmlEntities(const QString& text) {
  if (!text.contains(u'&')) return text;
  QString s = text;
  // The table order matters, since a replacement can form a new reference: "&amp;lt;" becomes
  // "&lt;" and, as "&lt;" comes later in the table, ends as "<".
  for (const NamedReference& r : kNamed) {
    const QLatin1String name(r.name);
    if (s.contains(name)) s.replace(name, FromLatin2(QByteArray(1, char(r.code))));
  }
  for (const char16_t* p = kNumeric; *p; ++p) {
    const QString ref = NumericReference(QChar(*p));
    if (s.contains(ref)) s.replace(ref, QString(QChar(*p)));
  }
  return s;
}

QString EncodeHtmlEntities(const QString& text) {
  const QStringView table(kNumeric);
  QString out;
  out.reserve(text.size());
  // The table holds "&", "#" and ";" themselves, so replacing over the result would encode the
  // references again. "a b!" gives "a&#32;b&#33;".
  for (QChar c : text) out += table.contains(c) ? NumericReference(c) : QString(c);
  return out;
}

QString EncodeDoubleAcute(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    // The code is the decimal Unicode value: "ő" (0x0151) becomes "&#337;".
    out += (u == 0x0151 || u == 0x0171 || u == 0x0150 || u == 0x0170) ? NumericReference(c) : QString(c);
  }
  return out;
}

QString FillSkeleton(const QString& skeleton, const QStringList& values) {
  QString out;
  int next = 0;
  for (int i = 0; i < skeleton.size(); ++i) {
    if (skeleton[i] == u'%' && i + 1 < skeleton.size() && (skeleton[i + 1] == u's' || skeleton[i + 1] == u'd')) {
      // When the values run out, value() gives an empty text, so a surplus placeholder vanishes.
      // "%%s" with the value 5 gives "%5", as the first "%" is not followed by "s" or "d".
      out += values.value(next++);
      ++i;
    } else {
      out += skeleton[i];
    }
  }
  return out;
}

namespace {

// The table covers the codes below 0x180. kUpperWhole is not an upper-case letter but a mark for a
// character whose upper-case form is longer than one UTF-16 unit.
constexpr char16_t kUpperTableEnd = 0x180, kUpperWhole = 0xFFFF;

// Filled from toUpper itself, so the table cannot disagree with it.
const std::array<char16_t, kUpperTableEnd>& UpperTable() {
  static const auto table = [] {
    std::array<char16_t, kUpperTableEnd> t{};
    for (char16_t c = 0; c < kUpperTableEnd; ++c) {
      const QString upper = QString(QChar(c)).toUpper();
      t[c] = upper.size() == 1 ? upper[0].unicode() : kUpperWhole;
    }
    return t;
  }();
  return table;
}

}  // namespace

QString UpperCased(const QString& text) {
  const auto& table = UpperTable();
  const qsizetype n = text.size();
  QString out(n, Qt::Uninitialized);
  const auto* in = reinterpret_cast<const char16_t*>(text.constData());
  char16_t* to = reinterpret_cast<char16_t*>(out.data());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = in[i];
    // The part already written to out is dropped, because toUpper may change the length and the
    // loop cannot.
    if (c >= kUpperTableEnd || table[c] == kUpperWhole) return text.toUpper();
    to[i] = table[c];
  }
  return out;
}

QByteArray UpperCasedUtf8(const QByteArray& utf8) {
  const auto& table = UpperTable();
  const qsizetype n = utf8.size();
  QByteArray out(n, Qt::Uninitialized);  // an upper-case letter never takes more bytes here
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.constData());
  char* to = out.data();
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned char b = in[i];
    if (b < 0x80) {
      *to++ = char(table[b]);
      continue;
    }
    // Two-byte letters the table holds; anything else goes the long way whole.
    if ((b & 0xE0) != 0xC0 || i + 1 >= n || (in[i + 1] & 0xC0) != 0x80)
      return UpperCased(QString::fromUtf8(utf8)).toUtf8();
    // Joins the five low bits of the lead byte and the six of the next: "ő" is C5 91, which gives
    // 0x151; its upper case 0x150 is written back as C5 90.
    const char16_t c = char16_t(((b & 0x1F) << 6) | (in[i + 1] & 0x3F));
    // A code below 0x80 in two bytes is malformed UTF-8 and is left to fromUtf8. A result from
    // 0x800 up would need three bytes, more than out has reserved for this letter.
    if (c < 0x80 || c >= kUpperTableEnd || table[c] == kUpperWhole || table[c] >= 0x800)
      return UpperCased(QString::fromUtf8(utf8)).toUtf8();
    const char16_t u = table[c];
    // Some two-byte letters have a one-byte upper case: dotless "ı" becomes "I". That is why out
    // is cut to the written length at the end.
    if (u < 0x80) {
      *to++ = char(u);
    } else {
      *to++ = char(0xC0 | (u >> 6));
      *to++ = char(0x80 | (u & 0x3F));
    }
    ++i;
  }
  out.truncate(to - out.constData());
  return out;
}

QString StripAccents(const QString& text) {
  // The two strings pair up by position, so a letter added to one needs its partner at the same
  // place in the other; the assertion checks only their lengths. "Árvíz tűrő" gives "Arviz_turo".
  static const QString from = QStringLiteral("áíűőüöúóéÁÍŰŐÜÖÚÓÉ ");
  static_assert(sizeof(u"áíűőüöúóéÁÍŰŐÜÖÚÓÉ ") == sizeof(u"aiuououoeAIUOUOUOE_"));
  static const QString to = QStringLiteral("aiuououoeAIUOUOUOE_");
  QString out = text;
  for (QChar& c : out) {
    const int i = from.indexOf(c);
    if (i >= 0) c = to[i];
  }
  return out;
}

QString CleanIdentifier(const QString& text) {
  QString out;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '-' || u == '.' || u == '@' || u == '_' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
        (u >= 'a' && u <= 'z'))
      out += c;
  }
  return out;
}

QString Base64EncodeText(const QString& text) { return QString::fromLatin1(ToLatin2(text).toBase64()); }

// fromBase64 skips characters outside the Base64 alphabet, so line breaks inside the text do no
// harm.
QString Base64DecodeText(const QString& text) {
  return FromLatin2(QByteArray::fromBase64(text.toLatin1()));
}

// The digest depends on the Latin-2 bytes: "ő" is hashed as the one byte F5, so hashing the UTF-8
// form would give another digest.
QByteArray MD5String(const QString& text) {
  return QCryptographicHash::hash(ToLatin2(text), QCryptographicHash::Md5);
}

QString MD5Print(const QByteArray& digest) { return QString::fromLatin1(digest.toHex().toUpper()); }

QString RandomPassword(int length) {
  static const QString chars = QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
  const int n = qMax(1, qMin(length, 20));
  QString out;
  // bounded() excludes its upper limit, so the index stays within chars.
  for (int i = 0; i < n; ++i) out += chars[QRandomGenerator::system()->bounded(chars.size())];
  return out;
}

}  // namespace ledvik
