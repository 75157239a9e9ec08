/*
 * Converts between images and JPEG bytes with libjpeg, whose standard error handler would end the
 * process. EncodeJpeg and DecodeJpeg install OnError instead, which jumps back to their own setjmp
 * branch; that branch releases the library's state and returns an empty result. SaveJpeg writes
 * out what EncodeJpeg gives.
 */
#include "platform/JpegFile.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace ledvik {

namespace {
// base has to stay the first member: libjpeg hands back a pointer to it, and OnError casts that to
// the whole struct to reach the jump buffer.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// A corrupt stream only warns by default and decodes on: here it fails.
void OnMessage(j_common_ptr info, int level) {
  // Negative levels are warnings; trace messages from 0 upwards are dropped.
  if (level < 0) OnError(info);
}
}  // namespace

QByteArray EncodeJpeg(const QImage& image, int quality) {
  if (image.isNull()) return QByteArray();
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  jpeg_compress_struct info{};
  ErrorManager errors{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  // Set before the first libjpeg call that can fail, since a jump needs a filled buffer. info
  // starts zeroed, so destroying it is valid even if creation fails.
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return QByteArray();
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(rgb.width());
  info.image_height = static_cast<JDIMENSION>(rgb.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Rows are fetched one at a time because QImage pads them to 4 bytes: 5 pixels take 15 bytes
    // but occupy 16.
    JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

QImage DecodeJpeg(const QByteArray& bytes) {
  if (bytes.isEmpty()) return QImage();
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.emit_message = OnMessage;
  // Assigned only before the jump point's last use: a fresh object each try.
  QImage* volatile result = nullptr;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    delete result;
    return QImage();
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  result = new QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB888);
  // A failed allocation leaves a null image; going through OnError frees it and the decoder in one
  // place.
  if (result->isNull() || info.output_components != 3) OnError(reinterpret_cast<j_common_ptr>(&info));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = result->scanLine(static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  QImage image = std::move(*result);
  delete result;
  return image;
}

bool SaveJpeg(const QImage& image, const QString& path, int quality) {
  const QByteArray bytes = EncodeJpeg(image, quality);
  // Checked before the file is opened, so a failed encode does not truncate an existing file.
  if (bytes.isEmpty()) return false;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // The flush brings out write errors, such as a full disk, while the partial file can still be
  // removed.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    file.close();
    file.remove();
    return false;
  }
  return true;
}

}  // namespace ledvik
