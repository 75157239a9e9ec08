#pragma once
// Writes an image as a baseline JPEG file through libjpeg. False when the
// file cannot be written; nothing is left behind then.
#include <QImage>
#include <QString>

namespace ledvik {

bool SaveJpeg(const QImage& image, const QString& path, int quality = 90);

}  // namespace ledvik
