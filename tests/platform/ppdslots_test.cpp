// The tray map's default from a printer's PPD: tray n is the n-th choice of
// its InputSlot option, sent as that option; a configured map comes first.
#include "platform/print/PpdSlots.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/print/PrintTarget.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik::print;

namespace {

QByteArray FixturePpd() {
  QFile file(QStringLiteral(LEDVIK_FIXTURES_DIR "/platform/tray_printer.ppd"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PpdSlots, TrayNumbersToTheChoicesOfTheFixturePrinter) {
  const QStringList choices = PpdInputSlots(FixturePpd());
  ASSERT_EQ(choices, (QStringList{"InputSlot=Auto", "InputSlot=Tray1", "InputSlot=Tray2", "InputSlot=Tray3",
                                "InputSlot=Manual"}));
  TrayMap map;
  const struct {
    int tray;
    const char* slot;
  } cases[] = {{-1, ""}, {0, "InputSlot=Auto"}, {2, "InputSlot=Tray2"}, {4, "InputSlot=Manual"}, {5, ""}};
  for (const auto& c : cases) EXPECT_EQ(map.slotFor("nyomda", c.tray, choices), c.slot) << c.tray;
  EXPECT_EQ(TrayMap::option(map.slotFor("nyomda", 3, choices)), qMakePair(QStringLiteral("InputSlot"), QStringLiteral("Tray3")));
  // The installation's map for the printer overrides its PPD.
  map.setSlotNames("nyomda", {"tray-1", "tray-5"});
  EXPECT_EQ(map.slotFor("nyomda", 1, choices), "tray-5");
  EXPECT_EQ(TrayMap::option("tray-5"), qMakePair(QStringLiteral("media-source"), QStringLiteral("tray-5")));
}

TEST(PpdSlots, APpdWithoutInputSlotsGivesNone) {
  EXPECT_TRUE(PpdInputSlots("*PPD-Adobe: \"4.3\"\n*DefaultInputSlot: Auto\n*InputSlotX Foo: \"\"\n").isEmpty());
  EXPECT_TRUE(PpdInputSlots(QByteArray()).isEmpty());
  EXPECT_EQ(PpdInputSlots("*InputSlot Upper: \"\"\r\n*InputSlot Upper/Again: \"\"\r\n"), QStringList{"InputSlot=Upper"});
}

}  // namespace
