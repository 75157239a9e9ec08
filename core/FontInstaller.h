#pragma once
// The OCR-B face that TC51 cheques print with. When fontconfig already knows
// the face, nothing is copied; otherwise the first source file that exists is
// copied into the user's own font folder and fontconfig's cache is rebuilt
// there. Nothing runs with more rights than the program's and nothing is
// written outside the user's font folder. The answer is the text to show.
#include <QString>
#include <QStringList>

namespace ledvik {

struct TFontInstallPaths {
  QString family = QStringLiteral("OCR B");
  QStringList sources;      // candidate font files, first existing wins
  QString targetFolder;     // the user's font folder
  QString fcList = QStringLiteral("fc-list");
  QString fcCache = QStringLiteral("fc-cache");
  // ~/.local/share/fonts and Debian's fonts-ocr-b file.
  static TFontInstallPaths Default();
};

QString InstallOcrBFont(const TFontInstallPaths& paths);

}  // namespace ledvik
