#pragma once
// The text of a PDF file as poppler's pdftotext lays it out (empty when the
// tool or the file is missing), for tests that read what was exported.
#include <QProcess>
#include <QString>

namespace ledvik::test {

inline QString PdfText(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace ledvik::test
