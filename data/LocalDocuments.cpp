#include "data/LocalDocuments.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "core/Constants.h"
#include "core/Files.h"

namespace ledvik {

namespace {

const QString kServerFolder = QStringLiteral("/ftp/ledvik_files/");

}  // namespace

QString ServerDocumentPath(const QDate& uploadMonth, int fileId, const QString& extension) {
  return kServerFolder + uploadMonth.toString(QStringLiteral("yyyyMM")) + u'/' + QString::number(fileId) + extension;
}

TLocalDocuments::TLocalDocuments(QString folder)
    : FFolder(folder.isEmpty() ? QDir(DataFolder()).filePath(QStringLiteral("ledvik_files")) : std::move(folder)) {}

QString TLocalDocuments::LocalPath(const QString& storedPath) const {
  // The month, the file id and the extension the upload allows, nothing else.
  static const QRegularExpression form(
      QRegularExpression::anchoredPattern(QStringLiteral("/ftp/ledvik_files/([0-9]{6})/([0-9]{1,10}(\\.[A-Za-z0-9]{1,8})?)")));
  const QRegularExpressionMatch m = form.match(storedPath);
  if (!m.hasMatch()) return QString();
  return QDir(FFolder).filePath(m.captured(1) + u'/' + m.captured(2));
}

bool TLocalDocuments::Put(const QString& storedPath, const QByteArray& content, QString* error) const {
  const QString local = LocalPath(storedPath);
  if (local.isEmpty()) {
    *error = QStringLiteral("a dokumentum tárolási útvonala érvénytelen: ") + storedPath;
    return false;
  }
  // The month folders are made owner-only under a folder that is owner-only itself.
  if (!EnsureOwnerOnlyFolder(FFolder) || (QFile::exists(local) && !QFile::remove(local)) ||
      !WriteOwnerOnlyFile(local, content)) {
    *error = QStringLiteral("a dokumentum nem írható az adatmappába: ") + local;
    return false;
  }
  return true;
}

bool TLocalDocuments::Get(const QString& storedPath, QByteArray& content, QString* error) const {
  const QString local = LocalPath(storedPath);
  if (local.isEmpty()) {
    *error = QStringLiteral("a dokumentum tárolási útvonala érvénytelen: ") + storedPath;
    return false;
  }
  QFile file(local);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("a dokumentum nincs meg az adatmappában: ") + local;
    return false;
  }
  content = file.readAll();
  return true;
}

}  // namespace ledvik
