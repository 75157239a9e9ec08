/*
 * Opens file and folder dialogs and returns the chosen path. Each Choose function sets its
 * dialog's mode and start place, then hands it to RunDialog, which puts in the Hungarian file
 * list, runs the dialog and remembers the chosen folder. That folder is shared by all of these
 * dialogs through LastFolder, and FileDialogStart falls back on it when the suggestion gives no
 * usable folder.
 */
#include "ui/FileDialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

#include "core/Constants.h"
#include "platform_ui/report/ReportPreview.h"

namespace ledvik {

namespace {

// Returns a reference, so callers read, assign and clear the one stored folder through it.
QString& LastFolder() {
  static QString folder;
  return folder;
}

QString DefaultFolder() {
  // The folder is checked again at each use, as it may have been removed since it was chosen.
  if (!LastFolder().isEmpty() && QFileInfo(LastFolder()).isDir()) return LastFolder();
  const QString documents = DocumentsFolder();
  return documents.isEmpty() ? QDir::homePath() : documents;
}

// The file list as the program speaks: Qt's model names a folder "Folder"
// unless a translation has it, and dates its files in the machine's locale
// (English month names on a fresh Debian).
class THungarianFileList : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Columns 1 to 3 of Qt's model are size, type and date. The name column and the other roles,
    // icons among them, keep Qt's answers.
    if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
      return QIdentityProxyModel::data(index, role);
    // The index belongs to this proxy; the file model understands only its own, hence the mapping.
    const QFileInfo info = files->fileInfo(mapToSource(index));
    switch (index.column()) {
      case 1: return info.isDir() ? QString() : QLocale().formattedDataSize(info.size());
      case 2:
        if (info.isDir()) return QStringLiteral("Mappa");
        // The suffix is what follows the last dot, so "a.tar.gz" shows as "GZ fájl".
        return info.suffix().isEmpty() ? QStringLiteral("Fájl") : info.suffix().toUpper() + QStringLiteral(" fájl");
      default: return info.lastModified().toString(QStringLiteral("yyyy.MM.dd HH:mm"));
    }
  }
};

// The start folder, and the suggested file name in it.
void StartAt(QFileDialog& dialog, const QString& suggested) {
  const QString start = FileDialogStart(suggested);
  const QFileInfo info(start);
  if (info.isDir()) {
    dialog.setDirectory(start);
    return;
  }
  // The path is not an existing folder, so it is split: its folder is opened and its last part
  // becomes the selected name.
  dialog.setDirectory(info.absolutePath());
  dialog.selectFile(info.fileName());
}

QString RunDialog(QFileDialog& dialog) {
  // This has to come after the caller's setOptions, which replaces the whole option set and would
  // take DontUseNativeDialog away again.
  MakeHungarian(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  const QString path = dialog.selectedFiles().front();
  RememberFileDialogChoice(path);
  return path;
}

}  // namespace

void MakeHungarian(QFileDialog& dialog) {
  // The option goes first, since a native dialog would not use the proxy model set next. The
  // dialog is the model's parent and deletes it.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setProxyModel(new THungarianFileList(&dialog));
}

void InstallFileDialogs() {
  report::ReportPreviewWindow::setDefaultSaveChooser([](QWidget* parent) {
    return ChooseSaveFileName(parent, QStringLiteral("Exportálás PDF-be"), QString(), QStringLiteral("PDF fájlok (*.pdf)"));
  });
}

// An absolute path is kept when it is a folder or its parent folder exists; the file itself need
// not exist. A missing folder given with a closing slash has no file name, so the start folder
// alone is returned.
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
  QFileDialog dialog(parent, caption, QString(), filter);
  dialog.setOptions(options);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  StartAt(dialog, suggested);
  // The filter pointer works both ways: it preselects a filter here and receives the final one
  // below, but only after an accepted choice, so cancelling leaves the caller's value alone.
  if (selectedFilter && !selectedFilter->isEmpty()) dialog.selectNameFilter(*selectedFilter);
  const QString path = RunDialog(dialog);
  if (selectedFilter && !path.isEmpty()) *selectedFilter = dialog.selectedNameFilter();
  return path;
}

QString ChooseOpenFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) {
  QFileDialog dialog(parent, caption, QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  StartAt(dialog, suggested);
  return RunDialog(dialog);
}

QString ChooseExistingDirectory(QWidget* parent, const QString& caption, const QString& suggested) {
  QFileDialog dialog(parent, caption, FileDialogStart(suggested));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  return RunDialog(dialog);
}

}  // namespace ledvik
