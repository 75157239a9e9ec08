// Reads a generated 100,000-record CIB statement and matches it against
// 10,000 open invoices (the reader and the one matcher, no server): prints
// lines per second. Half the records carry an invoice reference, a quarter
// only the payer's account, a quarter nothing.
//   build/bench/bankimport_bench [records] [invoices]
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

#include "core/Codec.h"
#include "data/import/BankStatements.h"

using namespace ledvik;

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int invoices = argc > 2 ? std::atoi(argv[2]) : 10000;
  std::vector<TOpenTransferInvoice> open;
  for (int i = invoices; i >= 1; --i) {
    TOpenTransferInvoice inv;
    inv.number = i;
    inv.year = 2026;
    inv.total = 5000 + i % 7 * 100;
    inv.bankAccount = QStringLiteral("11773016-%1-00000000").arg(i % 5000, 8, 10, QLatin1Char('0'));
    open.push_back(inv);
  }
  QString text;
  for (int r = 0; r < records; ++r) {
    const int inv = r % invoices + 1;
    const QString account =
        r % 4 == 3 ? QStringLiteral("Nincs") : QStringLiteral("11773016-%1-00000000").arg(inv % 5000, 8, 10, QLatin1Char('0'));
    const QString ref = r % 2 == 0 ? QStringLiteral("Számla 2026/%1").arg(inv, 6, 10, QLatin1Char('0')) : QString();
    text += QStringLiteral("2026.03.10\r\nTX%1 5 000,00\r\njóváírás\r\n").arg(r) + account +
            QStringLiteral("\r\nKovács Ödön\r\n") + ref + QStringLiteral("\r\n\r\n");
  }
  const QByteArray bytes = ToCp1250(text);
  QElapsedTimer t;
  t.start();
  TStatementRead read = ReadCibStatement(bytes);
  DropNonCreditRecords(read.records);
  const qint64 readMs = t.elapsed();
  int matched = 0;
  for (auto it = read.records.rbegin(); it != read.records.rend(); ++it)
    matched += MatchStatementRecord(TStatementKind::Cib, *it, open).matched() ? 1 : 0;
  const qint64 ms = qMax<qint64>(1, t.elapsed());
  std::printf("records %zu, invoices %d, matched %d, read %lld ms, read+match %lld ms, %.0f lines/s\n",
              read.records.size(), invoices, matched, static_cast<long long>(readMs), static_cast<long long>(ms),
              7.0 * records * 1000.0 / ms);
  return 0;
}
