#include "ui/FileDialogs.h"

#include <QDir>
#include <QFileInfo>

#include "core/Constants.h"

namespace ledvik {

namespace {

QString& LastFolder() {
  static QString folder;
  return folder;
}

QString DefaultFolder() {
  if (!LastFolder().isEmpty() && QFileInfo(LastFolder()).isDir()) return LastFolder();
  const QString documents = DocumentsFolder();
  return documents.isEmpty() ? QDir::homePath() : documents;
}

}  // namespace

QString FileDialogStart(const QString& suggested) {
  if (suggested.isEmpty()) return DefaultFolder();
  const QFileInfo info(suggested);
  if (info.isAbsolute()) {
    if (info.isDir()) return suggested;
    if (info.absoluteDir().exists()) return suggested;
  }
  // A bare name, or a path whose folder is not there: the name in the start folder.
  return info.fileName().isEmpty() ? DefaultFolder() : QDir(DefaultFolder()).filePath(info.fileName());
}

void RememberFileDialogChoice(const QString& chosen) {
  if (chosen.isEmpty()) return;
  const QFileInfo info(chosen);
  LastFolder() = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

void ForgetFileDialogChoice() { LastFolder().clear(); }

QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter,
                           QString* selectedFilter, QFileDialog::Options options) {
  const QString path =
      QFileDialog::getSaveFileName(parent, caption, FileDialogStart(suggested), filter, selectedFilter, options);
  RememberFileDialogChoice(path);
  return path;
}

QString ChooseOpenFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) {
  const QString path = QFileDialog::getOpenFileName(parent, caption, FileDialogStart(suggested), filter);
  RememberFileDialogChoice(path);
  return path;
}

QString ChooseExistingDirectory(QWidget* parent, const QString& caption, const QString& suggested) {
  const QString path = QFileDialog::getExistingDirectory(parent, caption, FileDialogStart(suggested));
  RememberFileDialogChoice(path);
  return path;
}

}  // namespace ledvik
