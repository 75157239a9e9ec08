/*
 * Builds print groups from invoices, chooses what a printing run walks and records what has been
 * printed. PairCompanies puts invoices into tp_print and tp_print_invs; from then on the ordinary
 * selection passes over them and the TriplePlay run finds them through their group. The
 * print_count columns are the shared state: selections ask for 0, and MarkGroupPrinted raises them
 * once the paper is out. For regeneration, CopyAsSummaryGroup makes a new group with skip_invoices
 * set to 'yes', which ReadGroup hands back and the caller passes on to MarkGroupPrinted.
 */
#include "data/NyomdaData.h"

#include "core/db/DbGuards.h"
#include "core/db/MySQLConnection.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

namespace {

// How long a pairing run waits for another one to end.
constexpr int kPairingWaitSeconds = 60;

// Picks up to five random unprinted, ungrouped invoices. The result ends at the closing bracket
// because MySQL wants an alias on a derived table and the caller adds a different one each time.
// The two constant zeros fill the columns that the group branch of the UNION has. serialCondition
// goes in as SQL and not as a quoted value, so pass only literals written in the code.
TSql SupportTestPart(const char* serialCondition) {
  return Sql("SELECT * FROM (   SELECT ih.inv_id, 0 AS print_count, 0 AS tp_print_id   FROM inv_main_header ih   "
             "LEFT JOIN inv_main_extra ix ON ix.inv_main_id = ih.inv_id   WHERE ix.print_count = 0 AND ih.inv_type = 0 "
             "AND ih.storno = 0 AND ih.stornozott = 0 AND ih.korrekcios = 0 AND ih.korrekciozott = 0 AND ih.einvoice = 0 "
             "    AND ih.inv_id NOT IN (SELECT inv_id FROM tp_print_invs) AND ih.pu_rendezendo > 0 AND ih.paymode = 1 "
             "AND %1   ORDER BY rand() LIMIT 5 )",
             {TSql::Trusted(serialCondition)});
}

}  // namespace

bool TNyomdaData::SecondCompanyCount(int& count) {
  return Connection().SelectInt(count, TSql("SELECT COUNT(*) AS cnt FROM inv_companies"));
}

bool TNyomdaData::PairCompanies(int userId, int& groups) {
  groups = 0;
  // The pairs are read and written in one transaction under one lock: a
  // second run waits for the first and finds its invoices paired, so a
  // second company's invoice stands in one print group only.
  TNamedLock lock(Connection(), QStringLiteral("ledvik_nyomda_pairing"), kPairingWaitSeconds);
  // The lock object is declared before the transaction, so it is destroyed after it, and a waiting
  // run cannot start reading while this one is still open.
  if (!lock.Held()) return false;
  TTransaction tx(Connection());
  if (!tx.Ok()) return false;
  TRowList pairs;
  // An invoice of a second company meets the main company's invoices through the same befiz_azon,
  // and MIN keeps the lowest: second invoice 20 with main invoices 7 and 9 gives the pair 20, 7.
  // Despite the LEFT JOINs, the WHERE conditions on imh2 and ime2 drop an invoice without a
  // partner, so the main id is never NULL.
  const TSql pairing = Sql(
      "  SELECT   imh.inv_id,   MIN(imh2.inv_id) FROM inv_main_header imh "
      "LEFT JOIN inv_main_extra ime ON ime.inv_main_id = imh.inv_id "
      "LEFT JOIN inv_main_header imh2 ON imh.befiz_azon = imh2.befiz_azon AND imh2.company_id = 0 AND imh2.inv_type = 0 "
      "AND imh2.storno = 0 AND imh2.stornozott = 0 AND imh2.korrekcios = 0   AND imh2.korrekciozott = 0 "
      "AND imh2.inv_id NOT IN (SELECT inv_id FROM tp_print_invs) AND imh2.user_id = %1 "
      "LEFT JOIN inv_main_extra ime2 ON imh2.inv_id = ime2.inv_main_id "
      "WHERE imh.einvoice = 0 AND imh.company_id > 0 AND ime.print_count = 0 AND imh.storno = 0 AND imh.stornozott = 0 "
      "AND imh.inv_type = 0 AND imh.korrekcios = 0 AND imh.korrekciozott = 0 "
      "  AND ime2.print_count = 0 AND imh.inv_id NOT IN (SELECT inv_id FROM tp_print_invs) AND imh2.user_id = %1 "
      "GROUP BY imh.inv_id",
      {userId});
  if (!Connection().SelectRows(&pairs, pairing)) return false;
  // Nothing to pair is a success with groups at 0; the commit only ends the transaction.
  if (pairs.empty()) return tx.Commit();
  enum : int { kSecondInvoice = 0, kMainInvoice, kCount };
  for (const auto& pair : pairs) {
    const int second = IntAt(pair.get(), kSecondInvoice);
    const int main = IntAt(pair.get(), kMainInvoice);
    const int group = Connection().InsertGetId(
        Sql("INSERT INTO tp_print(create_time, user_id) VALUES (NOW(), %1)", {userId}), TSql("SELECT LAST_INSERT_ID()"));
    // Each return inside this loop leaves without a commit, which is what keeps the run to all
    // pairs or none.
    if (group <= 0) return false;
    int payMode = 0;
    if (!Connection().Execute(Sql("INSERT INTO tp_print_invs(tp_print_id, inv_id) VALUES(%1, %2)", {group, second})) ||
        !Connection().Execute(Sql("INSERT INTO tp_print_invs(tp_print_id, inv_id) VALUES(%1, %2)", {group, main})) ||
        !Connection().SelectInt(payMode, Sql("SELECT paymode FROM inv_main_header WHERE inv_id = %1", {main})))
      return false;
    // The group is inserted without a pay mode. Only a main invoice with paymode 1 sets it;
    // otherwise the column keeps its default.
    if (payMode == 1 && !Connection().Execute(Sql("UPDATE tp_print SET paymode=1 WHERE tp_print_id = %1", {group})))
      return false;
  }
  if (!tx.Commit()) return false;
  // Counted only after the commit, so a failed run reports 0 groups.
  groups = int(pairs.size());
  return true;
}

QString SummaryGroupSampleQuery() {
  // Only the text is handed out; nothing runs here. The date condition sits in the INNER JOIN, so
  // one matching invoice is enough to list a group, and GROUP BY lists it once even if several
  // match.
  return QStringLiteral(
      "SELECT tpp.tp_print_id\n"
      "FROM tp_print tpp\n"
      "LEFT JOIN tp_print_invs tpi ON tpi.tp_print_id = tpp.tp_print_id\n"
      "INNER JOIN inv_main_header imh ON imh.inv_id = tpi.inv_id\n"
      "  AND imh.keltdatum >= '2017-05-15 00:00:00'\n"
      "WHERE imh.paymode < 0 AND tpp.paymode = 0\n"
      "GROUP BY tpp.tp_print_id;");
}

bool TNyomdaData::ReadPreparation(const TNyomdaQueryOptions& options, TRowList& rows) {
  return Connection().SelectRows(&rows, PreparationQuery(options));
}

bool TNyomdaData::PrintHouseUserOf(int userId, int& printUserId) {
  const bool read = Connection().SelectInt(
      printUserId, Sql("SELECT print_user_id FROM inv_nyomda_users WHERE flags = 1 AND user_id = %1 LIMIT 1", {userId}));
  // A negative id becomes 0. This happens after a failed read too, so the 0 means no printing user
  // only if the method answers true.
  printUserId = qMax(printUserId, 0);
  return read;
}

TSql TNyomdaData::PreparationQuery(const TNyomdaQueryOptions& o) {
  switch (o.run) {
    case TNyomdaRunKind::SupportTest: {
      // Each branch is a derived table so that its random order and LIMIT stay its own; the whole
      // gives at most 5 + 5 + 3 = 13 rows. Single invoices carry 0 as group id, while a group
      // brings its comma-separated invoice ids. userId, payKind and order play no part in this
      // run.
      TSql sql = SupportTestPart("ih.inv_nr < 1000000");
      sql += TSql(" AS a UNION ALL ");
      sql += SupportTestPart("ih.inv_nr > 1000000");
      sql += TSql(
          " AS c UNION ALL SELECT * FROM (   SELECT GROUP_CONCAT(i.inv_id), 0 AS print_count, t.tp_print_id AS tp_print_id "
          "  FROM tp_print t   LEFT JOIN tp_print_invs i ON i.tp_print_id = t.tp_print_id   WHERE t.print_count = 0 "
          "  GROUP BY t.tp_print_id   ORDER BY rand() LIMIT 3 ) AS b ");
      return sql;
    }
    case TNyomdaRunKind::TriplePlay: {
      // The fragment ends in GROUP BY because the statement goes on with t.tp_print_id right
      // behind %2. With payKind 1 it reads AND t.paymode = 1 GROUP BY t.tp_print_id.
      const TSql kind = o.payKind == 1   ? TSql(" AND t.paymode = 1 GROUP BY ")
                        : o.payKind == 2 ? TSql(" AND t.paymode = 0 GROUP BY ")
                                         : TSql("GROUP BY");
      TSql sql = Sql("SELECT GROUP_CONCAT(i.inv_id), t.paymode, t.tp_print_id, t.skip_invoices FROM tp_print t "
                     "LEFT JOIN tp_print_invs i ON i.tp_print_id = t.tp_print_id "
                     "LEFT JOIN inv_main_header ih ON ih.inv_id = i.inv_id WHERE t.print_count = 0 AND t.user_id = %1 "
                     "%2 t.tp_print_id ",
                     {o.userId, kind});
      if (o.order == 1) sql += TSql(" ORDER BY ih.client_addr1, ih.client_addr2 ");
      return sql;
    }
    case TNyomdaRunKind::Ordinary: break;
  }
  // Invoices that stand in a group are left to the TriplePlay run, so one invoice is not picked by
  // both. The WHERE on ix.print_count also drops an invoice without an inv_main_extra row.
  TSql sql = Sql("SELECT ih.inv_id FROM inv_main_header ih LEFT JOIN inv_main_extra ix ON ix.inv_main_id = ih.inv_id "
                 "WHERE ix.print_count = 0 AND ih.inv_type = 0 AND ih.storno = 0 AND ih.stornozott = 0 "
                 "AND ih.korrekcios = 0 AND ih.korrekciozott = 0 AND ih.einvoice = 0 AND ih.user_id = %1 "
                 "  AND ih.inv_id NOT IN (SELECT inv_id FROM tp_print_invs)",
                 {o.userId});
  if (o.payKind == 1) sql += TSql(" AND ih.paymode = 1");
  // Here kind 2 takes every pay mode but 1, while for groups it asks for exactly 0. Other values
  // of payKind add no condition.
  if (o.payKind == 2) sql += TSql(" AND ih.paymode != 1");
  if (o.order == 1) sql += TSql(" ORDER BY ih.client_addr1, ih.client_addr2 ");
  return sql;
}

bool TNyomdaData::ReadGroup(int groupId, QList<TNyomdaGroupRow>& rows) {
  rows.clear();
  TRowList read;
  // Company 0 is the main company, so sorting by company_id puts its invoice first. A printed or
  // unknown group reads as no rows and still answers true.
  if (!Connection().SelectRows(
          &read, Sql("SELECT i.inv_id, p.paymode, p.skip_invoices FROM tp_print p "
                     "LEFT JOIN tp_print_invs i ON i.tp_print_id = p.tp_print_id "
                     "LEFT JOIN inv_main_header imh ON imh.inv_id = i.inv_id WHERE p.tp_print_id = %1 AND p.print_count = 0 "
                     "ORDER BY imh.company_id, i.tp_print_invs_id",
                     {groupId})))
    return false;
  enum : int { kInvoiceId = 0, kPayMode, kSkipInvoices, kCount };
  for (const auto& r : read) {
    if (IntAt(r.get(), kInvoiceId) <= 0) continue;  // a group without invoices
    rows.append({IntAt(r.get(), kInvoiceId), IntAt(r.get(), kPayMode), TextAt(r.get(), kSkipInvoices) == u"yes"});
  }
  return true;
}

bool TNyomdaData::MarkGroupPrinted(int groupId, int firstId, int secondId, bool skipInvoices) {
  TTransaction tx(Connection());
  if (!Connection().Execute(Sql("UPDATE tp_print SET print_count = 1 WHERE tp_print_id = %1", {groupId}))) return false;
  // A summary-only group leaves the invoices' own counts alone, since only its summary was
  // printed. IN matches a row once, so a group whose two ids are equal raises that invoice by 1
  // and not by 2.
  if (!skipInvoices &&
      !Connection().Execute(Sql("UPDATE inv_main_extra SET print_count = print_count + 1 WHERE inv_main_id IN (%1)",
                               {SqlIntList({firstId, secondId})})))
    return false;
  return tx.Commit();
}

bool TNyomdaData::WriteLog(const QString& message, int userId, const QDateTime& at) {
  // Only the first 1024 characters of a message are kept.
  return Connection().Execute(Sql("INSERT INTO nyomda_logs (idopont, msg, user_id) VALUES(%1, %2, %3)",
                                 {SqlDateTime(at), SqlText(message.left(1024)), userId}));
}

// ---------------------------------------------------------------- regeneration

bool TNyomdaData::ListGroups(const QList<int>& groupIds, QList<TNyomdaGroupEntry>& entries) {
  entries.clear();
  // An empty list would give IN (), which MySQL refuses as a syntax error, so it is answered here
  // as no entries.
  if (groupIds.isEmpty()) return true;
  TRowList rows;
  // ORDER BY 3 means the third column, the client names. DISTINCT keeps a client with two invoices
  // from appearing twice: invoices 11 and 12 of client A read as A (11,12). An id without a group
  // gives no entry.
  if (!Connection().SelectRows(
          &rows, Sql("SELECT tpp.tp_print_id, GROUP_CONCAT(imh.szamlaszam) AS szamlaszamok, "
                     "GROUP_CONCAT(DISTINCT imh.client_name) AS ugyfel FROM tp_print tpp "
                     "LEFT JOIN tp_print_invs tpi ON tpi.tp_print_id = tpp.tp_print_id "
                     "LEFT JOIN inv_main_header imh ON imh.inv_id = tpi.inv_id WHERE tpp.tp_print_id IN (%1) "
                     "GROUP BY tpp.tp_print_id ORDER BY 3",
                     {SqlIntList(groupIds)})))
    return false;
  enum : int { kGroupId = 0, kNumbers, kClients, kCount };
  for (const auto& r : rows)
    entries.append(
        {IntAt(r.get(), kGroupId), TextAt(r.get(), kClients) + QStringLiteral(" (") + TextAt(r.get(), kNumbers) + u')'});
  return true;
}

int TNyomdaData::CopyAsSummaryGroup(int groupId, int userId, int payMode) {
  TRowList invoices;
  if (!Connection().SelectRows(&invoices, Sql("SELECT inv_id FROM tp_print_invs WHERE tp_print_id = %1 "
                                             "ORDER BY tp_print_invs_id",
                                             {groupId})))
    return -1;
  // Answered before the insert, so a group without invoices leaves no empty copy behind.
  if (invoices.empty()) return 0;
  TTransaction tx(Connection());
  const int group = Connection().InsertGetId(
      Sql("INSERT INTO tp_print(create_time, user_id, paymode, skip_invoices) VALUES (NOW(), %1, %2, 'yes')",
          {userId, payMode}),
      TSql("SELECT LAST_INSERT_ID()"));
  if (group <= 0) return -1;
  for (const auto& r : invoices)
    if (!Connection().Execute(
            Sql("INSERT INTO tp_print_invs(tp_print_id, inv_id) VALUES(%1, %2)", {group, IntAt(r.get(), kOnlyColumn)})))
      return -1;
  // The new id is handed out only after the commit. A caller therefore has three cases to tell
  // apart: above 0 a copy, 0 nothing to copy, -1 a failure.
  return tx.Commit() ? group : -1;
}

}  // namespace ledvik
