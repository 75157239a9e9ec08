#pragma once
// The font programs a PDF embeds, read once a process from the fonts Qt draws
// with. A TrueType font is embedded as a subset that keeps the font's own
// glyph numbers (the text shows glyph numbers as they are): the glyphs a file
// uses, and those the files before it used, so that the next file of a run
// (an invoice's cheque after the last one's) finds its font already built and
// compressed and writes the same bytes again. A CFF font (OpenType "OTTO",
// the OCR-B faces) is embedded whole, as it is small. Fonts are shared by
// every PDF of the process; the cache is locked for the odd second thread.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QRawFont>
#include <QString>

#include <memory>
#include <vector>

namespace ledvik::report {

class PdfFontProgram {
 public:
  // The program of raw's font; null when the font has no outlines to embed.
  static std::shared_ptr<PdfFontProgram> For(const QRawFont& raw);

  bool IsCff() const { return FCff; }
  int UnitsPerEm() const { return FUnitsPerEm; }
  int GlyphCount() const { return FGlyphCount; }
  // The advance of a glyph in 1/1000 em, as the PDF's width array gives it.
  int Width(quint32 glyph) const;
  const QString& PostScriptName() const { return FName; }
  // Metrics of the font descriptor, in 1/1000 em.
  int Ascent() const { return FAscent; }
  int Descent() const { return FDescent; }
  int CapHeight() const { return FCapHeight; }
  QList<int> BoundingBox() const { return FBox; }
  bool FixedPitch() const { return FFixedPitch; }
  bool Italic() const { return FItalic; }

  // The deflated font file for a document that uses glyphs (sorted, unique):
  // the cached one when it holds them all, else one built anew for them and
  // every glyph an earlier document used. glyphsHeld: the glyphs the file
  // holds (the width array and the text map cover them).
  QByteArray CompressedFile(const std::vector<quint32>& glyphs, std::vector<quint32>& glyphsHeld);

 private:
  PdfFontProgram() = default;
  bool Read(const QRawFont& raw);
  QByteArray Subset(const std::vector<quint32>& glyphs) const;
  QByteArray WholeOpenType() const;
  void AddComponents(std::vector<quint32>& glyphs) const;

  QHash<QByteArray, QByteArray> FTables;  // tag -> table
  bool FCff = false;
  int FUnitsPerEm = 1000;
  int FGlyphCount = 0;
  bool FLongLoca = false;
  std::vector<quint32> FLoca;      // glyph offsets into glyf, GlyphCount() + 1
  std::vector<quint16> FAdvances;  // in font units, one a glyph
  QString FName;
  int FAscent = 0, FDescent = 0, FCapHeight = 0;
  QList<int> FBox{0, 0, 1000, 1000};
  bool FFixedPitch = false;
  bool FItalic = false;

  QMutex FLock;
  std::vector<quint32> FHeld;  // the glyphs of FCompressed
  QByteArray FCompressed;
};

}  // namespace ledvik::report
