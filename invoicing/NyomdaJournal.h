#pragma once
// The printing house's journal of the jobs of one item (an invoice, or a
// print group of two invoices and their summary), a file in the data folder
// from the item's first job until it is marked printed. A run stopped in
// between (killed, its link cut) leaves it, and the next run prints only the
// jobs the printer has not taken: one the journal holds as sent is taken,
// and one it holds as being sent is looked for, by the tag its title
// carries, among the printer's jobs. So an item is printed once: none of its
// jobs twice, none left out.
// Each database's journals stand in a folder of their own, named after the
// database as its server names itself, one file per item
// ("invoice-123.json", "group-45.json"). They are read strictly: whatever
// stands there that is not a regular file, cannot be read or parsed, or is
// not this database's journal of the item its name gives, is a problem with
// its path and what it is; no job goes while one stands, and only the
// operator discards it.
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace ledvik {

namespace print {
class PrintTarget;
}

struct TNyomdaJournalProblem {
  QString path;
  QString what;
  // Damaged or foreign, so the operator may discard it; false: it could not
  // be written (a folder or a right missing), which discarding does not mend.
  bool discardable = true;
};

class TNyomdaJournal {
 public:
  // folder: the journals' folder; database: whose items they are.
  TNyomdaJournal(QString folder, QString database);

  // This database's journals' folder, and the journal of an item.
  QString Folder() const;
  QString PathOf(const QString& item) const;
  // What stands in this database's folder and is no sound journal of it,
  // and what stands loose in the journals' folder (an earlier version's).
  QList<TNyomdaJournalProblem> Problems() const;
  // Removes it (a folder with all it holds, a link but not what it names).
  static bool Discard(const TNyomdaJournalProblem& problem);

  // The jobs of the item (by their index in its plan) a stopped run had the
  // printer take; empty when none. nullopt when the journal is unsound
  // (Problem() says how) or a job being sent cannot be looked for (the
  // printer cannot be asked; Problem() is empty).
  std::optional<QSet<int>> TakenJobs(const QString& item, print::PrintTarget& target, const QString& printer);
  // The job goes now: the tag its title carries; empty when the journal is
  // unsound or cannot be written (Problem() says why; the job must not go).
  QString Sending(const QString& item, int job);
  // The printer took it.
  bool Sent(const QString& item, int job);
  // The item is marked printed: its journal goes.
  void Done(const QString& item);
  const std::optional<TNyomdaJournalProblem>& Problem() const { return FProblem; }

 private:
  QString FFolder, FDatabase;
  std::optional<TNyomdaJournalProblem> FProblem;
};

}  // namespace ledvik
