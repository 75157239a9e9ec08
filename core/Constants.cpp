/*
 * Holds the program-wide values, the fixed name lists and the choice of working folders. Program
 * values and folder overrides live in function statics, created on first call and shared by every
 * caller. A folder is looked up anew on each call: first the path given to its setter, then its
 * environment variable, then the system's location.
 */
#include "core/Constants.h"

#include "core/Basics.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace ledvik {

namespace {

ProgramValues DefaultValues() {
  ProgramValues values;
  // The process id gives copies running at the same time different instance numbers unless the
  // switch sets one.
  values.instanceNumber = ::getpid();
  return values;
}

// An empty text means that no override is set.
struct FolderOverrides {
  QString data, documents, temp;
};

FolderOverrides& Overrides() {
  static FolderOverrides overrides;
  return overrides;
}

// Setter first, then the environment variable.
QString Overridden(const QString& set, const char* variable) {
  if (!set.isEmpty()) return set;
  return qEnvironmentVariable(variable);
}

QString ProgramFolder() {
  // applicationDirPath() needs an application object, so before one exists the current folder
  // stands in.
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QDir::currentPath();
}

}  // namespace

QString VersionText() { return QStringLiteral("8.") + QString::number(kBuildNumber); }

ProgramValues& Program() {
  static ProgramValues values = DefaultValues();
  return values;
}

// Assigns in place, so references from Program() stay valid. An instance number set by the switch
// is lost and has to be applied again.
void ResetProgramValues() { Program() = DefaultValues(); }

QString InstanceText() { return QString::number(Program().instanceNumber); }

bool ApplyInstanceSwitch(const QStringList& arguments) {
  static const QString prefix = QStringLiteral("/instance=");
  for (const QString& argument : arguments) {
    if (!argument.startsWith(prefix)) continue;
    // At most five characters are read: "/instance=1234567" gives 12345. Text that is not a number
    // gives 0 and still counts as found, and the first matching argument wins.
    Program().instanceNumber = StrToIntDef(argument.mid(prefix.size(), 5), 0);
    return true;
  }
  return false;
}

// Monday is at index 0, whereas QDate::dayOfWeek() starts at 1.
const QStringList& DayNames() {
  static const QStringList names{"monday", "tuesday", "wednesday", "thursday",
                                 "friday", "saturday", "sunday"};
  return names;
}

const QStringList& MonthNames() {
  static const QStringList names{"Január",  "Február", "Március",   "Április",
                                 "Május",   "Június",  "Július",    "Augusztus",
                                 "Szeptember", "Október", "November", "December"};
  return names;
}

const QStringList& RightLetters() {
  static const QStringList letters{"e", "k", "t", "n", "h", "r", "s", "x",
                                   "a", "b", "f", "u", "q", "y", "c"};
  return letters;
}

const QStringList& RestrictionStatusTexts() {
  static const QStringList texts{"Kikapcsolt", "Szüneteltetés",
                                 "Fizetési felszólítás (azonnal)",
                                 "Fizetési felszólítás (spam)",
                                 "Fizetési felszólítás (türelmi idő)"};
  return texts;
}

// The fallback matters only when the system names no location; if it is empty too, the program's
// folder is used.
QString DataFolderBase(const QString& fallback) {
  const QString system = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!system.isEmpty()) return system;
  return fallback.isEmpty() ? ProgramFolder() : fallback;
}

QString DataFolder() {
  const QString overridden = Overridden(Overrides().data, "LEDVIK_DATA_FOLDER");
  // An override is the complete path; "/Nodrel" is added only to the system's folder.
  if (!overridden.isEmpty()) return overridden;
  return DataFolderBase() + QStringLiteral("/Nodrel");
}

// An existing folder counts as success; an empty result means it could not be created.
QString EnsureDataFolder() {
  const QString folder = DataFolder();
  return QDir().mkpath(folder) ? folder : QString();
}

QString DocumentsFolder(const QString& fallback) {
  const QString overridden = Overridden(Overrides().documents, "LEDVIK_DOCUMENTS_FOLDER");
  if (!overridden.isEmpty()) return overridden;
  const QString system = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return system.isEmpty() ? fallback : system;
}

QString TempFolder() {
  const QString overridden = Overridden(Overrides().temp, "LEDVIK_TEMP_FOLDER");
  if (!overridden.isEmpty()) return overridden;
  return QDir::tempPath();
}

// Takes effect at the next lookup, and an empty path removes the override.
void SetDataFolder(const QString& path) { Overrides().data = path; }
void SetDocumentsFolder(const QString& path) { Overrides().documents = path; }
void SetTempFolder(const QString& path) { Overrides().temp = path; }

}  // namespace ledvik
