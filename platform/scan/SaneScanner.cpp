/*
 * Drives a scanner through function pointers looked up in a library opened at run time, and turns
 * the raw frame into an RGB image. Load must succeed before Sources or Acquire can do anything;
 * until then both fail with a message. Acquire opens the device, sets options, starts the scan,
 * collects the bytes and closes the device before FrameToRgb888 converts them. The library handle
 * and the pointer table are set together and cleared together, so a non-null table means SANE is
 * initialised.
 */
#include "platform/scan/SaneScanner.h"

#include <dlfcn.h>
#include <sane/sane.h>

#include <cstring>
#include <vector>

namespace ledvik::scan {

namespace {

constexpr int kChunk = 32 * 1024;

// One sample of a line scaled to 0..255.
int Sample(const uchar* line, int index, int depth) {
  switch (depth) {
    case 1:
      // Pixels are packed with the leftmost in the highest bit: index 10 is byte 1, shifted right
      // by 5.
      return (line[index / 8] >> (7 - index % 8)) & 1 ? 255 : 0;
    case 8:
      return line[index];
    default: {
      // Copied rather than cast because a line need not start at an address aligned for 16 bits.
      // The shift keeps the high byte, so 0xABCD becomes 0xAB.
      quint16 v;
      std::memcpy(&v, line + 2 * index, 2);
      return v >> 8;
    }
  }
}

QString StatusText(SANE_Status status, SANE_String_Const (*strstatus)(SANE_Status)) {
  return strstatus ? QString::fromLocal8Bit(strstatus(status)) : QString::number(int(status));
}

}  // namespace

QString ScanSource::Text() const {
  // With no vendor and model the bare name is returned, without brackets.
  QString text = (vendor + u' ' + model).trimmed();
  return text.isEmpty() ? name : text + QStringLiteral(" (") + name + u')';
}

QImage FrameToRgb888(const QByteArray& data, const FrameFormat& f) {
  if ((f.depth != 1 && f.depth != 8 && f.depth != 16) || f.pixelsPerLine <= 0 || f.bytesPerLine <= 0) return {};
  const int channels = f.kind == FrameFormat::Kind::Rgb ? 3 : 1;
  // A line may be padded but not shorter than its pixels: 100 RGB pixels at depth 8 need 2400
  // bits, so at least 300 bytes. This keeps Sample inside the line; the 64-bit product cannot
  // overflow on large widths.
  if (qint64(f.pixelsPerLine) * channels * f.depth > qint64(f.bytesPerLine) * 8) return {};
  // Integer division drops an unfinished last line: 1000 bytes at 300 per line give 3 lines.
  const int lines = int(data.size() / f.bytesPerLine);
  if (lines <= 0) return {};
  QImage image(f.pixelsPerLine, lines, QImage::Format_RGB888);
  const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
  const bool inverted = f.depth == 1 && channels == 1;  // gray line art: 1 is black
  for (int y = 0; y < lines; ++y) {
    const uchar* in = bytes + qint64(y) * f.bytesPerLine;
    uchar* out = image.scanLine(y);
    for (int x = 0; x < f.pixelsPerLine; ++x) {
      for (int c = 0; c < 3; ++c) {
        // Gray has one sample per pixel, repeated into all three output channels; RGB samples are
        // interleaved, so pixel 2 starts at sample 6.
        int v = Sample(in, x * channels + (channels == 3 ? c : 0), f.depth);
        out[3 * x + c] = uchar(inverted ? 255 - v : v);
      }
    }
  }
  return image;
}

// The entry points of the library, found by name once it is loaded.
struct SaneScanner::Api {
  SANE_Status (*init)(SANE_Int*, SANE_Auth_Callback) = nullptr;
  void (*exit)() = nullptr;
  SANE_Status (*getDevices)(const SANE_Device***, SANE_Bool) = nullptr;
  SANE_Status (*open)(SANE_String_Const, SANE_Handle*) = nullptr;
  void (*close)(SANE_Handle) = nullptr;
  const SANE_Option_Descriptor* (*optionDescriptor)(SANE_Handle, SANE_Int) = nullptr;
  SANE_Status (*controlOption)(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*) = nullptr;
  SANE_Status (*getParameters)(SANE_Handle, SANE_Parameters*) = nullptr;
  SANE_Status (*start)(SANE_Handle) = nullptr;
  SANE_Status (*read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*) = nullptr;
  void (*cancel)(SANE_Handle) = nullptr;
  SANE_String_Const (*strstatus)(SANE_Status) = nullptr;
};

SaneScanner::SaneScanner(QString library) : library_(std::move(library)) {}

SaneScanner::~SaneScanner() { Unload(); }

bool SaneScanner::IsLoaded() const { return api_ != nullptr; }

bool SaneScanner::Load() {
  if (api_) return true;
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
  // library's symbols out of the lookup for other libraries.
  handle_ = dlopen(library_.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) return false;
  auto api = std::make_unique<Api>();
  bool complete = true;
  // Takes the function type from the member it fills, so the Api declarations must match SANE's
  // signatures. One missing symbol leaves complete false for good.
  auto bind = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle_, name));
    complete = complete && fn;
  };
  bind(api->init, "sane_init");
  bind(api->exit, "sane_exit");
  bind(api->getDevices, "sane_get_devices");
  bind(api->open, "sane_open");
  bind(api->close, "sane_close");
  bind(api->optionDescriptor, "sane_get_option_descriptor");
  bind(api->controlOption, "sane_control_option");
  bind(api->getParameters, "sane_get_parameters");
  bind(api->start, "sane_start");
  bind(api->read, "sane_read");
  bind(api->cancel, "sane_cancel");
  bind(api->strstatus, "sane_strstatus");
  SANE_Int version = 0;
  // init runs only when every symbol was found. On failure api_ stays null and the handle is
  // cleared, so Load can be tried again.
  if (!complete || api->init(&version, nullptr) != SANE_STATUS_GOOD) {
    dlclose(handle_);
    handle_ = nullptr;
    return false;
  }
  api_ = std::move(api);
  return true;
}

// The order matters: sane_exit is code inside the library, so it must run before dlclose, and the
// pointers are dropped before they would dangle. A second call finds both members null and does
// nothing.
void SaneScanner::Unload() {
  if (api_) api_->exit();
  api_.reset();
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

bool SaneScanner::Sources(QList<ScanSource>& sources, QString& error) {
  sources.clear();
  if (!api_) {
    error = QStringLiteral("SANE is not loaded");
    return false;
  }
  // The list belongs to SANE and lasts only until the next sane_get_devices or sane_exit, so its
  // strings are copied. A null entry ends it.
  const SANE_Device** list = nullptr;
  const SANE_Status status = api_->getDevices(&list, SANE_TRUE);
  if (status != SANE_STATUS_GOOD) {
    error = StatusText(status, api_->strstatus);
    return false;
  }
  for (int i = 0; list && list[i]; ++i)
    sources.append({QString::fromLocal8Bit(list[i]->name), QString::fromLocal8Bit(list[i]->vendor),
                    QString::fromLocal8Bit(list[i]->model), QString::fromLocal8Bit(list[i]->type)});
  return true;
}

QImage SaneScanner::Acquire(const QString& device, const QHash<QString, QString>& options, const Serve& serve,
                            QString& error, const Progress& progress) {
  error.clear();
  if (!api_) {
    error = QStringLiteral("SANE is not loaded");
    return {};
  }
  SANE_Handle h = nullptr;
  SANE_Status status = api_->open(device.toLocal8Bit().constData(), &h);
  if (status != SANE_STATUS_GOOD) {
    error = QStringLiteral("sane_open: ") + StatusText(status, api_->strstatus);
    return {};
  }
  // Every failure after a successful open leaves through here, so the device is never left open.
  auto fail = [&](const QString& step, SANE_Status s) {
    error = step + QStringLiteral(": ") + StatusText(s, api_->strstatus);
    api_->cancel(h);
    api_->close(h);
    return QImage();
  };

  for (auto it = options.begin(); it != options.end(); ++it) {
    const QByteArray wanted = it.key().toLatin1();
    bool found = false;
    // Option 0 holds the option count in SANE, so the search starts at 1 and ends at the first
    // null descriptor. Entries without a name are skipped before the comparison.
    for (SANE_Int n = 1;; ++n) {
      const SANE_Option_Descriptor* d = api_->optionDescriptor(h, n);
      if (!d) break;
      if (!d->name || wanted != d->name) continue;
      found = true;
      if (d->type == SANE_TYPE_STRING) {
        // SANE expects a buffer of the option's full size, terminator included. The value is cut
        // to leave room for it: a size of 8 keeps at most 7 bytes.
        std::vector<char> text(size_t(std::max<SANE_Int>(d->size, 1)), '\0');
        const QByteArray value = it.value().toLocal8Bit().left(int(text.size()) - 1);
        std::memcpy(text.data(), value.constData(), size_t(value.size()));
        status = api_->controlOption(h, n, SANE_ACTION_SET_VALUE, text.data(), nullptr);
      } else {
        // Fixed-point words have 16 fraction bits, so "2.5" is sent as 163840. Other types take an
        // integer, and text that is not a number becomes 0.
        SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(it.value().toDouble()) : SANE_Word(it.value().toInt());
        status = api_->controlOption(h, n, SANE_ACTION_SET_VALUE, &word, nullptr);
      }
      if (status != SANE_STATUS_GOOD) return fail(QStringLiteral("option ") + it.key(), status);
      break;
    }
    if (!found) return fail(QStringLiteral("option ") + it.key(), SANE_STATUS_UNSUPPORTED);
  }

  status = api_->start(h);
  if (status != SANE_STATUS_GOOD) return fail(QStringLiteral("sane_start"), status);
  // Asked after sane_start because SANE guarantees exact parameters only from then on; before that
  // they are estimates.
  SANE_Parameters p{};
  status = api_->getParameters(h, &p);
  if (status != SANE_STATUS_GOOD) return fail(QStringLiteral("sane_get_parameters"), status);
  // Devices that send red, green and blue as separate frames are refused, since only one frame is
  // read.
  if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB)
    return fail(QStringLiteral("frame format"), SANE_STATUS_UNSUPPORTED);

  QByteArray data;
  // SANE gives -1 lines when the length is not known beforehand; the total is then 0 and the
  // buffer simply grows.
  const qint64 total = p.lines > 0 ? qint64(p.lines) * p.bytes_per_line : 0;
  if (total > 0) data.reserve(total);
  std::vector<SANE_Byte> chunk(kChunk);
  for (;;) {
    SANE_Int length = 0;
    status = api_->read(h, chunk.data(), kChunk, &length);
    // End of frame arrives as a status of its own, so it must be tested before the error check. A
    // read may return less than a full chunk, and only length bytes are kept.
    if (status == SANE_STATUS_EOF) break;
    if (status != SANE_STATUS_GOOD) return fail(QStringLiteral("sane_read"), status);
    data.append(reinterpret_cast<const char*>(chunk.data()), length);
    if (progress) progress(data.size(), total);
    // A stop by the caller is reported like an error, with SANE's text for a cancelled operation.
    // An empty serve never stops the scan.
    if (serve && !serve()) return fail(QStringLiteral("scan"), SANE_STATUS_CANCELLED);
  }
  // One image per acquisition: whatever the source would give next is dropped.
  api_->cancel(h);
  api_->close(h);
  const QImage image = FrameToRgb888(
      data, {p.format == SANE_FRAME_RGB ? FrameFormat::Kind::Rgb : FrameFormat::Kind::Gray, p.depth,
             p.pixels_per_line, p.bytes_per_line});
  if (image.isNull()) error = QStringLiteral("the frame could not be read (depth ") + QString::number(p.depth) + u')';
  return image;
}

}  // namespace ledvik::scan
