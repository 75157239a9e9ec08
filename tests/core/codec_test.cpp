/*
 * Hungarian text is converted to three single-byte code pages and back, checked against known
 * bytes, and appended to a buffer as UTF-8.
 */
#include "core/Codec.h"

#include <gtest/gtest.h>

using namespace ledvik;

TEST(Codec, RoundTripsHungarianInEveryCodePage) {
  const QString text = QString::fromUtf8("árvíztűrő tükörfúrógép ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP");
  for (CodePage page : {CodePage::Latin2, CodePage::Cp1250, CodePage::Cp852}) {
    QByteArray bytes = Encode(page, text);
    // One byte per character is expected in all three pages, so the sizes match; in UTF-8 the
    // accented letters would take two.
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(Decode(page, bytes), text);
  }
}

TEST(Codec, KnownBytes) {
  // ő and ű differ between the code pages: the reason the codec exists.
  const QString oo = QString::fromUtf8("őű");
  EXPECT_EQ(ToLatin2(oo), QByteArray("\xF5\xFB"));
  EXPECT_EQ(ToCp1250(oo), QByteArray("\xF5\xFB"));
  EXPECT_EQ(ToCp852(oo), QByteArray("\x8B\xFB"));
  // Latin-2 has no euro sign, so a question mark takes its place and the original character cannot
  // be recovered.
  EXPECT_EQ(ToLatin2(QString::fromUtf8("Š€")), QByteArray("\xA9?"));
  EXPECT_EQ(ToCp1250(QString::fromUtf8("Š€")), QByteArray("\x8A\x80"));
}

TEST(Codec, AppendsAsUtf8) {
  // Appended to what the buffer holds, as a fetched row's values are.
  const char* const cases[] = {"", "12700.00", "árvíztűrő", "Fő utca 1.", "ő", "2024-03-05 (5000 Ft), átutalás"};
  for (const char* c : cases) {
    for (CodePage page : {CodePage::Latin2, CodePage::Cp1250, CodePage::Cp852}) {
      const QString text = QString::fromUtf8(c);
      const QByteArray bytes = Encode(page, text);
      // The leading x shows up a conversion that overwrites the buffer instead of adding to it.
      QByteArray out("x");
      AppendAsUtf8(page, bytes.constData(), int(bytes.size()), out);
      EXPECT_EQ(out, "x" + text.toUtf8()) << c;
    }
  }
}
