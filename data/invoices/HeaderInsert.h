#pragma once
// The insert of an issued document's header row (inv_main_header) as a
// finalisation writes its invoices and cash receipts: one column list for
// both kinds, each column a document does not set written as DEFAULT, which
// stores what leaving the column out stores. Inside a batch the connection
// joins held inserts of one head into one insert of rows: with a column list
// of each kind, every cash receipt ended the invoices' insert and began one
// of its own.
#include <QString>

#include <initializer_list>

namespace ledvik {

// The columns, in the order the insert lists them.
namespace header_insert_col {
enum Column : int {
  kInvId = 0, kInvNr, kInvYearNr, kSzamlaszam, kSzamlaszamRovid, kKeltdatum, kFizhatdatum, kSzolgdatum, kSzolgStart,
  kSzolgFinish, kClientName, kClientAddr1, kClientAddr2, kClientPostname, kClientPostaddr1, kClientPostaddr2,
  kAdoszam, kPaymode, kServName, kServAddr1, kServAddr2, kServPhone, kServTaxnr, kServBank, kServBankszamla, kSum,
  kSumtext, kBalance, kLejart, kBefizAzon, kLocationId, kCompanyId, kHideEgyenleg, kHideSzolgido, kHideLocationInfo,
  kFedlapFlag, kComment, kAdditionalComment, kExtraComment, kKorrekcios, kStornoCode, kStornoDatum, kEinvoice,
  kEinvoiceSync, kKerekites, kJovairas, kPuRendezendo, kUserId, kCreationTime, kSpecialtext, kInvType, kStorno, kOmit,
  kNyugtaSzlaKod, kBefizId, kCount
};
}

// The insert's pattern for Sql(): the columns in set take %1, %2, … in the
// order set names them, every other column DEFAULT. A caller builds its
// pattern once and hands Sql() the values in the same order. A column named
// twice, or one off the list, leaves a pattern the builder refuses.
QString HeaderInsertPattern(std::initializer_list<header_insert_col::Column> set);

}  // namespace ledvik
