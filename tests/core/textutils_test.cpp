#include "core/Codec.h"
#include "core/Regex.h"
#include "core/TextUtils.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace ledvik;

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TEST(TextUtils, AmountsInText) {
  EXPECT_DOUBLE_EQ(LeadingNumber(U("1 234,50 Ft")), 1234.5);  // the part before the last blank
  EXPECT_DOUBLE_EQ(LeadingNumber(U("12.125 Ft")), 12.12);
  EXPECT_DOUBLE_EQ(LeadingNumber(U("1234")), 0);             // no blank
  EXPECT_DOUBLE_EQ(LeadingNumber(U("abc Ft")), 0);
  EXPECT_DOUBLE_EQ(ParseAmountText(U("12 345,67 Ft"), u','), 12345.67);
  EXPECT_DOUBLE_EQ(ParseAmountText(U("12\u00a0345.5"), u'.'), 12345.5);
  EXPECT_DOUBLE_EQ(ParseAmountText(U("n/a"), u','), 0);
}

TEST(TextUtils, WidthsAndHalves) {
  EXPECT_EQ(FixedWidth(U("  ab "), 6), U("ab    "));
  EXPECT_EQ(FixedWidth(U("  abcd "), 4), U("  ab"));  // longer untrimmed: its first characters
  EXPECT_EQ(FixedWidth(U("abcdef"), 3), U("abc"));
  EXPECT_EQ(TextAfterFirstSpace(U("1111 Budapest Fő utca 1")), U("Budapest Fő utca 1"));
  EXPECT_EQ(TextBeforeFirstSpace(U("1111 Budapest")), U("1111"));
  EXPECT_EQ(TextAfterFirstSpace(U("Budapest")), U("Budapest"));
  EXPECT_EQ(TextBeforeFirstSpace(U("Budapest")), U("Budapest"));
}

TEST(TextUtils, SpreadsheetTextCells) {
  const struct {
    QString cell, written;
  } cases[] = {
      {"=1+2", "'=1+2"},
      {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
      {"+1+cmd|' /C calc'!A0", "'+1+cmd|' /C calc'!A0"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\t=1+2", "'\t=1+2"},
      {"\r=1+2", "'\r=1+2"},
      {"\n=1+2", "'\n=1+2"},
      {" =1+2", "' =1+2"},
      {"  @SUM(A1)", "'  @SUM(A1)"},
      {"\u00a0-2+3", "'\u00a0-2+3"},
      {"\uff1d1+2", "'\uff1d1+2"},
      {"\uff0b1+2", "'\uff0b1+2"},
      {"+36 1 234 5678", "'+36 1 234 5678"},
      {"+36 30 123 4567", "'+36 30 123 4567"},
      {"+1 500 Ft", "'+1 500 Ft"},
      {"-", "'-"},
      {"-- megjegyzés", "'-- megjegyzés"},
      // Numbers and amounts stay numbers.
      {"-1500", "-1500"},
      {"+1500", "+1500"},
      {"-1 500 Ft", "-1 500 Ft"},
      {"-1234,50 Ft", "-1234,50 Ft"},
      {"-1\u00a0234\u00a0567", "-1\u00a0234\u00a0567"},
      {"-12.5", "-12.5"},
      {"+1500,50", "+1500,50"},
      // Other texts as they are.
      {"Kiss Anna", "Kiss Anna"},
      {"a=b", "a=b"},
      {" Kiss Anna", " Kiss Anna"},
      {"'=1+2", "'=1+2"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SpreadsheetText(c.cell), c.written) << c.cell.toStdString();
}

TEST(TextUtils, DecodeHtmlEntities) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"no entities; 100% plain", "no entities; 100% plain"},
      {"&otilde;&ucirc;&Otilde;&Ucirc;", "őűŐŰ"},   // Latin-2 reading of the Latin-1 codes
      {"&Agrave;&agrave;", "Ŕŕ"},                    // bytes 192 and 224, two names
      {"&AGRAVE;", "&AGRAVE;"},                      // names are exact
      {"&lt;b&gt; &amp; &quot;", "<b> & \""},
      {"&not valid", "Ź valid"},                     // written without its semicolon
      {"&brkbar;&die;&hibar;", "Ś¨Ż"},               // old names of 166, 168, 175
      {"&#337;&#369;&#336;&#368;", "őűŐŰ"},
      {"&#225;rv&#237;zt&#369;r&#337;", "árvíztűrő"},
      {"&amp;lt;", "<"},                             // each step runs over the previous result
      {"&amp;#337;", "ő"},                           // numeric ones after the named
      {"&#38;#59;", ";"},                            // & first, then ; in table order
      {"&#9999; &", "&#9999; &"},                    // not in the table
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeHtmlEntities(U(c.in)), U(c.out)) << c.in;
}

TEST(TextUtils, EncodeHtmlEntities) {
  EXPECT_EQ(EncodeHtmlEntities(U("a&b")), U("a&#38;b"));  // not a reference of a reference
  EXPECT_EQ(EncodeHtmlEntities(U("Fő út 1.")), U("F&#337;&#32;&#250;t&#32;1&#46;"));
  EXPECT_EQ(EncodeHtmlEntities(U("abcXYZ09")), U("abcXYZ09"));
  const QString all = U("\"&#; !$ű%'()*+,-./:Ű<=>?@[\\]^_`{|}~ÁÉÍÓÖÚÜßáäéíóöúüőŐ");
  EXPECT_EQ(DecodeHtmlEntities(EncodeHtmlEntities(all)), all);
  EXPECT_EQ(EncodeDoubleAcute(U("őűŐŰ é&")), U("&#337;&#369;&#336;&#368; é&"));
}

// Every character of the basic plane, alone and inside a text, and texts
// that leave the table (two-letter upper cases, other scripts, surrogates).
TEST(TextUtils, UpperCasedIsToUpper) {
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    const QString one{QChar(char16_t(c))};
    ASSERT_EQ(UpperCased(one), one.toUpper()) << unsigned(c);
    const QString inside = QStringLiteral("kő ") + one + QStringLiteral(" ű");
    ASSERT_EQ(UpperCased(inside), inside.toUpper()) << unsigned(c);
    if (c < 0xD800 || c > 0xDFFF) {  // UTF-8 holds no lone surrogate
      ASSERT_EQ(UpperCasedUtf8(inside.toUtf8()), inside.toUpper().toUtf8()) << unsigned(c);
    }
  }
  for (const char* text : {"", "Kiss Anna\r\nFő utca 1.", "árvíztűrő tükörfúrógép", "Straße", "ŉ", "Ωμέγα ő",
                           "😀 ő", "ÁRVÍZTŰRŐ 12-34"})
    EXPECT_EQ(UpperCased(U(text)), U(text).toUpper()) << text;
  EXPECT_TRUE(UpperCased(QString()).isEmpty());
  // UTF-8 whose upper case is shorter ("ı" is "I"), longer ("ß"), of other
  // planes, broken or cut short reads as its UTF-16 upper-cased.
  for (const QByteArray& bytes : {QByteArray("kı ő"), QByteArray("Straße ő"), QByteArray("ÿµ 😀"),
                                  QByteArray("a\xC3"), QByteArray("\xC3\x28 ő"), QByteArray("\xC1\x81"),
                                  QByteArray("\xFF ű"), QByteArray()})
    EXPECT_EQ(UpperCasedUtf8(bytes), UpperCased(QString::fromUtf8(bytes)).toUtf8()) << bytes.toHex().constData();
}

TEST(TextUtils, AccentsAndIdentifiers) {
  EXPECT_EQ(StripAccents(U("Árvíztűrő tükörfúrógép ÉÓÖÜ")), U("Arvizturo_tukorfurogep_EOOU"));
  EXPECT_EQ(CleanIdentifier(U("jó-szó.1@x_Y z!")), U("j-sz.1@x_Yz"));
}

TEST(TextUtils, Base64Md5AndPasswords) {
  EXPECT_EQ(Base64EncodeText(U("2024,15,AB")), U("MjAyNCwxNSxBQg=="));
  EXPECT_EQ(Base64DecodeText(U("MjAyNCwxNSxBQg==")), U("2024,15,AB"));
  EXPECT_EQ(Base64DecodeText(Base64EncodeText(U("őű"))), U("őű"));
  EXPECT_EQ(MD5Print(MD5String(QString())), U("D41D8CD98F00B204E9800998ECF8427E"));
  EXPECT_EQ(MD5Print(MD5String(U("abc"))), U("900150983CD24FB0D6963F7D28E17F72"));
  EXPECT_EQ(MD5String(U("ő")), MD5String(FromLatin2(QByteArray("\xF5"))));  // the Latin-2 byte
  const QString allowed = U("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
  for (int length : {-5, 0, 1, 8, 20, 50}) {
    const QString p = RandomPassword(length);
    EXPECT_EQ(p.size(), qMax(1, qMin(length, 20))) << length;
    for (QChar c : p) EXPECT_TRUE(allowed.contains(c)) << length;
  }
  EXPECT_EQ(ShortPathName(U("/tmp/Hosszú név.txt")), U("/tmp/Hosszú név.txt"));
}

TEST(Regex, MatchesIgnoringCase) {
  const QString email = U("^[a-z0-9._%+-]+@[a-z0-9.-]+\\.[a-z]{2,}$");
  EXPECT_TRUE(RegexMatch(U("Kovacs.Eva@Example.HU"), email));
  EXPECT_FALSE(RegexMatch(U("kovacs@"), email));
  EXPECT_TRUE(RegexMatch(U("ÁRVÍZTŰRŐ"), U("árvíz")));  // case ignored beyond ASCII
  EXPECT_TRUE(RegexMatch(U("tel: +36 30 123 4567"), U("\\+36 ?\\d{2} ?\\d{3} ?\\d{4}")));
  EXPECT_EQ(RegexMatchedText(), U("+36 30 123 4567"));
  EXPECT_FALSE(RegexMatch(U("x"), U("(unclosed")));
  EXPECT_EQ(RegexMatchedText(), QString());
  EXPECT_TRUE(AllItemsMatch(U("a@b.hu, c@d.com"), email));
  EXPECT_TRUE(AllItemsMatch(U("a@b.hu; c@d.com"), email));
  EXPECT_FALSE(AllItemsMatch(U("a@b.hu, nope"), email));
  EXPECT_FALSE(AllItemsMatch(U("a@b.hu,"), email));   // an empty item does not match
  EXPECT_FALSE(AllItemsMatch(QString(), email));
}

TEST(Regex, CapturesGroupsAndLeavesTheMatchedTextAlone) {
  ASSERT_TRUE(RegexMatch(U("a1"), U("[0-9]")));
  struct Case {
    const char* subject;
    const char* pattern;
    QStringList groups;
  } cases[] = {
      {"2024-05-09 10:20", "^([0-9]+)-([0-9]+)-([0-9]+)(?: ([0-9]+):([0-9]+)(?::([0-9]+))?)?$",
       {"2024-05-09 10:20", "2024", "05", "09", "10", "20", ""}},
      {"x Árvíz y", "(árvíz)", {"Árvíz", "Árvíz"}},
      {"abc", "^x", {}},
      {"abc", "(unclosed", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RegexCaptures(U(c.subject), U(c.pattern)), c.groups) << c.pattern;
  EXPECT_EQ(RegexMatchedText(), U("1"));
}
