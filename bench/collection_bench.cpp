// The direct-debit files of one large batch, no server: the order file built
// and encoded, the sample answer read back, and every answer record matched
// to its item, by item number and by partner code (sberbank). Prints items
// per second of each step. The database side of a batch is a fixed number of
// statements whatever its size (one multi-row insert, one read of the view).
//   build/bench/collection_bench [items]
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

#include "data/import/CollectionFiles.h"

using namespace ledvik;

namespace {

double PerSecond(int count, qint64 ns) { return ns > 0 ? count * 1e9 / double(ns) : 0; }

}  // namespace

int main(int argc, char** argv) {
  const int items = argc > 1 ? std::atoi(argv[1]) : 10000;
  TCsoportosBefizGRP batch;
  batch.FNumber = 12;
  batch.FDate = QDate(2026, 3, 1);
  batch.FFileOptions.today = QDate(2026, 3, 1);
  batch.FFileOptions.dueDays = 8;
  batch.FFileOptions.providerAccount = QStringLiteral("11773016-12345678-00000000");
  batch.FFileOptions.companyName = QStringLiteral("Próba Kft.");
  for (int i = 1; i <= items; ++i) {
    auto* item = new TCsoportosBefizItem;
    item->FNumber = i;
    item->FAmount = 5000 + i % 7 * 100;
    item->FOpenDebt = item->FAmount;
    item->FClientId = 100000 + i;
    item->FPartnerCode = QString::number(item->FClientId);
    item->FAccount = QStringLiteral("11773016-%1-00000000").arg(i, 8, 10, QLatin1Char('0'));
    item->FName = item->FAccountHolder = QStringLiteral("Kovács Ödön %1").arg(i);
    item->FAddress = QStringLiteral("1111 Budapest, Fő u. %1.").arg(i);
    item->FRemittance = QStringLiteral("2026/%1 sz. számla díja").arg(i, 6, 10, QLatin1Char('0'));
    item->FIssueDate = QDate(2026, 2, 28);
    item->FDueDate = QDate(2026, 3, 15);
    batch.AddItem(item);
  }
  QElapsedTimer t;
  t.start();
  const QByteArray order = JoinCrLfLines(batch.BuildCollectionOrder(0).lines);
  const qint64 orderNs = t.nsecsElapsed();
  const QByteArray answer = JoinCrLfLines(batch.TestDetstaLines(1234, 567890));
  t.restart();
  const TDetstaRead read = ReadDetstaFile(answer);
  const qint64 readNs = t.nsecsElapsed();
  std::printf("items: %d, order file %lld bytes\n", items, static_cast<long long>(order.size()));
  std::printf("order file built: %.3f s, %.0f items/s\n", orderNs / 1e9, PerSecond(items, orderNs));
  std::printf("answer read: %.3f s, %.0f records/s\n", readNs / 1e9, PerSecond(int(read.answers.size()), readNs));
  for (bool sberbank : {false, true}) {
    for (const auto& item : batch.FItems) item->FAnswered = false;
    t.restart();
    int matched = 0;
    for (const TDetstaAnswer& a : read.answers) {
      bool seen = false, partner = false;
      if (TCsoportosBefizItem* item = FindAnsweredItem(batch, a, read.answerFileId, sberbank, seen, partner)) {
        item->FAnswered = true;
        ++matched;
      }
    }
    const qint64 ns = t.nsecsElapsed();
    std::printf("matched by %s: %d in %.3f s, %.0f records/s\n", sberbank ? "partner code" : "item number", matched,
                ns / 1e9, PerSecond(int(read.answers.size()), ns));
  }
  return 0;
}
