/*
 * Makes a font known to fontconfig for the current user. InstallOcrBFont asks fc-list first, then
 * looks for a source, copies it and has fc-cache read the target folder. Each outcome returns its
 * own message, and Default supplies the paths a caller may replace.
 */
#include "core/FontInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/Files.h"
#include "core/Log.h"

namespace ledvik {

TFontInstallPaths TFontInstallPaths::Default() {
  TFontInstallPaths p;
  p.sources = {QStringLiteral("/usr/share/fonts/opentype/ocr-b/OCRB.otf")};
  p.targetFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/fonts");
  return p;
}

// An fc-list that cannot start gives -1, which counts as "not installed", so the copy is still
// tried.
QString InstallOcrBFont(const TFontInstallPaths& paths) {
  // "fc-list -q" answers 0 exactly when some installed font matches the pattern.
  if (RunProgram(paths.fcList, {QStringLiteral("-q"), paths.family}, kRunHidden | kRunWait) == 0)
    return QStringLiteral("Az OcrB karakterkészlet már telepítve van.");
  QString source;
  for (const QString& s : paths.sources)
    if (QFileInfo::exists(s)) {
      source = s;
      break;
    }
  if (source.isEmpty()) return QStringLiteral("Az OcrB karakterkészlet fájlja nem található!");
  const QString target = QDir(paths.targetFolder).filePath(QStringLiteral("OcrB Regular.") + QFileInfo(source).suffix());
  // QFile::copy never overwrites, so a target left by an earlier run is accepted and the cache
  // rebuild still follows.
  if (!QDir().mkpath(paths.targetFolder) || (!QFileInfo::exists(target) && !QFile::copy(source, target))) {
    Log(QStringLiteral("<MainForm>: font copy failed: ") + target);
    return QStringLiteral("Az OcrB karakterkészlet másolása nem sikerült!");
  }
  if (RunProgram(paths.fcCache, {paths.targetFolder}, kRunHidden | kRunWait) != 0)
    Log(QStringLiteral("<MainForm>: fc-cache failed for ") + paths.targetFolder);
  return QStringLiteral("A karakterkészlet telepítése befejeződött. Kérem, indítsa újra a számítógépet!");
}

}  // namespace ledvik
