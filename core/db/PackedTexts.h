#pragma once
// The texts of one result row in one block: UTF-8 bytes back to back behind
// their end offsets (16-bit while the bytes fit in 64 KB, else 32-bit). A list
// of 100,000 rows of thirty-odd columns held as one string object per value
// spent more on the objects and their headers than on the texts; here a row
// costs one allocation and about a byte a character. A block whose texts UTF-8
// cannot hold exactly (a lone surrogate, which a program-made row may carry)
// is kept as UTF-16 instead, so a text always reads back as it was put in.
// Copies share the block until one of them changes (the block is a
// QByteArray). Appending builds the block anew: rows are filled once, a column
// or two may follow.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace ledvik {

class TPackedTexts {
 public:
  int Count() const;
  QString Text(int i) const;
  // Whether the block holds UTF-8; then Bytes gives text i's bytes (valid
  // until the next change).
  bool Utf8() const;
  QByteArrayView Bytes(int i) const;

  void Assign(const QStringList& texts);
  // Valid UTF-8 texts back to back in bytes, text i ending at ends[i].
  void AssignUtf8(QByteArrayView bytes, const quint32* ends, int count);
  void Append(const QStringList& texts);
  void Append(const QString& text) { Append(QStringList{text}); }
  void Replace(int i, const QString& text);
  void Clear() { FBlock.clear(); }
  // Bytes held, headers included (benchmarks, tests).
  qsizetype BlockSize() const { return FBlock.size(); }

 private:
  int Width() const;
  quint32 End(int i) const;
  QStringList Texts() const;

  QByteArray FBlock;  // count (2 bytes), offset width (1), UTF-16 flag (1), the ends, the bytes
};

}  // namespace ledvik
