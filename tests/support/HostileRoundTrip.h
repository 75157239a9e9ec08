#pragma once
// The hostile texts through one save method, table-driven: each text field
// the method takes gets each hostile text in turn (the other fields keep the
// plain values reset() gives them), the method saves, and what it stored is
// read back. A storable text comes back unchanged; the text Latin-2 cannot
// hold is refused with a message naming the column and changes nothing, and
// so is a text too long for its column.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/HostileTexts.h"

namespace ledvik::test {

struct HostileField {
  const char* name;                         // for the failure messages
  std::function<void(const QString&)> set;  // puts the text into the values to save
  std::function<QString()> stored;          // the value stored now
  int width = 0;                            // the column's characters; 0: a TEXT column
  // A CHAR column: the database drops the trailing blanks of what it holds.
  bool charColumn = false;
  QString column;  // named by the message of a refused save, when given
  bool secret = false;  // a secret's Latin-2 refusal names no column
};

struct HostileSave {
  std::function<void()> reset;           // plain values in every field
  std::function<bool()> save;            // the save method under test
  std::function<QString()> state;        // all that the save may write, to show "nothing stored"
  std::function<QString()> lastError;    // the message of a refused save
};

// A field stored in table.column, with the width and kind the database gives
// the column; scalar answers the first value of a query on that database.
inline HostileField ColumnField(const char* name, const std::function<QString(const QString&)>& scalar,
                                const QString& table, const QString& column,
                                std::function<void(const QString&)> set, std::function<QString()> stored) {
  const QString type = scalar(QStringLiteral("SELECT CONCAT(DATA_TYPE, ' ', IFNULL(CHARACTER_MAXIMUM_LENGTH, 0)) "
                                             "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                             "AND TABLE_NAME = '") +
                              table + QStringLiteral("' AND COLUMN_NAME = '") + column + u'\'');
  EXPECT_FALSE(type.isEmpty()) << "no column " << table.toStdString() << "." << column.toStdString();
  const QStringList parts = type.split(u' ');
  return {name, std::move(set), std::move(stored), parts.value(1).toInt(), parts.value(0) == u"char", column};
}

inline QString WithoutTrailingBlanks(QString text) {
  while (text.endsWith(u' ')) text.chop(1);
  return text;
}

inline void ExpectHostileRoundTrip(const HostileSave& s, const std::vector<HostileField>& fields) {
  for (const HostileField& f : fields) {
    for (const HostileText& h : HostileTexts()) {
      SCOPED_TRACE(std::string(f.name) + ": " + h.name);
      s.reset();
      const QString before = s.state();
      f.set(h.text);
      const bool saved = s.save();
      const bool tooLong = h.text.size() > (f.width > 0 ? f.width : 65535);
      if (saved && h.storable && !tooLong) {
        const QString stored = f.stored();
        const QString expected = f.charColumn ? WithoutTrailingBlanks(h.text) : h.text;
        EXPECT_TRUE(stored == expected) << "stored " << stored.size() << " characters: "
                                        << stored.left(80).toStdString();
        continue;
      }
      if (h.storable && !tooLong) {
        ADD_FAILURE() << "refused: " << s.lastError().toStdString();
        continue;
      }
      EXPECT_FALSE(saved) << "a text the column cannot hold was saved";
      EXPECT_FALSE(s.lastError().isEmpty()) << "refused without a message";
      if (!f.column.isEmpty() && !(f.secret && !h.storable)) {
        EXPECT_TRUE(s.lastError().contains(u'"' + f.column + u'"'))
            << "the message names no column: " << s.lastError().left(200).toStdString();
      }
      EXPECT_TRUE(s.state() == before) << "a refused save changed what was stored";
    }
  }
}

}  // namespace ledvik::test
