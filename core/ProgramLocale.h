#pragma once
// The program's language whatever the machine's locale: Hungarian dates,
// numbers and month names through QLocale's default, Qt's own Hungarian
// texts for its standard dialogs (Debian's qt6-translations-l10n), and the
// one short date form the program prints ("2026.12.01"). A missing
// translation file is logged, never fatal.
#include <QDate>
#include <QString>

class QCoreApplication;

namespace ledvik {

// Sets QLocale's default and installs Qt's Hungarian translations into the
// application; false (and a log line) when the translations were not found.
bool InstallProgramLocale(QCoreApplication& app);

// The short date form itself, for the date pickers to show dates as the
// lists and papers do rather than in the locale's spaced "2026. 12. 01.".
QString ShortDateForm();

// "yyyy.MM.dd", empty for an invalid date.
QString ShortDateText(const QDate& date);

}  // namespace ledvik
