#include "invoicing/NyomdaJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

#include "core/Log.h"
#include "platform/print/PrintTarget.h"

namespace ledvik {

namespace {

const QString kDatabase = QStringLiteral("database"), kItem = QStringLiteral("item"), kJobs = QStringLiteral("jobs"),
              kTag = QStringLiteral("tag"), kState = QStringLiteral("state"), kSending = QStringLiteral("sending"),
              kSent = QStringLiteral("sent");

// The journal as it stands; an empty one when there is none. false when it cannot be read.
bool ReadJournal(const QString& path, QJsonObject& journal) {
  journal = QJsonObject();
  QFile in(path);
  if (!in.exists()) return true;
  if (!in.open(QIODevice::ReadOnly)) return false;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(in.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
  journal = document.object();
  return true;
}

bool WriteJournal(const QString& path, const QJsonObject& journal) {
  QSaveFile out(path);
  const QByteArray text = QJsonDocument(journal).toJson(QJsonDocument::Compact);
  return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
}

}  // namespace

TNyomdaJournal::TNyomdaJournal(QString folder, QString database)
    : FFolder(std::move(folder)), FDatabase(std::move(database)) {}

QString TNyomdaJournal::PathOf(const QString& item) const {
  const QByteArray key = QCryptographicHash::hash((FDatabase + u'|' + item).toUtf8(), QCryptographicHash::Sha1).toHex();
  return QDir(FFolder).filePath(QStringLiteral("print-") + QString::fromLatin1(key) + QStringLiteral(".json"));
}

std::optional<QSet<int>> TNyomdaJournal::TakenJobs(const QString& item, print::PrintTarget& target,
                                                   const QString& printer) {
  QJsonObject journal;
  if (!ReadJournal(PathOf(item), journal)) return std::nullopt;
  QSet<int> taken;
  QJsonObject jobs = journal.value(kJobs).toObject();
  bool changed = false;
  for (const QString& key : jobs.keys()) {
    QJsonObject job = jobs.value(key).toObject();
    if (job.value(kState).toString() != kSent) {
      const std::optional<bool> took = target.tookJob(printer, job.value(kTag).toString());
      if (!took) return std::nullopt;
      if (*took) {
        job.insert(kState, kSent);
        jobs.insert(key, job);
      } else {
        jobs.remove(key);
      }
      changed = true;
    }
    if (jobs.contains(key)) taken.insert(key.toInt());
  }
  if (changed) {
    journal.insert(kJobs, jobs);
    if (!WriteJournal(PathOf(item), journal)) return std::nullopt;
  }
  if (!taken.isEmpty()) Log(QStringLiteral("[NYOMDA]: a stopped run printed part of ") + item);
  return taken;
}

QString TNyomdaJournal::Sending(const QString& item, int job) {
  if (!QDir().mkpath(FFolder)) return QString();
  QJsonObject journal;
  if (!ReadJournal(PathOf(item), journal)) return QString();
  const QString tag = QStringLiteral("ledvik-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  QJsonObject jobs = journal.value(kJobs).toObject();
  jobs.insert(QString::number(job), QJsonObject{{kTag, tag}, {kState, kSending}});
  journal.insert(kDatabase, FDatabase);
  journal.insert(kItem, item);
  journal.insert(kJobs, jobs);
  return WriteJournal(PathOf(item), journal) ? tag : QString();
}

bool TNyomdaJournal::Sent(const QString& item, int job) {
  QJsonObject journal;
  if (!ReadJournal(PathOf(item), journal)) return false;
  QJsonObject jobs = journal.value(kJobs).toObject();
  QJsonObject entry = jobs.value(QString::number(job)).toObject();
  entry.insert(kState, kSent);
  jobs.insert(QString::number(job), entry);
  journal.insert(kJobs, jobs);
  return WriteJournal(PathOf(item), journal);
}

void TNyomdaJournal::Done(const QString& item) { QFile::remove(PathOf(item)); }

}  // namespace ledvik
