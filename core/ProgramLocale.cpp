/*
 * Makes Hungarian the default locale, loads Qt's own Hungarian texts and supplies the fixed short
 * date form.
 */
#include "core/ProgramLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/Log.h"

namespace ledvik {

bool InstallProgramLocale(QCoreApplication& app) {
  const QLocale hungarian(QLocale::Hungarian, QLocale::Hungary);
  // Only QLocale objects default-constructed after this call pick it up, so it belongs before the
  // windows are built.
  QLocale::setDefault(hungarian);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // qtbase carries the texts of the standard dialogs (file, print, message box).
  auto* translator = new QTranslator(&app);
  if (translator->load(hungarian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
    app.installTranslator(translator);
    return true;
  }
  // Without this the unused translator would live on as a child of the application.
  delete translator;
  Log(QStringLiteral("<MainForm>: Qt's Hungarian translations not found in ") + folder);
  return false;
}

QString ShortDateForm() { return QStringLiteral("yyyy.MM.dd"); }

QString ShortDateText(const QDate& date) {
  return date.isValid() ? date.toString(ShortDateForm()) : QString();
}

}  // namespace ledvik
