/*
 * Fetches one settings value for the e-invoice notice; a failed read and a missing row both empty
 * the text, so only the result separates them.
 */
#include "data/admin/NoticeText.h"

#include "core/db/MySQLConnection.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

bool TNoticeText::ReadStoredNoticeText(QString& text) {
  TRowList rows;
  const bool read =
      Connection().SelectRows(&rows, Sql("SELECT param_value FROM settings WHERE param_name = 'tavszamla_text'"));
  text = read && !rows.empty() ? TextAt(rows.front().get(), kOnlyColumn) : QString();
  return read;
}

}  // namespace ledvik
