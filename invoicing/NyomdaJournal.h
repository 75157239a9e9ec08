#pragma once
// The printing house's journal of the jobs of one item (an invoice, or a
// print group of two invoices and their summary), a file in the data folder
// from the item's first job until it is marked printed. A run stopped in
// between (killed, its link cut) leaves it, and the next run prints only the
// jobs the printer has not taken: one the journal holds as sent is taken,
// and one it holds as being sent is looked for, by the tag its title
// carries, among the printer's jobs. So an item is printed once: none of its
// jobs twice, none left out.
#include <QSet>
#include <QString>

#include <optional>

namespace ledvik {

namespace print {
class PrintTarget;
}

class TNyomdaJournal {
 public:
  // folder: the journals' folder; database: whose items they are (the
  // journals of another database are not this one's).
  TNyomdaJournal(QString folder, QString database);

  // The jobs of the item (by their index in its plan) a stopped run had the
  // printer take; empty when none. nullopt when the journal cannot be read
  // or a job being sent cannot be looked for (the printer cannot be asked).
  std::optional<QSet<int>> TakenJobs(const QString& item, print::PrintTarget& target, const QString& printer);
  // The job goes now: the tag its title carries; empty when the journal
  // cannot be written (then it must not go).
  QString Sending(const QString& item, int job);
  // The printer took it.
  bool Sent(const QString& item, int job);
  // The item is marked printed: its journal goes.
  void Done(const QString& item);

 private:
  QString PathOf(const QString& item) const;
  QString FFolder, FDatabase;
};

}  // namespace ledvik
