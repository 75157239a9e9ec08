/*
 * Saves a screenshot of a small shown window into a temporary data folder, then checks the
 * returned path, the leading JPEG bytes and that the picture decodes. The data folder is
 * process-wide, so it is reset last.
 */
#include "core/Constants.h"
#include "ui/Screenshot.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ledvik;

TEST(Screenshot, WritesJpegOfTheWindowInTheDataFolder) {
  QTemporaryDir dir;
  SetDataFolder(dir.path() + "/Nodrel");
  QLabel window("Ledvik");
  window.resize(120, 80);
  window.show();
  const QString path = SaveScreenshot(&window);
  EXPECT_EQ(path, dir.path() + "/Nodrel/screenshot" + InstanceText() + ".jpg");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(3) == QByteArray("\xFF\xD8\xFF"));
  const QImage image(path);
  EXPECT_FALSE(image.isNull());
  EXPECT_GT(image.width(), 0);
  SetDataFolder(QString());
}
