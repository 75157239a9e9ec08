#pragma once
// Scanners through SANE, whose library is loaded at run time: a machine
// without it has no scanners and nothing fails (Load answers false). One
// acquisition reads one frame in chunks, serving the caller between them, and
// cancels the scan after that first image whatever the source would still
// give; gray and colour frames of depth 1, 8 and 16 come back as RGB888.
// Only local devices are listed, so no network backend is asked. Nothing here
// raises; a failed step answers a null image with the SANE status text.
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace ledvik::scan {

struct ScanSource {
  QString name;  // the device name sane_open takes
  QString vendor, model, type;
  QString Text() const;  // "vendor model (name)"
};

// One frame as SANE describes it.
struct FrameFormat {
  enum class Kind { Gray, Rgb };
  Kind kind = Kind::Gray;
  int depth = 8;  // 1, 8 or 16 bits per sample
  int pixelsPerLine = 0;
  int bytesPerLine = 0;
};

// The frame's lines (as many as whole lines are in data) as RGB888. For gray
// at depth 1 a set bit is black, as SANE has it; 16-bit samples are in the
// host's byte order. Null for a depth it cannot read or no whole line.
QImage FrameToRgb888(const QByteArray& data, const FrameFormat& format);

class SaneScanner {
 public:
  // Called between chunks; answering false stops the scan with no image.
  using Serve = std::function<bool()>;
  // The bytes read so far and the frame's size (0 while the source does not
  // know its length), after every chunk.
  using Progress = std::function<void(qint64 done, qint64 total)>;

  explicit SaneScanner(QString library = QStringLiteral("libsane.so.1"));
  ~SaneScanner();
  SaneScanner(const SaneScanner&) = delete;
  SaneScanner& operator=(const SaneScanner&) = delete;

  // Loads the library and initialises SANE; true when it is ready (again).
  bool Load();
  bool IsLoaded() const;
  // sane_exit and the library unloaded; harmless when not loaded.
  void Unload();

  // The local devices; false when SANE is not loaded or the list failed.
  bool Sources(QList<ScanSource>& sources, QString& error);
  // One image from the device. options: option name to value text, set before
  // the scan starts (strings as given, numbers and switches as numbers).
  QImage Acquire(const QString& device, const QHash<QString, QString>& options, const Serve& serve,
                 QString& error, const Progress& progress = {});

 private:
  struct Api;
  QString library_;
  void* handle_ = nullptr;
  std::unique_ptr<Api> api_;
};

}  // namespace ledvik::scan
