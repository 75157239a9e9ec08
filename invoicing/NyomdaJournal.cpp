/*
 * Keeps a small JSON journal for each printed item, so that a stopped run can learn which of its
 * print jobs the printer already took. Sending records a job under a fresh tag before it is
 * printed and Sent marks it afterwards; on a restart TakenJobs settles jobs left in between by
 * asking the print target, and Done removes the file. Reads of a journal pass through ReadJournal,
 * which refuses a file that fails its checks, and writes replace the file whole. TakenJobs and
 * Sending leave the reason for a journal failure in FProblem.
 */
#include "invoicing/NyomdaJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include "core/Log.h"
#include "platform/print/PrintTarget.h"

namespace ledvik {

namespace {

// These words are the file format, so changing one makes journals already on disk unsound. The
// jobs object maps a job's index, as text, to its tag and state, such as "0" to a tag and "sent".
const QString kDatabase = QStringLiteral("database"), kItem = QStringLiteral("item"), kJobs = QStringLiteral("jobs"),
              kTag = QStringLiteral("tag"), kState = QStringLiteral("state"), kSending = QStringLiteral("sending"),
              kSent = QStringLiteral("sent");

// "invoice 12" <-> "invoice-12.json"; empty for a name no item has.
QString FileNameOf(const QString& item) { return QString(item).replace(u' ', u'-') + QStringLiteral(".json"); }
QString ItemOfFileName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^(invoice|group)-([0-9]+)\\.json$"));
  const QRegularExpressionMatch m = pattern.match(name);
  return m.hasMatch() ? m.captured(1) + u' ' + m.captured(2) : QString();
}

// Reads errno as it stands, so call it before anything else that could change errno.
QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// What stands there instead of a regular file.
QString KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("mappa");
  if (S_ISLNK(mode)) return QStringLiteral("szimbolikus hivatkozás");
  if (S_ISFIFO(mode)) return QStringLiteral("FIFO (csővezeték)");
  if (S_ISSOCK(mode)) return QStringLiteral("socket");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("eszközfájl");
  return QStringLiteral("ismeretlen fajta bejegyzés");
}
QString NotAFile(mode_t mode) { return QStringLiteral("nem szabályos fájl, hanem ") + KindOf(mode); }

// Absent is kept apart from Unsound because an item without a journal is a normal start, while an
// unsound one must stop the run or be reported.
enum class TRead { Absent, Sound, Unsound };

// The file's bytes, never through a link and never waiting on a FIFO.
TRead ReadBytes(const QString& path, QByteArray& bytes, QString& what) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0) {
    if (errno == ENOENT) return TRead::Absent;
    what = QStringLiteral("nem olvasható: ") + ErrnoText();
    return TRead::Unsound;
  }
  if (!S_ISREG(st.st_mode)) {
    what = NotAFile(st.st_mode);
    return TRead::Unsound;
  }
  // The entry may change after lstat, so the open itself refuses a link and does not block on a
  // FIFO, and the type is checked again below on what was really opened.
  const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return TRead::Absent;
    what = QStringLiteral("nem olvasható: ") + ErrnoText();
    return TRead::Unsound;
  }
  QFile in;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    what = S_ISREG(st.st_mode) ? QStringLiteral("nem olvasható") : NotAFile(st.st_mode);
    // Once QFile has opened the descriptor it closes it itself; before that it has to be closed
    // here or it leaks.
    if (!in.isOpen()) ::close(fd);
    return TRead::Unsound;
  }
  bytes = in.readAll();
  // readAll returns whatever it got before an error, so without this check a partial read would
  // pass for the whole file.
  if (in.error() != QFileDevice::NoError) {
    what = QStringLiteral("nem olvasható: ") + in.errorString();
    return TRead::Unsound;
  }
  return TRead::Sound;
}

// The journal of the item as it stands; an empty one when there is none.
TRead ReadJournal(const QString& path, const QString& database, const QString& item, QJsonObject& journal,
                  QString& what) {
  // Cleared first, so an absent or unsound journal leaves the caller an empty object whose jobs
  // also read as empty.
  journal = QJsonObject();
  QByteArray bytes;
  const TRead read = ReadBytes(path, bytes, what);
  if (read != TRead::Sound) return read;
  if (bytes.trimmed().isEmpty()) {
    what = QStringLiteral("üres fájl, nem napló");
    return TRead::Unsound;
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError) {
    what = QStringLiteral("sérült vagy csonka napló (") + error.errorString() + QStringLiteral(", ") +
           QString::number(error.offset) + QStringLiteral(". bájt)");
    return TRead::Unsound;
  }
  if (!document.isObject()) {
    what = QStringLiteral("nem napló: nem a napló szerkezete áll benne");
    return TRead::Unsound;
  }
  const QJsonObject object = document.object();
  // Two databases can share a folder, since FolderNameOf turns both "a b" and "a_b" into "a_b";
  // the name inside the file tells them apart.
  if (object.value(kDatabase).toString() != database) {
    what = QStringLiteral("egy másik adatbázis naplója (") + object.value(kDatabase).toString() + u')';
    return TRead::Unsound;
  }
  if (object.value(kItem).toString() != item) {
    what = QStringLiteral("egy másik tétel naplója (") + object.value(kItem).toString() + u')';
    return TRead::Unsound;
  }
  if (!object.value(kJobs).isObject()) {
    what = QStringLiteral("hiányos napló: nincsenek benne a feladatok");
    return TRead::Unsound;
  }
  const QJsonObject jobs = object.value(kJobs).toObject();
  // One bad entry rejects the whole file: keys such as "-1" or "1x", a missing tag, or a state
  // other than the two known ones.
  for (auto it = jobs.begin(); it != jobs.end(); ++it) {
    bool number = false;
    const int index = it.key().toInt(&number);
    const QJsonObject job = it.value().toObject();
    const QString state = job.value(kState).toString();
    if (!number || index < 0 || job.value(kTag).toString().isEmpty() || (state != kSending && state != kSent)) {
      what = QStringLiteral("hiányos napló: a(z) ") + it.key() + QStringLiteral(" feladat bejegyzése hibás");
      return TRead::Unsound;
    }
  }
  journal = object;
  return TRead::Sound;
}

// Empty when written, else why not.
QString WriteJournal(const QString& path, const QJsonObject& journal) {
  // QSaveFile writes a temporary file and renames it on commit, so a failed or short write leaves
  // the previous journal intact.
  QSaveFile out(path);
  const QByteArray text = QJsonDocument(journal).toJson(QJsonDocument::Compact);
  if (out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit()) return QString();
  return QStringLiteral("nem írható: ") + out.errorString();
}

// The database's name as a folder name.
QString FolderNameOf(const QString& database) {
  // Only ASCII letters, digits, dot, hyphen and underscore are kept: "Könyv 1" becomes "K_nyv_1".
  // The underscore put before a leading dot turns ".." into "_..", which cannot climb out of the
  // journals' folder.
  QString name;
  for (const QChar c : database)
    name += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'.' || c == u'-' || c == u'_' ? c : QChar(u'_');
  return name.startsWith(u'.') || name.isEmpty() ? u'_' + name : name;
}

}  // namespace

TNyomdaJournal::TNyomdaJournal(QString folder, QString database)
    : FFolder(std::move(folder)), FDatabase(std::move(database)) {}

QString TNyomdaJournal::Folder() const { return QDir(FFolder).filePath(FolderNameOf(FDatabase)); }

QString TNyomdaJournal::PathOf(const QString& item) const { return QDir(Folder()).filePath(FileNameOf(item)); }

// Changes nothing on disk; it looks first at loose entries in the common folder, then at this
// database's own folder.
QList<TNyomdaJournalProblem> TNyomdaJournal::Problems() const {
  QList<TNyomdaJournalProblem> problems;
  const auto entries = [](const QString& folder) {
    // Hidden and System bring in dot files, broken links, FIFOs and sockets, which a plain listing
    // would leave out.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  };
  struct stat st {};
  // Loose in the journals' folder: where an earlier version kept its journals.
  if (::lstat(QFile::encodeName(FFolder).constData(), &st) == 0 && S_ISDIR(st.st_mode))
    for (const QString& name : entries(FFolder)) {
      const QString path = QDir(FFolder).filePath(name);
      if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)) continue;  // a database's
      problems << TNyomdaJournalProblem{path, QStringLiteral("a nyomda naplóinak mappájában álló fájl, nem tudni, "
                                                             "melyik adatbázis melyik tételéé (egy korábbi "
                                                             "programváltozat naplója lehet)")};
    }
  const QString folder = Folder();
  if (::lstat(QFile::encodeName(folder).constData(), &st) != 0) return problems;
  if (!S_ISDIR(st.st_mode)) {
    problems << TNyomdaJournalProblem{folder, QStringLiteral("a naplók mappája helyén ") + KindOf(st.st_mode) +
                                                  QStringLiteral(" áll")};
    return problems;
  }
  for (const QString& name : entries(folder)) {
    const QString path = QDir(folder).filePath(name);
    const QString item = ItemOfFileName(name);
    QString what;
    QJsonObject journal;
    // A temporary file left by an interrupted QSaveFile has a suffix after ".json", so it lands
    // here as unknown. An entry that vanishes after the listing reads as Absent and is not a
    // problem.
    if (item.isEmpty())
      problems << TNyomdaJournalProblem{path, QStringLiteral("ismeretlen bejegyzés a naplók között, nem napló")};
    else if (ReadJournal(path, FDatabase, item, journal, what) == TRead::Unsound)
      problems << TNyomdaJournalProblem{path, what};
  }
  return problems;
}

bool TNyomdaJournal::Discard(const TNyomdaJournalProblem& problem) {
  const QByteArray native = QFile::encodeName(problem.path);
  struct stat st {};
  // An entry that is already gone counts as discarded.
  if (::lstat(native.constData(), &st) != 0) return errno == ENOENT;
  // A real folder goes with what it holds; a link goes, not what it names.
  const bool removed = S_ISDIR(st.st_mode) ? QDir(problem.path).removeRecursively() : ::unlink(native.constData()) == 0;
  if (removed) Log(QStringLiteral("[NYOMDA]: print journal discarded: ") + problem.path);
  return removed;
}

// Jobs marked sent are taken as they stand; one left at sending is looked up by its tag. With job
// 0 sent and job 1 sending but unknown to the printer, the result holds only 0 and job 1 is
// dropped from the file, to be printed again.
std::optional<QSet<int>> TNyomdaJournal::TakenJobs(const QString& item, print::PrintTarget& target,
                                                   const QString& printer) {
  FProblem.reset();
  const QString path = PathOf(item);
  QJsonObject journal;
  QString what;
  if (ReadJournal(path, FDatabase, item, journal, what) == TRead::Unsound) {
    FProblem = TNyomdaJournalProblem{path, what};
    return std::nullopt;
  }
  QSet<int> taken;
  QJsonObject jobs = journal.value(kJobs).toObject();
  bool changed = false;
  for (const QString& key : jobs.keys()) {
    QJsonObject job = jobs.value(key).toObject();
    if (job.value(kState).toString() != kSent) {
      const std::optional<bool> took = target.tookJob(printer, job.value(kTag).toString());
      // The printer gave no answer, so nothing is written and the next call asks again. FProblem
      // stays empty, which tells this case from a journal fault.
      if (!took) return std::nullopt;
      if (*took) {
        job.insert(kState, kSent);
        jobs.insert(key, job);
      } else {
        jobs.remove(key);
      }
      changed = true;
    }
    // By now a job is either sent or removed, so being present means taken.
    if (jobs.contains(key)) taken.insert(key.toInt());
  }
  // Saves the printer's answers, so that later calls need not ask about these jobs again.
  if (changed) {
    journal.insert(kJobs, jobs);
    const QString failed = WriteJournal(path, journal);
    if (!failed.isEmpty()) {
      FProblem = TNyomdaJournalProblem{path, failed, false};
      return std::nullopt;
    }
  }
  if (!taken.isEmpty()) Log(QStringLiteral("[NYOMDA]: a stopped run printed part of ") + item);
  return taken;
}

// Must succeed before the job goes to the printer, or a stop in between would leave no trace of
// it. An empty result means failure, with the reason in FProblem.
QString TNyomdaJournal::Sending(const QString& item, int job) {
  FProblem.reset();
  const QString path = PathOf(item);
  if (!QDir().mkpath(Folder())) {
    FProblem = TNyomdaJournalProblem{Folder(), QStringLiteral("a naplók mappája nem hozható létre"), false};
    return QString();
  }
  QJsonObject journal;
  QString what;
  if (ReadJournal(path, FDatabase, item, journal, what) == TRead::Unsound) {
    FProblem = TNyomdaJournalProblem{path, what};
    return QString();
  }
  // A new tag for each call keeps a repeated job from being mistaken for its earlier attempt.
  const QString tag = QStringLiteral("ledvik-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  QJsonObject jobs = journal.value(kJobs).toObject();
  jobs.insert(QString::number(job), QJsonObject{{kTag, tag}, {kState, kSending}});
  // A journal just begun is empty, and ReadJournal would refuse it later without these two names.
  journal.insert(kDatabase, FDatabase);
  journal.insert(kItem, item);
  journal.insert(kJobs, jobs);
  const QString failed = WriteJournal(path, journal);
  if (failed.isEmpty()) return tag;
  FProblem = TNyomdaJournalProblem{path, failed, false};
  return QString();
}

// Needs the entry Sending wrote, because the tag is carried over from it; an absent journal is
// therefore a failure too. If the write fails, the job stays at sending and TakenJobs settles it.
bool TNyomdaJournal::Sent(const QString& item, int job) {
  const QString path = PathOf(item);
  QJsonObject journal;
  QString what;
  if (ReadJournal(path, FDatabase, item, journal, what) != TRead::Sound) return false;
  QJsonObject jobs = journal.value(kJobs).toObject();
  QJsonObject entry = jobs.value(QString::number(job)).toObject();
  entry.insert(kState, kSent);
  jobs.insert(QString::number(job), entry);
  journal.insert(kJobs, jobs);
  return WriteJournal(path, journal).isEmpty();
}

// Call it only when the item is finished, since the record of its jobs goes with the file. A file
// that cannot be removed is just logged, and a later TakenJobs for the item would still count its
// jobs.
void TNyomdaJournal::Done(const QString& item) {
  const QString path = PathOf(item);
  if (!QFile::remove(path) && QFile::exists(path)) Log(QStringLiteral("[NYOMDA]: print journal not removed: ") + path);
}

}  // namespace ledvik
