// Rows keep their values packed: the readers give what the field objects
// gave, unpacking keeps the values and hands out stable fields, and a block
// past 64 KB switches to wide offsets without losing a text.
#include <gtest/gtest.h>

#include "core/Codec.h"
#include "core/db/MySQLConnection.h"
#include "core/db/PackedTexts.h"
#include "core/db/RowAccess.h"

using namespace ledvik;

namespace {

TMySQLRow Row(const QStringList& values) {
  QStringList names;
  for (int i = 0; i < values.size(); ++i) names << QStringLiteral("c%1").arg(i);
  return TMySQLRow(values, names);
}

}  // namespace

TEST(PackedTexts, TextsAppendReplaceAndWideOffsets) {
  TPackedTexts p;
  EXPECT_EQ(p.Count(), 0);
  p.Append(QStringList{"", QString::fromUtf8("árvíztűrő"), "", "x"});
  ASSERT_EQ(p.Count(), 4);
  EXPECT_TRUE(p.Utf8());
  EXPECT_EQ(p.Text(0), "");
  EXPECT_EQ(p.Text(1), QString::fromUtf8("árvíztűrő"));
  EXPECT_EQ(p.Text(3), "x");
  p.Replace(1, p.Text(3));
  EXPECT_EQ(p.Text(1), "x");
  // Past 64 KB of texts the offsets are 32-bit.
  p.Append(QString(70000, u'b'));
  p.Append("end");
  ASSERT_EQ(p.Count(), 6);
  EXPECT_EQ(p.Bytes(4).size(), 70000);
  EXPECT_EQ(p.Text(5), "end");
  EXPECT_EQ(p.Text(3), "x");
  TPackedTexts copy = p;  // shared until one changes
  copy.Replace(5, "other");
  EXPECT_EQ(p.Text(5), "end");
  EXPECT_EQ(copy.Text(5), "other");
  // A lone surrogate, which UTF-8 cannot hold, reads back as it was put in.
  const QString lone = QString(u'a') + QChar(0xD800) + u'b';
  copy.Append(lone);
  EXPECT_FALSE(copy.Utf8());
  EXPECT_EQ(copy.Text(6), lone);
  EXPECT_EQ(copy.Text(1), "x");
  EXPECT_EQ(copy.Text(4).size(), 70000);
}

TEST(PackedTexts, Latin2ToUtf8AsTheDecoderReads) {
  QByteArray all;
  for (int b = 1; b < 256; ++b) all += char(b);
  QByteArray utf8 = "ab";
  AppendAsUtf8(CodePage::Latin2, all.constData(), int(all.size()), utf8);
  EXPECT_EQ(QString::fromUtf8(utf8), "ab" + Decode(CodePage::Latin2, all));
}

TEST(PackedRows, ReadersAgreeWithTheFieldsBeforeAndAfterUnpacking) {
  const QStringList values = {"42", "-7", "0012", "1 234,50", "2024-03-05", "Ődön", "", "2147483647", "12x",
                              QString(u'7') + QChar(0xDC00)};
  const TMySQLRow packed = Row(values);
  const TMySQLRow unpacked = Row(values);
  (void)unpacked.GetField(0);
  for (int i = 0; i < values.size(); ++i) {
    const TMySQLField field(values[i]);
    for (const TMySQLRow* row : {&packed, &unpacked}) {
      EXPECT_EQ(TextAt(row, i), field.AsString()) << i;
      EXPECT_EQ(IntAt(row, i), field.AsInteger()) << i;
      EXPECT_EQ(FloatAt(row, i), field.AsFloat()) << i;
      EXPECT_EQ(DateAt(row, i), DayNumberToDate(field.AsDateTime())) << i;
      QByteArray utf8 = "<";
      row->AppendUtf8(i, utf8);
      EXPECT_EQ(utf8, "<" + field.AsString().toUtf8()) << i;
    }
  }
  // A column the row lacks reads empty, as RowAccess promises.
  EXPECT_EQ(TextAt(&packed, 99), "");
  EXPECT_EQ(IntAt(&packed, -1), 0);
  QByteArray none;
  packed.AppendUtf8(99, none);
  packed.AppendUtf8(-1, none);
  EXPECT_TRUE(none.isEmpty());
}

TEST(PackedRows, HandedOutFieldsHoldAndChangesStay) {
  TMySQLRow row = Row({"a", "b"});
  TMySQLField* b = row.GetField(1);
  b->SetValue("changed");
  EXPECT_EQ(TextAt(&row, 1), "changed");
  row.AddField("added", "c");  // after unpacking: a field of its own
  EXPECT_EQ(row.FieldByName("ADDED")->AsString(), "c");
  const TMySQLRow other = Row({"x", "y"});
  TMySQLField* a = row.GetField(0);
  row.Assign(other);  // the fields handed out take the new values where they are
  EXPECT_EQ(a, row.GetField(0));
  EXPECT_EQ(a->AsString(), "x");
  EXPECT_EQ(row.FieldCount(), 2);
  auto clone = row.Clone();
  EXPECT_EQ(TextAt(clone.get(), 1), "y");

  TMySQLRow packed = Row({"p"});
  packed.AddField("q", "r");  // still packed
  EXPECT_EQ(TextAt(&packed, 1), "r");
  packed.AddTags({"1", "két szó"});
  packed.AddTag("3");
  EXPECT_EQ(packed.Tags(), QStringList({"1", "két szó", "3"}));
  EXPECT_EQ(packed.TagsText(), QString::fromUtf8("1,\"két szó\",3"));
  EXPECT_EQ(packed.GetTag(5), " ");
}
