#include "ui/Screenshot.h"

#include "core/Constants.h"
#include "platform/JpegFile.h"

#include <QScreen>
#include <QWidget>

namespace ledvik {

QString SaveScreenshot(QWidget* window) {
  if (!window) return QString();
  const QString folder = EnsureDataFolder();
  if (folder.isEmpty()) return QString();
  // With its frame where the window system lets us read the screen; the
  // window's own contents otherwise (offscreen, Wayland).
  QPixmap picture;
  if (QScreen* screen = window->screen()) {
    const QRect frame = window->frameGeometry();
    picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  }
  if (picture.isNull() || picture.toImage().allGray()) picture = window->grab();
  const QString path = folder + QStringLiteral("/screenshot") + InstanceText() + QStringLiteral(".jpg");
  return SaveJpeg(picture.toImage(), path) ? path : QString();
}

}  // namespace ledvik
