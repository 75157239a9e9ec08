#pragma once
// The scanner, one per program (TdmTwain::Instance): an acquisition asks for
// a source in our own chooser, shows how far the scan is (the operator may
// stop it) and passes each image to its handler, which may cancel the rest.
// Without SANE, or when no source is chosen, nothing happens and nothing is
// said; a scan that fails says so.
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

#include "platform/scan/SaneScanner.h"

namespace ledvik {

class TdmTwain : public QObject {
  Q_OBJECT
 public:
  // cancel: set by the handler to stop further images of this acquisition.
  using ImageHandler = std::function<void(const QImage& image, bool& cancel)>;

  explicit TdmTwain(ImageHandler onImage);
  ~TdmTwain() override;

  // The program's module, made with the handler when there is none.
  static TdmTwain* Instance();
  static TdmTwain* Create(ImageHandler onImage);
  static void Free();

  // Source choice, then one scan handed to OnImageAcquired.
  void StartAcquire();
  // SANE closed and its library unloaded.
  void ReleaseTwain();
  bool AcquireStarted() const { return FAcquireStarted; }
  // The share of the last scan read, in percent, as its progress showed it.
  int LastScanProgress() const { return FLastScanProgress; }

  // How a source is chosen (tests): the index of the chosen one, -1 for none.
  static std::function<int(const QList<scan::ScanSource>& sources)> FChooseSource;
  // Options set on the source before each scan (tests pick the test picture).
  static QHash<QString, QString> FScanOptions;

  scan::SaneScanner twain;
  ImageHandler OnImageAcquired;

 private:
  bool FAcquireStarted = false;
  bool FScanning = false;
  int FLastScanProgress = 0;
};

}  // namespace ledvik
