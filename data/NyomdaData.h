#pragma once
// The statements of the printing-house run and of the summary print-group
// regeneration: pairing a second company's invoices with the same client's
// main-company invoice into print groups (tp_print, tp_print_invs), the
// preparation queries, reading and marking a group, the run's log lines
// (nyomda_logs) and copying groups as summary-only groups. A unit of
// statements that belong together runs in one transaction; every method
// answers false (or -1) on failure with the connection's error in
// LastError(), and a failed read is never answered as "nothing there". A
// unit of the data handler (h.NyomdaData()).
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "core/db/Sql.h"
#include "data/DataContext.h"

namespace ledvik {

class TMySQLRow;

// Which invoices a preparation walks.
enum class TNyomdaRunKind { Ordinary, TriplePlay, SupportTest };

// cbKind: every pay mode, cheque invoices only, all but cheque invoices;
// cbOrder: the server's order, by town.
struct TNyomdaQueryOptions {
  TNyomdaRunKind run = TNyomdaRunKind::Ordinary;
  int payKind = 0;
  int order = 0;
  int userId = 0;
};

// One row of a print group as the print phase reads it, the main company's
// invoice first.
struct TNyomdaGroupRow {
  int invoiceId = 0;
  int payMode = 0;
  bool skipInvoices = false;
};

// A print group the regeneration found: its id and its list text.
struct TNyomdaGroupEntry {
  int groupId = 0;
  QString text;  // client names + " (" + invoice numbers + ")"
};

// The automatic invoicing user, whose new summary groups the printing house prints.
inline constexpr int kAutomaticInvoicingUserId = 78;

// The statement the regeneration's query box starts with: the cheque-paid
// summary groups whose invoices are transfer-paid since the change of rule.
QString SummaryGroupSampleQuery();

// The columns of ReadPreparation's rows. An ordinary run's rows hold the
// invoice id only; a print group's rows hold its invoice ids, comma-separated.
namespace preparation_col {
enum : int { kInvoiceIds = 0, kPayModeOrPrintCount = 1, kGroupId = 2, kSkipInvoices = 3 };
}

class TNyomdaData : public TDataUnit {
 public:
  explicit TNyomdaData(TDataContext& context) : TDataUnit(context) {}

  // The number of second issuing companies (inv_companies rows).
  bool SecondCompanyCount(int& count);

  // Groups every unprinted ordinary paper invoice of a second company with
  // the lowest-id unprinted ordinary invoice of the main company of the same
  // client (the user's), neither in a group yet; a cheque main invoice makes
  // a cheque group. All pairs or none; groups: how many were made. Runs of
  // several copies take their turns: each pairs what the one before left.
  bool PairCompanies(int userId, int& groups);

  // The preparation's statement (the rows it walks).
  static TSql PreparationQuery(const TNyomdaQueryOptions& options);
  // The rows it walks, in its order.
  bool ReadPreparation(const TNyomdaQueryOptions& options, std::vector<std::unique_ptr<TMySQLRow>>& rows);

  // The printing-house user an operator prints as (inv_nyomda_users with
  // flag 1); 0 when the operator has none.
  bool PrintHouseUserOf(int userId, int& printUserId);

  // The unprinted group's rows, the main company's invoice first; none when
  // the group is printed or unknown.
  bool ReadGroup(int groupId, QList<TNyomdaGroupRow>& rows);
  // The group printed and, unless only its summary printed, its two invoices'
  // print counts raised; together or not at all.
  bool MarkGroupPrinted(int groupId, int firstId, int secondId, bool skipInvoices);

  // One line of the printing-house log.
  bool WriteLog(const QString& message, int userId, const QDateTime& at);

  // The regeneration (the typed query runs through TypedIdQuery.h).
  // The groups with their clients and invoice numbers, by client name.
  bool ListGroups(const QList<int>& groupIds, QList<TNyomdaGroupEntry>& entries);
  // A new summary-only group of the user and pay mode holding the group's
  // invoices in the order read: its id, 0 when the group has no invoice,
  // -1 when a statement failed (then nothing is left of it).
  int CopyAsSummaryGroup(int groupId, int userId, int payMode);
};

}  // namespace ledvik
