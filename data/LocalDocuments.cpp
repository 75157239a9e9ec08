/*
 * Maps the stored server path of a document to a file in the local folder and writes, reads or
 * removes it there. Put, Get and Remove all pass through OnFile, which checks the path with Parse
 * before anything touches the disk and turns an errno result into the operator's message. On
 * success *error is left untouched.
 */
#include "data/LocalDocuments.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <errno.h>
#include <string.h>

#include "core/Constants.h"
#include "core/Files.h"

namespace ledvik {

namespace {

// The pattern in Parse repeats this prefix, so the two must change together.
const QString kServerFolder = QStringLiteral("/ftp/ledvik_files/");

// What the operator is told of a local file that failed, by its errno value.
QString FailureText(int error, const QString& local, bool writing) {
  switch (error) {
    case ELOOP:
      return QStringLiteral("a dokumentum útvonalán hivatkozás (link) áll, a program nem követi: ") + local;
    case EPERM:
      return QStringLiteral("a dokumentum útvonalán más felhasználó mappája vagy fájlja áll: ") + local;
    case EINVAL:
      return QStringLiteral("a dokumentum helyén nem közönséges fájl áll: ") + local;
    // When writing, a missing path falls through to the general message with the system's own
    // text.
    case ENOENT:
      if (!writing) return QStringLiteral("a dokumentum nincs meg az adatmappában: ") + local;
      break;
    default:
      break;
  }
  return (writing ? QStringLiteral("a dokumentum nem írható az adatmappába: ")
                  : QStringLiteral("a dokumentum nem olvasható az adatmappából: ")) +
         local + QStringLiteral(" (") + QString::fromLocal8Bit(::strerror(error)) + u')';
}

}  // namespace

QString ServerDocumentPath(const QDate& uploadMonth, int fileId, const QString& extension) {
  // The extension brings its own dot: file 57 uploaded in March 2024 as ".pdf" gives
  // /ftp/ledvik_files/202403/57.pdf.
  return kServerFolder + uploadMonth.toString(QStringLiteral("yyyyMM")) + u'/' + QString::number(fileId) + extension;
}

TLocalDocuments::TLocalDocuments(QString folder)
    : FFolder(folder.isEmpty() ? QDir(DataFolder()).filePath(QStringLiteral("ledvik_files")) : std::move(folder)) {}

bool TLocalDocuments::Parse(int fileId, const QString& storedPath, QString& month, QString& name) const {
  // A month of a year, the file id and the extension the upload allows, nothing else.
  static const QRegularExpression form(QRegularExpression::anchoredPattern(
      QStringLiteral("/ftp/ledvik_files/([0-9]{4}(?:0[1-9]|1[0-2]))/([0-9]{1,10})(\\.[A-Za-z0-9]{1,8})?")));
  const QRegularExpressionMatch m = form.match(storedPath);
  // Comparing as text also refuses leading zeros, so "057" is not file 57. The outputs are set
  // only once the path has passed.
  if (fileId <= 0 || !m.hasMatch() || m.captured(2) != QString::number(fileId)) return false;
  month = m.captured(1);
  name = m.captured(2) + m.captured(3);
  return true;
}

// Only builds the name; whether the file exists is not looked at.
QString TLocalDocuments::LocalPath(int fileId, const QString& storedPath) const {
  QString month, name;
  if (!Parse(fileId, storedPath, month, name)) return QString();
  return QDir(FFolder).filePath(month + u'/' + name);
}

bool TLocalDocuments::OnFile(int fileId, const QString& storedPath, bool writing, QString* error,
                             const TFileOperation& operation) const {
  QString month, name;
  if (!Parse(fileId, storedPath, month, name)) {
    *error = QStringLiteral("a(z) %1. dokumentum tárolási útvonala érvénytelen: ").arg(fileId) + storedPath;
    return false;
  }
  // The documents' folder and its month folder, reached from the data folder.
  const QFileInfo folder(FFolder);
  // The documents' folder is passed as a component below its parent, not as part of the base, so
  // the operation handles it like the month folder. FFolder must not end in a slash, or fileName()
  // would be empty.
  const int failure = operation(folder.path(), {folder.fileName(), month}, name);
  if (failure == 0) return true;
  *error = FailureText(failure, LocalPath(fileId, storedPath), writing);
  return false;
}

bool TLocalDocuments::Put(int fileId, const QString& storedPath, const QByteArray& content, QString* error) const {
  return OnFile(fileId, storedPath, true, error, [&](const QString& base, const QStringList& folders, const QString& name) {
    return WriteOwnerOnlyFileBelow(base, folders, name, content);
  });
}

bool TLocalDocuments::Get(int fileId, const QString& storedPath, QByteArray& content, QString* error) const {
  // Cleared first, so a refused path cannot leave an earlier document's bytes with the caller.
  content.clear();
  return OnFile(fileId, storedPath, false, error, [&](const QString& base, const QStringList& folders, const QString& name) {
    return ReadFileBelow(base, folders, name, content);
  });
}

bool TLocalDocuments::Remove(int fileId, const QString& storedPath, QString* error) const {
  // Passes writing as true, so a failure gets the wording for writes.
  return OnFile(fileId, storedPath, true, error, RemoveFileBelow);
}

}  // namespace ledvik
