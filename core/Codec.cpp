#include "core/Codec.h"

#include <iconv.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace ledvik {
namespace {

// Both directions are plain tables, built once from the C library's converters:
// decoding is one look-up per byte, encoding one per UTF-16 unit.
struct Table {
  std::array<char16_t, 256> toUnicode{};
  std::vector<unsigned char> fromUnicode = std::vector<unsigned char>(65536, '?');
  std::vector<bool> mapped = std::vector<bool>(65536, false);
};

Table BuildTable(const char* name) {
  Table t;
  iconv_t cd = iconv_open("UTF-16LE", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("codec: no converter for ") + name);
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[8] = {};
    char* pin = &in;
    char* pout = out;
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1) || sizeof out - outLeft != 2) {
      t.toUnicode[b] = u'\uFFFD';
      continue;
    }
    char16_t u = static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8);
    t.toUnicode[b] = u;
    if (!t.mapped[u]) {
      t.fromUnicode[u] = static_cast<unsigned char>(b);
      t.mapped[u] = true;
    }
  }
  iconv_close(cd);
  return t;
}

// Built on first use; a function's static, not std::call_once, which costs a
// look-up of thread-local state on every call (one a fetched value).
const Table& TableFor(CodePage page) {
  static const std::array<Table, 3> tables{BuildTable("ISO-8859-2"), BuildTable("CP1250"), BuildTable("CP852")};
  return tables[static_cast<int>(page)];
}

}  // namespace

QByteArray Encode(CodePage page, const QString& text) {
  const Table& t = TableFor(page);
  QByteArray out;
  out.resize(text.size());
  char* p = out.data();
  for (QChar c : text) *p++ = static_cast<char>(t.fromUnicode[c.unicode()]);
  return out;
}

bool CanEncode(CodePage page, const QString& text) {
  const Table& t = TableFor(page);
  for (QChar c : text)
    if (!t.mapped[c.unicode()]) return false;
  return true;
}

QString Decode(CodePage page, const char* bytes, int length) {
  const Table& t = TableFor(page);
  QString out(length, Qt::Uninitialized);
  QChar* p = out.data();
  for (int i = 0; i < length; ++i) *p++ = QChar(t.toUnicode[static_cast<unsigned char>(bytes[i])]);
  return out;
}

void AppendAsUtf8(CodePage page, const char* bytes, int length, QByteArray& out) {
  // Most values (numbers, dates, codes) are ASCII, the same bytes in UTF-8.
  int ascii = 0;
  while (ascii < length && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
  if (ascii == length) {
    out.append(bytes, length);
    return;
  }
  const Table& t = TableFor(page);
  const qsizetype at = out.size();
  out.resize(at + qsizetype(length) * 3);  // a code page's character is at most three UTF-8 bytes
  char* p = out.data() + at;
  for (int i = 0; i < length; ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      *p++ = char(b);
      continue;
    }
    const char16_t u = t.toUnicode[b];
    if (u < 0x800) {
      *p++ = char(0xC0 | (u >> 6));
      *p++ = char(0x80 | (u & 0x3F));
    } else {
      *p++ = char(0xE0 | (u >> 12));
      *p++ = char(0x80 | ((u >> 6) & 0x3F));
      *p++ = char(0x80 | (u & 0x3F));
    }
  }
  out.resize(p - out.constData());
}

QString FitLatin2(const QString& text, int maxBytes) {
  return FromLatin2(ToLatin2(text.left(qMax(0, maxBytes))));
}

QString Decode(CodePage page, const QByteArray& bytes) { return Decode(page, bytes.constData(), int(bytes.size())); }

}  // namespace ledvik
