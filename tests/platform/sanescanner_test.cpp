// Scanning through SANE: every frame layout it reads turns into RGB888 with
// the right colours; a missing library is no scanner and no failure; and one
// scan from SANE's own "test" backend (skipped where it is not installed)
// gives one image of the colour asked for, the scan cancelled after it.
#include "platform/scan/SaneScanner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/SaneTestBackend.h"

using namespace ledvik::scan;

namespace {

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values) b.append(char(v));
  return b;
}

QByteArray Samples16(std::initializer_list<quint16> values) {
  QByteArray b;
  for (quint16 v : values) b.append(reinterpret_cast<const char*>(&v), 2);
  return b;
}

QList<QRgb> Pixels(const QImage& image) {
  QList<QRgb> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) out << (image.pixel(x, y) & 0xFFFFFF);
  return out;
}

}  // namespace

TEST(SaneScanner, FramesOfEveryDepthTurnIntoRgb888) {
  using K = FrameFormat::Kind;
  const struct {
    const char* name;
    QByteArray data;
    FrameFormat format;
    QList<QRgb> pixels;  // row by row
  } cases[] = {
      // Gray line art: a set bit is black; the padding bits of a line are ignored.
      {"gray 1", Bytes({0xA0, 0x40}), {K::Gray, 1, 3, 1}, {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF}},
      {"gray 8", Bytes({0, 128, 255, 7}), {K::Gray, 8, 2, 2}, {0x000000, 0x808080, 0xFFFFFF, 0x070707}},
      {"gray 16", Samples16({0xFFFF, 0x1234}), {K::Gray, 16, 2, 4}, {0xFFFFFF, 0x121212}},
      {"rgb 8", Bytes({255, 0, 0, 0, 10, 200}), {K::Rgb, 8, 2, 6}, {0xFF0000, 0x000AC8}},
      {"rgb 16", Samples16({0xFFFF, 0x8000, 0, 0x0100, 0x0200, 0x0300}), {K::Rgb, 16, 2, 12}, {0xFF8000, 0x010203}},
      // Colour at depth 1: three bits a pixel, a set bit is the full channel.
      {"rgb 1", Bytes({0b10001100}), {K::Rgb, 1, 2, 1}, {0xFF0000, 0x00FFFF}},
      // A line padded past its pixels.
      {"gray 8 padded", Bytes({1, 2, 99, 3, 4, 99}), {K::Gray, 8, 2, 3}, {0x010101, 0x020202, 0x030303, 0x040404}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = FrameToRgb888(c.data, c.format);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    EXPECT_EQ(image.width(), c.format.pixelsPerLine);
    EXPECT_EQ(Pixels(image), c.pixels);
  }
  // A depth it does not read, a line shorter than its pixels, and no whole line.
  EXPECT_TRUE(FrameToRgb888(Bytes({1, 2}), {K::Gray, 4, 4, 2}).isNull());
  EXPECT_TRUE(FrameToRgb888(Bytes({1, 2}), {K::Rgb, 8, 2, 2}).isNull());
  EXPECT_TRUE(FrameToRgb888(Bytes({1}), {K::Gray, 8, 2, 2}).isNull());
}

TEST(SaneScanner, AMissingLibraryIsNoScanner) {
  SaneScanner scanner(QStringLiteral("libsane-nincs-ilyen.so.1"));
  EXPECT_FALSE(scanner.Load());
  EXPECT_FALSE(scanner.IsLoaded());
  QList<ScanSource> sources;
  QString error;
  EXPECT_FALSE(scanner.Sources(sources, error));
  EXPECT_TRUE(scanner.Acquire(QStringLiteral("test:0"), {}, {}, error).isNull());
  EXPECT_FALSE(error.isEmpty());
  scanner.Unload();  // harmless
}

TEST(SaneScanner, OneScanFromTheTestBackend) {
  ledvik::test::SaneTestBackend backend;
  SaneScanner scanner;
  if (!scanner.Load()) GTEST_SKIP() << "SANE is not installed";
  QList<ScanSource> sources;
  QString error;
  ASSERT_TRUE(scanner.Sources(sources, error)) << error.toStdString();
  const bool hasTest = std::any_of(sources.begin(), sources.end(),
                                   [&](const ScanSource& s) { return s.name == backend.Device(); });
  if (!hasTest) GTEST_SKIP() << "SANE's test backend is not installed";
  for (const ScanSource& s : sources) EXPECT_TRUE(s.name.startsWith(QStringLiteral("test:"))) << s.name.toStdString();

  const struct {
    const char* picture;
    const char* mode;
    int depth;
    QRgb colour;
  } cases[] = {{"Solid white", "Gray", 1, 0xFFFFFF}, {"Solid black", "Gray", 8, 0x000000},
               {"Solid white", "Gray", 16, 0xFFFFFF}, {"Solid white", "Color", 8, 0xFFFFFF},
               {"Solid black", "Color", 16, 0x000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture << ' ' << c.mode << ' ' << c.depth);
    int served = 0;
    const QImage image = scanner.Acquire(
        backend.Device(),
        {{"test-picture", c.picture}, {"mode", c.mode}, {"depth", QString::number(c.depth)}, {"resolution", "50"}},
        [&] { return ++served > 0; }, error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    // 80 x 100 mm at 50 dpi.
    EXPECT_NEAR(image.width(), 157, 2);
    EXPECT_NEAR(image.height(), 197, 2);
    EXPECT_GT(served, 0);
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF, c.colour);
  }
  // The caller stops the scan: no image, and the device can scan again.
  EXPECT_TRUE(scanner.Acquire(backend.Device(), {}, [] { return false; }, error).isNull());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(scanner.Acquire(backend.Device(), {}, {}, error).isNull()) << error.toStdString();
  // An option the device does not have stops before the scan.
  EXPECT_TRUE(scanner.Acquire(backend.Device(), {{"nincs-ilyen", "1"}}, {}, error).isNull());
  scanner.Unload();
  EXPECT_FALSE(scanner.IsLoaded());
  EXPECT_TRUE(scanner.Load());  // and again after an unload
}
