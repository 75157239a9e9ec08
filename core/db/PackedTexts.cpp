/*
 * Packs a list of texts into one byte block and reads single texts back by index. Both assigning
 * and appending gather the bytes and running end offsets first, then hand them to Pack, which lays
 * out a fresh block. Reading goes the other way: the header gives count and offset width, two
 * neighbouring ends bound a text, and the flag decides how its bytes are decoded. Replacing goes
 * through a full unpack and reassign.
 */
#include "core/db/PackedTexts.h"

#include <cstring>
#include <vector>

namespace ledvik {

namespace {

constexpr int kHeader = 4;

quint32 ReadEnd(const char* at, int width) {
  if (width == 2) {
    quint16 v;
    std::memcpy(&v, at, 2);
    return v;
  }
  quint32 v;
  std::memcpy(&v, at, 4);
  return v;
}

// The block of count texts lying back to back in bytes, text i ending at ends[i].
QByteArray Pack(const char* bytes, const quint32* ends, int count, bool utf16) {
  // Ends never fall, so the last one is both the byte total and the largest value to store. Texts
  // "ab", "", "c" have ends 2, 2, 3: width 2, and a block of 4 + 3 * 2 + 3 = 13 bytes. A total of
  // 65535 still fits width 2; 65536 takes 4.
  const quint32 total = count > 0 ? ends[count - 1] : 0;
  const int width = total <= 0xFFFF ? 2 : 4;
  QByteArray block(kHeader + qsizetype(count) * width + total, Qt::Uninitialized);
  char* p = block.data();
  const quint16 n = quint16(count);
  std::memcpy(p, &n, 2);
  p[2] = char(width);
  p[3] = utf16 ? 1 : 0;
  char* endsAt = p + kHeader;
  for (int i = 0; i < count; ++i) {
    if (width == 2) {
      const quint16 e = quint16(ends[i]);
      std::memcpy(endsAt + i * 2, &e, 2);
    } else {
      std::memcpy(endsAt + i * 4, &ends[i], 4);
    }
  }
  if (total > 0) std::memcpy(endsAt + qsizetype(count) * width, bytes, total);
  return block;
}

bool AllValid(const QStringList& texts) {
  for (const QString& t : texts)
    if (!t.isValidUtf16()) return false;
  return true;
}

}  // namespace

int TPackedTexts::Count() const {
  if (FBlock.size() < kHeader) return 0;
  quint16 n;
  std::memcpy(&n, FBlock.constData(), 2);
  return n;
}

// An empty block counts as UTF-8, so Append can start from a cleared object.
bool TPackedTexts::Utf8() const { return FBlock.size() < kHeader || FBlock.constData()[3] == 0; }

int TPackedTexts::Width() const { return FBlock.constData()[2]; }

quint32 TPackedTexts::End(int i) const { return ReadEnd(FBlock.constData() + kHeader + i * Width(), Width()); }

QByteArrayView TPackedTexts::Bytes(int i) const {
  // A text starts where the one before ends: with ends 2, 2, 3, text 1 is empty and text 2 is byte
  // 2 alone. The index must be below Count(), as nothing here checks it.
  const quint32 start = i == 0 ? 0 : End(i - 1);
  const quint32 end = End(i);
  const char* data = FBlock.constData() + kHeader + qsizetype(Count()) * Width();
  return QByteArrayView(data + start, qsizetype(end - start));
}

QString TPackedTexts::Text(int i) const {
  const QByteArrayView bytes = Bytes(i);
  if (bytes.isEmpty()) return QString();
  if (Utf8()) return QString::fromUtf8(bytes);
  QString text(bytes.size() / 2, Qt::Uninitialized);
  std::memcpy(text.data(), bytes.data(), size_t(bytes.size()));
  return text;
}

QStringList TPackedTexts::Texts() const {
  QStringList texts;
  const int n = Count();
  texts.reserve(n);
  for (int i = 0; i < n; ++i) texts << Text(i);
  return texts;
}

void TPackedTexts::AssignUtf8(QByteArrayView bytes, const quint32* ends, int count) {
  FBlock = Pack(bytes.data(), ends, count, false);
}

void TPackedTexts::Assign(const QStringList& texts) {
  // One text with a lone surrogate turns the whole block to UTF-16, since the flag covers all
  // texts.
  const bool utf8 = AllValid(texts);
  QByteArray bytes;
  std::vector<quint32> ends;
  ends.reserve(size_t(texts.size()));
  for (const QString& t : texts) {
    if (utf8) bytes += t.toUtf8();
    else bytes.append(reinterpret_cast<const char*>(t.constData()), t.size() * 2);
    ends.push_back(quint32(bytes.size()));
  }
  FBlock = Pack(bytes.constData(), ends.data(), int(ends.size()), !utf8);
}

void TPackedTexts::Append(const QStringList& texts) {
  if (!Utf8() || !AllValid(texts)) {
    Assign(Texts() + texts);
    return;
  }
  // UTF-8 all through: the bytes are moved over as they are.
  const int have = Count();
  std::vector<quint32> ends;
  ends.reserve(size_t(have + texts.size()));
  QByteArray bytes;
  if (have > 0) {
    bytes = QByteArray(FBlock.constData() + kHeader + qsizetype(have) * Width(), End(have - 1));
    // Old ends stay true because new bytes only follow them; Pack picks the width again from the
    // new total.
    for (int i = 0; i < have; ++i) ends.push_back(End(i));
  }
  for (const QString& t : texts) {
    bytes += t.toUtf8();
    ends.push_back(quint32(bytes.size()));
  }
  FBlock = Pack(bytes.constData(), ends.data(), int(ends.size()), false);
}

void TPackedTexts::Replace(int i, const QString& text) {
  QStringList texts = Texts();
  // An index out of range leaves the texts as they were.
  if (i >= 0 && i < texts.size()) texts[i] = text;
  Assign(texts);
}

}  // namespace ledvik
