#include "core/Codec.h"

#include <iconv.h>

#include <array>
#include <mutex>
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

const Table& TableFor(CodePage page) {
  static std::once_flag once;
  static Table tables[3];
  std::call_once(once, [] {
    tables[0] = BuildTable("ISO-8859-2");
    tables[1] = BuildTable("CP1250");
    tables[2] = BuildTable("CP852");
  });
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
