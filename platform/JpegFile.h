#pragma once
// JPEG through libjpeg: an image encoded as baseline JPEG (into memory or a
// file) and JPEG bytes decoded into an image. Nothing raises: a failed encode
// gives empty bytes (and leaves no file behind), a failed decode (no JPEG, a
// cut or corrupt stream, a colour space it cannot turn into RGB) a null image.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace ledvik {

QByteArray EncodeJpeg(const QImage& image, int quality = 90);
QImage DecodeJpeg(const QByteArray& bytes);
bool SaveJpeg(const QImage& image, const QString& path, int quality = 90);

}  // namespace ledvik
