#pragma once
// Qt's file dialogs as every window opens them: in the folder of the path
// suggested when it names one that exists, else in the folder the operator
// chose last in any file dialog of this run, else in the documents folder,
// never in the program's or the working folder. A suggested bare file name
// is put into that folder. An empty answer means cancelled. The dialogs are
// Qt's own, in the program's Hungarian throughout: Qt's translations give
// the captions and buttons, and the list's type and date columns are the
// program's own ("Mappa", "PDF fájl", "2026.12.17 10:45"), not the machine
// locale's.
#include <QFileDialog>
#include <QString>

namespace ledvik {

// The path a dialog starts with, by the rules above.
QString FileDialogStart(const QString& suggested = QString());
// The folder of a chosen path becomes the next dialogs' start.
void RememberFileDialogChoice(const QString& chosen);
// The remembered folder is forgotten (tests).
void ForgetFileDialogChoice();

QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter,
                           QString* selectedFilter = nullptr, QFileDialog::Options options = {});
QString ChooseOpenFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter);
QString ChooseExistingDirectory(QWidget* parent, const QString& caption, const QString& suggested = QString());

// A dialog a window builds itself gets the same Hungarian list.
void MakeHungarian(QFileDialog& dialog);
// The report preview's PDF export opens through ChooseSaveFileName too.
void InstallFileDialogs();

}  // namespace ledvik
