#include "core/db/LockedCounter.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <limits>

#include "core/Basics.h"
#include "core/db/DbGuards.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {
namespace {

// Where a counter lives: a settings row (key), or a company's row.
struct TCounterPlace {
  TLockedTable table;
  QString key;  // empty: inv_companies.serv_inv_id_counter
  bool wraps;
};

TCounterPlace PlaceOf(TCounter counter) {
  switch (counter) {
    case TCounter::Invoice:
      return {TLockedTable::Settings, QStringLiteral("invoice_id_gen"), true};
    case TCounter::PayIn:
      return {TLockedTable::Settings, QStringLiteral("invoice_kp_id_gen"), true};
    case TCounter::PayOut:
      return {TLockedTable::Settings, QStringLiteral("invoice_kp_ki_id_gen"), true};
    case TCounter::Tc51:
      return {TLockedTable::Settings, QStringLiteral("tc51_counter"), false};
    case TCounter::Company:
      break;
  }
  return {TLockedTable::Companies, QString(), false};
}

// The counter's value and whether the session is inside a transaction; with
// forUpdate the row stays locked until the transaction ends.
TSql SelectOf(const TCounterPlace& place, int companyId, bool forUpdate) {
  const TSql lock = forUpdate ? TSql(" FOR UPDATE") : TSql();
  if (place.key.isEmpty())
    return Sql("SELECT serv_inv_id_counter, @@in_transaction FROM inv_companies WHERE id = %1%2", {companyId, lock});
  return Sql("SELECT param_value, @@in_transaction FROM settings WHERE param_name = %1%2", {SqlText(place.key), lock});
}

TSql UpdateOf(const TCounterPlace& place, int companyId, int value) {
  if (place.key.isEmpty())
    return Sql("UPDATE inv_companies SET serv_inv_id_counter = %1 WHERE id = %2", {value, companyId});
  return Sql("UPDATE settings SET param_value = %1 WHERE param_name = %2",
             {SqlText(QString::number(value)), SqlText(place.key)});
}

TSql ResetOf(TCounter counter) {
  const TCounterPlace place = PlaceOf(counter);
  if (place.key.isEmpty()) return TSql("UPDATE inv_companies SET serv_inv_id_counter = serv_inv_id_start");
  return Sql("UPDATE settings SET param_value = '0' WHERE param_name = %1", {SqlText(place.key)});
}

// Inside the guard's transaction, one statement locks the row, advances it
// and answers the new value in its OK packet (LAST_INSERT_ID(expr)), when the
// stored value is one the read below would take as it stands; anything else
// (no row, a value of another form, the largest one, a transaction not the
// guard's) matches no row and is left to the read, which says why. Answers
// the number, 0 for "left to the read", -1 for a failed statement.
// count > 1 (a run of numbers) never wraps: a run the wrap would cut matches
// no row either. Answers the last number of the run.
int AdvanceInOne(TMySQLConnection& connection, const TCounterPlace& place, int companyId, int count = 1) {
  TSql update;
  if (place.key.isEmpty()) {
    update = Sql("UPDATE inv_companies SET serv_inv_id_counter = LAST_INSERT_ID(serv_inv_id_counter + %3) "
                 "WHERE id = %1 AND serv_inv_id_counter >= 0 AND serv_inv_id_counter <= %2 - %3 AND @@in_transaction = 1",
                 {companyId, std::numeric_limits<int>::max(), count});
  } else {
    // Six digits at most for a wrapping counter: 999999 is where it starts again.
    const TSql digits = place.wraps ? TSql("'^[0-9]{1,6}$'") : TSql("'^[0-9]{1,9}$'");
    const TSql value = TSql("CAST(param_value AS UNSIGNED)");
    const TSql next = count > 1   ? Sql("%1 + %2", {value, count})
                      : place.wraps ? Sql("IF(%1 >= %2, 1, %1 + 1)", {value, kLastWrappingSerial})
                                    : Sql("%1 + 1", {value});
    const TSql fits = count > 1 ? Sql(" AND %1 + %2 <= %3", {value, count,
                                                             place.wraps ? kLastWrappingSerial
                                                                         : std::numeric_limits<int>::max()})
                                : TSql();
    update = Sql("UPDATE settings SET param_value = LAST_INSERT_ID(%1) "
                 "WHERE param_name = %2 AND param_value REGEXP %3%4 AND @@in_transaction = 1",
                 {next, SqlText(place.key), digits, fits});
  }
  const int drawn = connection.InsertGetId(update, TSql());
  if (drawn > 0) return drawn;
  return connection.LastError().isEmpty() ? 0 : -1;
}

// The locked counter's value as read; inTransaction: what the session must
// be in for the lock to hold until the write is kept. -1 when unreadable.
int ReadLocked(TMySQLConnection& connection, const TCounterPlace& place, int companyId, bool inTransaction) {
  const TSql select = SelectOf(place, companyId, inTransaction && connection.Locking());
  const auto rows = connection.Select(select);
  if (!rows) return -1;
  int current = -1;
  const TMySQLRow* row = rows->RowCount() == 1 ? rows->GetRow(0) : nullptr;
  if (!row || !TryStrToInt(Trim(row->GetField(0)->AsString()), current) || current < 0) {
    connection.NoteError(QStringLiteral("ERROR: counter not readable: ") + select.shown());
    return -1;
  }
  // A transaction opened by hand, or one already ended behind the guard's
  // back, would let the row lock go with this very statement.
  if ((row->GetField(1)->AsInteger() == 1) != inTransaction) {
    connection.NoteError(QStringLiteral("ERROR: counter not drawn: the session's transaction is not the guard's"));
    return -1;
  }
  return current;
}

// The number after current, wrapping where the counter does; -1 at the end.
int Following(TMySQLConnection& connection, const TCounterPlace& place, int current) {
  if (!place.wraps && current == std::numeric_limits<int>::max()) {
    connection.NoteError(QStringLiteral("ERROR: counter at its largest value"));
    return -1;
  }
  return place.wraps && current >= kLastWrappingSerial ? 1 : current + 1;
}

// Read, advance and write back the locked counter.
int Advance(TMySQLConnection& connection, const TCounterPlace& place, int companyId, bool inTransaction) {
  const int current = ReadLocked(connection, place, companyId, inTransaction);
  if (current < 0) return -1;
  const int next = Following(connection, place, current);
  if (next < 0 || !connection.Execute(UpdateOf(place, companyId, next))) return -1;
  return next;
}

}  // namespace

int DrawLockedCounter(TMySQLConnection& connection, TCounter counter, int companyId) {
  if (counter == TCounter::Company && companyId < 1) {
    connection.NoteError(QStringLiteral("ERROR: counter of no company"));
    return -1;
  }
  const TCounterPlace place = PlaceOf(counter);
  if (connection.TransactionDepth() > 0) {
    if (connection.Locking()) {
      const int drawn = AdvanceInOne(connection, place, companyId);
      if (drawn != 0) return drawn;
    }
    return Advance(connection, place, companyId, true);
  }
  TTableLock lock(connection, place.table);
  if (!lock.Held()) return -1;
  return Advance(connection, place, companyId, false);
}

int DrawLockedCounterRun(TMySQLConnection& connection, TCounter counter, int companyId, int count) {
  if (count < 1 || (counter == TCounter::Company && companyId < 1) || connection.TransactionDepth() == 0 ||
      !connection.Locking())
    return 0;
  const int last = AdvanceInOne(connection, PlaceOf(counter), companyId, count);
  return last > 0 ? last - count + 1 : last;
}

int TCounterRun::Next(TMySQLConnection& connection) {
  const TCounterPlace place = PlaceOf(FCounter);
  if ((FCounter == TCounter::Company && FCompanyId < 1) || connection.TransactionDepth() == 0) {
    connection.NoteError(QStringLiteral("ERROR: a counter run outside a transaction"));
    return -1;
  }
  if (FLast < 0) FLast = ReadLocked(connection, place, FCompanyId, true);
  if (FLast < 0) return -1;
  const int next = Following(connection, place, FLast);
  if (next < 0 || !connection.ExecuteLater(UpdateOf(place, FCompanyId, next))) return -1;
  FLast = next;
  return next;
}

bool TDrawnIds::Prepare(TMySQLConnection& connection, std::initializer_list<std::pair<TDrawnIds*, int>> draws) {
  TSql names;
  for (const auto& [draw, count] : draws) {
    draw->FPending = false;
    draw->FNext = 1;
    draw->FLast = 0;
    if (count < 1) continue;
    names += Sql(names.isEmpty() ? "%1" : ", %1",
                 {SqlText(draw->FTable == TIdTable::InvoiceHeaders ? QStringLiteral("inv_main_header")
                                                                  : QStringLiteral("inv_main_befizetes"))});
  }
  bool inARow = false;
  if (names.isEmpty() || connection.TransactionDepth() == 0 || !connection.NumbersRowsInARow(inARow) || !inARow)
    return false;
  const auto rows = connection.Select(Sql("SELECT TABLE_NAME, AUTO_INCREMENT FROM information_schema.TABLES "
                                          "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN (%1)",
                                          {names}));
  if (!rows) return false;
  bool any = false;
  for (int i = 0; i < rows->RowCount(); ++i) {
    const QString table = rows->GetRow(i)->GetField(0)->AsString().toLower();
    bool known = false;
    const long long next = rows->GetRow(i)->GetField(1)->AsString().toLongLong(&known);
    for (const auto& [draw, count] : draws)
      if (count >= 1 && known && next >= 1 &&
          table == (draw->FTable == TIdTable::InvoiceHeaders ? u"inv_main_header" : u"inv_main_befizetes")) {
        draw->FPending = true;
        // At most the server's largest step.
        draw->FCount = std::min(count, 65535);
        draw->FNextId = next;
        any = true;
      }
  }
  return any;
}

int TDrawnIds::Insert(TMySQLConnection& connection, const TSql& insert) {
  if (!FPending) return connection.InsertGetId(insert, TSql());
  FPending = false;
  // The step is the count and the offset puts the table's next id on it:
  // the row takes that id and the numbering moves count on. Had another
  // copy taken ids meanwhile, the row takes the next id on the step
  // instead, and the count after it are still this draw's.
  const long long offset = (FNextId - 1) % FCount + 1;
  const int id = connection.InsertGetId(
      Sql("SET STATEMENT auto_increment_increment = %1, auto_increment_offset = %2 FOR ", {FCount, int(offset)}) + insert,
      TSql());
  if (id <= 0) return id;
  FNext = id + 1;
  FLast = id + FCount - 1;
  return id;
}

bool ResetLockedCounters(TMySQLConnection& connection, std::initializer_list<TCounter> counters) {
  for (TCounter counter : counters)
    if (!connection.Execute(ResetOf(counter))) return false;
  return true;
}

bool ResetYearCounters(TMySQLConnection& connection) {
  return ResetLockedCounters(connection, {TCounter::Invoice, TCounter::PayIn, TCounter::PayOut, TCounter::Company});
}

}  // namespace ledvik
