/*
 * Runs a scan from the choice of a source to the hand-over of the picture, through one
 * program-wide object held in gTwain. StartAcquire loads the scanner library, lists the sources,
 * has one chosen and reads the picture while the callbacks keep a progress dialog moving; the
 * result goes to OnImageAcquired. Create leaves an existing object and its handler as they are,
 * and Free destroys it, which also unloads the library.
 */
#include "invoicing/DmTwain.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>
#include <memory>

#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "platform_ui/scan/ScanSourceDialog.h"

namespace ledvik {

namespace {
std::unique_ptr<TdmTwain> gTwain;
}  // namespace

std::function<int(const QList<scan::ScanSource>&)> TdmTwain::FChooseSource;
QHash<QString, QString> TdmTwain::FScanOptions;

TdmTwain::TdmTwain(ImageHandler onImage) : OnImageAcquired(std::move(onImage)) {
  setObjectName(QStringLiteral("dmTwain"));
}

TdmTwain::~TdmTwain() { ReleaseTwain(); }

TdmTwain* TdmTwain::Instance() { return gTwain.get(); }

TdmTwain* TdmTwain::Create(ImageHandler onImage) {
  if (!gTwain) gTwain = std::make_unique<TdmTwain>(std::move(onImage));
  return gTwain.get();
}

void TdmTwain::Free() { gTwain.reset(); }

void TdmTwain::ReleaseTwain() {
  twain.Unload();
  FAcquireStarted = false;
}

void TdmTwain::StartAcquire() {
  // The stop callback below runs the event loop during a scan, so another request can arrive here
  // meanwhile; FScanning turns it away.
  if (FScanning || !twain.Load()) return;
  QList<scan::ScanSource> sources;
  QString error;
  if (!twain.Sources(sources, error)) {
    Log(QStringLiteral("scanner list: ") + error);
    return;
  }
  const int index = FChooseSource ? FChooseSource(sources) : scan::ChooseScanSource(sources, QApplication::activeWindow());
  if (index < 0 || index >= sources.size()) return;
  // Stays set after the scan until ReleaseTwain clears it, while FScanning covers just the
  // transfer.
  FAcquireStarted = true;
  FScanning = true;
  // A scan takes seconds: the operator sees how far it is and may stop it.
  QProgressDialog progress(QStringLiteral("Lapolvasás folyamatban..."), QStringLiteral("Mégsem"), 0, 100,
                           QApplication::activeWindow());
  progress.setObjectName(QStringLiteral("pdScan"));
  progress.setWindowTitle(QStringLiteral("Lapolvasás"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.setValue(0);
  FLastScanProgress = 0;
  const QImage image = twain.Acquire(
      sources[index].name, FScanOptions,
      [&progress] {
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
      },
      error,
      [this, &progress](qint64 done, qint64 total) {
        if (total <= 0) {
          progress.setRange(0, 0);  // a length the source does not know: busy
          return;
        }
        // Capped because a source may deliver more than it announced: 50 of 200 bytes gives 25,
        // and 210 of 200 gives 100 instead of 105.
        const int percent = int(std::min<qint64>(100, done * 100 / total));
        if (percent != progress.value()) progress.setValue(percent);
        FLastScanProgress = percent;
      });
  progress.reset();
  FScanning = false;
  if (image.isNull()) {
    Log(QStringLiteral("scan of ") + sources[index].name + QStringLiteral(": ") + error);
    ShowErrorMessage(QStringLiteral("A lapolvasás nem sikerült!\r\n") + error);
    return;
  }
  bool cancel = false;
  if (OnImageAcquired) OnImageAcquired(image, cancel);
}

}  // namespace ledvik
