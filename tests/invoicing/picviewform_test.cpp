// The picture view: the size a scanned page is cut to, the zoom's limits,
// the quarter turns pixel by pixel, bitmap only for the exact ".bmp", JPEG
// files in and unreadable ones refused with the picture kept, and the
// scanner: no source chosen changes nothing, one scan from SANE's test
// backend (skipped without it) gives one RGB888 page of at most 1500 px.
#include "invoicing/DmTwain.h"
#include "invoicing/PicViewForm.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>

#include "platform/JpegFile.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/SaneTestBackend.h"

using namespace ledvik;

namespace {

QByteArray Head(const QString& path, int n) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

QImage Page(int w, int h, QColor colour = Qt::white) {
  QImage image(w, h, QImage::Format_RGB888);
  image.fill(colour);
  return image;
}

class PicViewTest : public testing::Test {
 protected:
  void TearDown() override {
    TdmTwain::FChooseSource = {};
    TdmTwain::FScanOptions.clear();
  }
  // Runs the view's queued work (the scan starts after the showing).
  static void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  test::MessageBoxRecorder boxes;
  QTemporaryDir dir;
};

}  // namespace

TEST_F(PicViewTest, ScannedPagesAreCutTo1500OnTheirLongerSide) {
  const struct {
    QSize scanned, drawn;
  } cases[] = {{{2480, 3508}, {1060, 1500}}, {{3508, 2480}, {1500, 1060}}, {{1200, 900}, {1200, 900}},
               {{2000, 2000}, {1500, 1500}}, {{1500, 1}, {1500, 1}},         {{10, 3000}, {5, 1500}}};
  for (const auto& c : cases) EXPECT_EQ(ScannedPageSize(c.scanned), c.drawn) << c.scanned.width();

  // An acquired image becomes the picture at that size, and one is enough.
  TPicViewForm view;
  bool cancel = false;
  view.ImageAcquired(Page(2480, 3508).convertToFormat(QImage::Format_Grayscale8), cancel);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(view.Bitmap().size(), QSize(1060, 1500));
  EXPECT_EQ(view.Bitmap().format(), QImage::Format_RGB888);
  EXPECT_EQ(view.Zoom(), 1.0);
}

TEST_F(PicViewTest, ANewViewIsEmptyAndTheZoomStaysWithinItsLimits) {
  TPicViewForm view;
  EXPECT_EQ(view.objectName(), "PicViewForm");
  EXPECT_EQ(view.windowTitle(), "Kép megtekintése/szerkesztése");
  EXPECT_EQ(view.edPic->maxLength(), 200);
  EXPECT_EQ(view.Bitmap().size(), QSize(500, 500));
  EXPECT_EQ(view.Bitmap().pixelColor(250, 250), view.palette().color(QPalette::Button));

  view.SetPicture(Page(1500, 1060));
  for (int i = 0; i < 30; ++i) view.ZoomStep(1);
  EXPECT_DOUBLE_EQ(view.Zoom(), 3072.0 / 1500);  // 2.048: never wider than 3072 px
  EXPECT_EQ(view.imgPic->size(), QSize(3072, 2170));
  for (int i = 0; i < 60; ++i) view.ZoomStep(-1);
  EXPECT_DOUBLE_EQ(view.Zoom(), 0.2);
  EXPECT_EQ(view.imgPic->size(), QSize(300, 212));
  // Turning keeps the zoom.
  view.btnRotClockwiseClick();
  EXPECT_EQ(view.Bitmap().size(), QSize(1060, 1500));
  EXPECT_DOUBLE_EQ(view.Zoom(), 0.2);
}

TEST_F(PicViewTest, QuarterTurnsMoveEveryPixel) {
  // 3 x 2: a b c / d e f
  QImage fixture(3, 2, QImage::Format_RGB888);
  const QRgb a = 0xFF0000, b = 0x00FF00, c = 0x0000FF, d = 0x111111, e = 0x222222, f = 0x333333;
  const QRgb grid[2][3] = {{a, b, c}, {d, e, f}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) fixture.setPixel(x, y, grid[y][x]);
  const auto rows = [](const QImage& image) {
    QList<QList<QRgb>> out;
    for (int y = 0; y < image.height(); ++y) {
      out.append(QList<QRgb>());
      for (int x = 0; x < image.width(); ++x) out.back() << (image.pixel(x, y) & 0xFFFFFF);
    }
    return out;
  };
  const QImage right = TurnedRight(fixture);
  EXPECT_EQ(right.format(), QImage::Format_RGB888);
  // The former top-left pixel lands in the top-right corner.
  EXPECT_EQ(rows(right), (QList<QList<QRgb>>{{d, a}, {e, b}, {f, c}}));
  EXPECT_EQ(rows(TurnedLeft(fixture)), (QList<QList<QRgb>>{{c, f}, {b, e}, {a, d}}));
  EXPECT_EQ(rows(TurnedLeft(right)), rows(fixture));
  // One-byte pictures turn as they are.
  const QImage gray = TurnedRight(fixture.convertToFormat(QImage::Format_Grayscale8));
  EXPECT_EQ(gray.format(), QImage::Format_Grayscale8);
  EXPECT_EQ(gray.size(), QSize(2, 3));

  TPicViewForm view;
  view.SetPicture(fixture);
  view.btnRotCounterClockwiseClick();
  EXPECT_EQ(rows(view.Bitmap()), rows(TurnedLeft(fixture)));
}

TEST_F(PicViewTest, OnlyTheExactBmpExtensionWritesABitmap) {
  TPicViewForm view;
  view.SetPicture(Page(40, 30, Qt::blue));
  const struct {
    const char* name;
    QByteArray head;
  } cases[] = {{"kep.bmp", "BM"}, {"kep.BMP", "\xFF\xD8"}, {"kep.jpg", "\xFF\xD8"}, {"kep.png", "\xFF\xD8"},
               {"kep.bmp.txt", "\xFF\xD8"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.Clear();
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    ASSERT_TRUE(view.SaveToFile(path));
    EXPECT_EQ(Head(path, 2), c.head);
    EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"A mentés megtörtént!"});
  }
  // The dialog adds ".jpg" to a bare name and keeps its folder.
  QStringList starts;
  view.FChooseSaveFile = [&](const QString& start) {
    starts << start;
    return dir.filePath("bare");
  };
  view.btnSaveClick();
  view.btnSaveClick();
  EXPECT_EQ(Head(dir.filePath("bare.jpg"), 2), QByteArray("\xFF\xD8"));
  ASSERT_EQ(starts.size(), 2);
  EXPECT_EQ(starts[1], QDir(dir.path()).absolutePath());
  // A file that cannot be written is no success.
  boxes.Clear();
  EXPECT_FALSE(view.SaveToFile(dir.filePath("nincs/kep.jpg")));
  EXPECT_EQ(boxes.Count(BoxKind::Information), 0);
  EXPECT_EQ(boxes.Count(BoxKind::Error), 1);
}

TEST_F(PicViewTest, JpegFilesLoadAndAnUnreadableOneKeepsThePicture) {
  const QString good = dir.filePath("oldal.JPEG"), broken = dir.filePath("rossz.jpg"), pdf = dir.filePath("a.pdf");
  ASSERT_TRUE(SaveJpeg(Page(64, 48, Qt::red), good, 90));
  {
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xFF\xD8 nem kep");
  }
  TPicViewForm view;
  view.ZoomStep(1);
  ASSERT_TRUE(view.loadOpenDialogFile(good));
  EXPECT_EQ(view.Bitmap().size(), QSize(64, 48));
  EXPECT_EQ(view.Zoom(), 1.0);

  EXPECT_FALSE(view.loadOpenDialogFile(broken));
  EXPECT_EQ(boxes.Count(BoxKind::Error), 1);
  EXPECT_EQ(view.Bitmap().size(), QSize(64, 48));  // kept

  EXPECT_EQ(view.LoadFile(pdf), TPicViewForm::TLoad::NotJpeg);
  EXPECT_TRUE(view.Bitmap().isNull());
  EXPECT_EQ(boxes.Count(BoxKind::Error), 1);
}

TEST_F(PicViewTest, WithoutAChosenSourceThePictureStaysAsItWas) {
  int asked = 0;
  TdmTwain::FChooseSource = [&](const QList<scan::ScanSource>&) {
    ++asked;
    return -1;
  };
  test::SaneTestBackend backend;
  {
    TPicViewForm view;
    view.FScanMode = 1;
    const QImage before = view.Bitmap();
    view.show();
    Settle();
    ASSERT_NE(TdmTwain::Instance(), nullptr);
    EXPECT_EQ(view.Bitmap(), before);
    EXPECT_FALSE(TdmTwain::Instance()->AcquireStarted());
    EXPECT_TRUE(boxes.Boxes().empty());
    view.reject();
  }
  EXPECT_EQ(TdmTwain::Instance(), nullptr);  // the destroyed view freed the scanner
  // A view for an existing picture does not start the scanner.
  TPicViewForm existing;
  existing.show();
  Settle();
  existing.reject();
  EXPECT_LE(asked, 1);
}

TEST_F(PicViewTest, OneScanFromTheTestBackend) {
  test::SaneTestBackend backend;
  {
    scan::SaneScanner probe;
    QList<scan::ScanSource> sources;
    QString error;
    if (!probe.Load() || !probe.Sources(sources, error) ||
        std::none_of(sources.begin(), sources.end(), [](const auto& s) { return s.name == "test:0"; }))
      GTEST_SKIP() << "SANE's test backend is not installed";
  }
  TdmTwain::FChooseSource = [](const QList<scan::ScanSource>& sources) {
    for (int i = 0; i < sources.size(); ++i)
      if (sources[i].name == test::SaneTestBackend::Device()) return i;
    return -1;
  };
  TdmTwain::FScanOptions = {{"mode", "Color"}, {"test-picture", "Color pattern"}, {"resolution", "600"}};
  TPicViewForm view;
  view.FScanMode = 1;
  view.show();
  QElapsedTimer waited;
  waited.start();
  while (view.Bitmap().size() == QSize(500, 500) && waited.elapsed() < 20000) QCoreApplication::processEvents();
  ASSERT_NE(TdmTwain::Instance(), nullptr);
  EXPECT_TRUE(TdmTwain::Instance()->AcquireStarted());
  EXPECT_EQ(TdmTwain::Instance()->LastScanProgress(), 100);  // the scan showed how far it was
  EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Texts().join(u'|').toStdString();
  const QImage& page = view.Bitmap();
  ASSERT_NE(page.size(), QSize(500, 500));
  EXPECT_EQ(page.format(), QImage::Format_RGB888);
  EXPECT_EQ(page.depth(), 24);
  EXPECT_EQ(std::max(page.width(), page.height()), 1500);  // 600 dpi: taller than 1500 px
  EXPECT_EQ(view.Zoom(), 1.0);
  view.reject();
}

// The view with a page from SANE's test backend, or a drawn page without it
// (`scripts/screenshot --tests docs/screenshots invoicing_picviewform`).
TEST_F(PicViewTest, DISABLED_ScreenshotPictureView) {
  test::SaneTestBackend backend;
  QImage page;
  scan::SaneScanner scanner;
  QString error;
  if (scanner.Load())
    page = scanner.Acquire(test::SaneTestBackend::Device(),
                           {{"mode", "Color"}, {"test-picture", "Color pattern"}, {"resolution", "150"}}, {}, error);
  if (page.isNull()) {
    page = Page(1060, 1500);
    QPainter p(&page);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 40));
    p.drawText(QRect(80, 80, 900, 200), Qt::AlignLeft, QStringLiteral("SZÁMLA\nKT-2026/00412"));
  }
  TPicViewForm view;
  bool cancel = false;
  view.ImageAcquired(page, cancel);
  view.edPic->setText(QStringLiteral("dokumentum1"));
  view.show();
  QCoreApplication::processEvents();
  const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(view.grab().save(QDir(dir).filePath(QStringLiteral("picture-view.png"))));
  }
  view.reject();
}
