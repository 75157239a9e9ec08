// ledvik_grab: saves the X screen as a PNG, for the screenshots of the
// documentation taken under Xvfb (scripts/screenshot). The empty black
// desktop around the windows is cut off.
//   ledvik_grab OUT.png [DELAY_MS]
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The smallest rectangle holding every pixel that is not the desktop's black.
QImage Trimmed(const QImage& image) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return right < 0 ? image : image.copy(left, top, right - left + 1, bottom - top + 1);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: ledvik_grab OUT.png [DELAY_MS]\n");
    return 2;
  }
  const int delay = args.size() > 2 ? args[2].toInt() : 0;
  int status = 1;
  QTimer::singleShot(delay, &app, [&] {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && Trimmed(screen->grabWindow(0).toImage()).save(args[1], "PNG")) status = 0;
    app.quit();
  });
  app.exec();
  if (status != 0) std::fprintf(stderr, "ledvik_grab: could not save %s\n", qPrintable(args[1]));
  return status;
}
