// JPEG in memory through libjpeg: what is encoded decodes to the same size
// and about the same colours; anything that is no whole JPEG decodes to a
// null image instead of a half-drawn one.
#include "platform/JpegFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace ledvik;

TEST(JpegFile, EncodedImagesDecodeAndBrokenStreamsDoNot) {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(QColor(10, 120, 240));
  const QByteArray low = EncodeJpeg(image, 10), high = EncodeJpeg(image, 95);
  ASSERT_TRUE(low.startsWith("\xFF\xD8"));
  EXPECT_LT(low.size(), high.size());
  const QImage decoded = DecodeJpeg(high);
  ASSERT_EQ(decoded.size(), image.size());
  EXPECT_NEAR(qBlue(decoded.pixel(20, 15)), 240, 6);
  EXPECT_NEAR(qGreen(decoded.pixel(20, 15)), 120, 6);

  const QImage gray = DecodeJpeg(EncodeJpeg(image.convertToFormat(QImage::Format_Grayscale8), 80));
  EXPECT_EQ(gray.size(), image.size());
  for (const QByteArray& broken : {QByteArray(), QByteArray("%PDF-1.4"), high.left(high.size() / 2),
                                   high.left(2) + QByteArray(64, 'x')})
    EXPECT_TRUE(DecodeJpeg(broken).isNull()) << broken.size();
  EXPECT_TRUE(EncodeJpeg(QImage(), 65).isEmpty());

  QTemporaryDir dir;
  const QString path = dir.filePath("kep.jpg");
  ASSERT_TRUE(SaveJpeg(image, path, 65));
  EXPECT_FALSE(SaveJpeg(image, dir.filePath("nincs/kep.jpg"), 65));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), EncodeJpeg(image, 65));
}
