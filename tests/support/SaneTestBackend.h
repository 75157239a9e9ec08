#pragma once
// SANE for tests: a configuration folder of our own whose dll.conf names only
// the "test" backend, so loading SANE probes no network and no real device.
// SANE_CONFIG_DIR points there for the object's lifetime (set it before SANE
// is loaded). Tests skip when the backend's device is not listed.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include "platform/scan/SaneScanner.h"

namespace ledvik::test {

class SaneTestBackend {
 public:
  SaneTestBackend() : previous_(qgetenv("SANE_CONFIG_DIR")), hadPrevious_(qEnvironmentVariableIsSet("SANE_CONFIG_DIR")) {
    QFile conf(dir_.filePath(QStringLiteral("dll.conf")));
    if (conf.open(QIODevice::WriteOnly)) conf.write("test\n");
    qputenv("SANE_CONFIG_DIR", dir_.path().toLocal8Bit());
  }
  ~SaneTestBackend() {
    if (hadPrevious_) qputenv("SANE_CONFIG_DIR", previous_);
    else qunsetenv("SANE_CONFIG_DIR");
  }
  SaneTestBackend(const SaneTestBackend&) = delete;
  SaneTestBackend& operator=(const SaneTestBackend&) = delete;

  // The first device the backend offers.
  static QString Device() { return QStringLiteral("test:0"); }
  // Whether SANE loads and offers that device (Debian's libsane1 brings the backend).
  static bool Available() {
    scan::SaneScanner probe;
    QList<scan::ScanSource> sources;
    QString error;
    return probe.Load() && probe.Sources(sources, error) &&
           std::any_of(sources.begin(), sources.end(), [](const scan::ScanSource& s) { return s.name == Device(); });
  }

 private:
  QTemporaryDir dir_;
  QByteArray previous_;
  bool hadPrevious_;
};

}  // namespace ledvik::test
