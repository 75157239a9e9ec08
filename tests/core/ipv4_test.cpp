/*
 * Checks the conversions between dotted IPv4 text and 32-bit numbers, the range test, the address
 * lists made from two ends or from a prefix, and the machine's own address list. The list cases
 * fix which addresses are left out: those ending in 0 or 255.
 */
#include "core/Ipv4.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace ledvik;

// The two conversions use opposite byte orders: IpToInt puts 192 (0xC0) in the lowest byte,
// IntToIp takes it from the highest. SwapBytes is therefore needed between them for a round trip.
TEST(Ipv4, IntegerForms) {
  EXPECT_EQ(IpToInt(QStringLiteral("192.168.1.10")), 0x0A01A8C0u);  // first part lowest
  EXPECT_EQ(IntToIp(0xC0A8010Au), QStringLiteral("192.168.1.10"));
  EXPECT_EQ(IntToIp(SwapBytes(IpToInt(QStringLiteral("10.20.30.40")))), QStringLiteral("10.20.30.40"));
  // "x" counts as 0, and 300 is 0x12C, of which 0x2C stays.
  EXPECT_EQ(IpToInt(QStringLiteral("1.x.300.4")), 0x042C0001u);  // bad part 0, 8 bits kept
  EXPECT_TRUE(IpInRange(QStringLiteral("10.0.5.7"), QStringLiteral("10.0.1.1"), QStringLiteral("10.0.9.9")));
  // Part by part, not as one number: .1.20 is above 10.0.0.10 but its last part is not.
  EXPECT_FALSE(IpInRange(QStringLiteral("10.0.1.20"), QStringLiteral("10.0.0.1"), QStringLiteral("10.0.2.10")));
}

TEST(Ipv4, RangesAcrossAnOctet) {
  const QStringList four = {"10.0.0.253", "10.0.0.254", "10.0.1.1", "10.0.1.2"};
  EXPECT_EQ(IpRangeList(QStringLiteral("10.0.0.253"), QStringLiteral("10.0.1.2")), four);
  // Ends given in reverse still produce the ascending list.
  EXPECT_EQ(IpRangeList(QStringLiteral("10.0.1.2"), QStringLiteral("10.0.0.253")), four);
  EXPECT_EQ(IpRangeList(QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.7")), QStringList{"10.0.0.7"});
  EXPECT_EQ(IpRangeList(QStringLiteral("10.0.0.0"), QStringLiteral("10.0.0.2")),
            (QStringList{"10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(IpRangeList(QStringLiteral("10.0.0.254"), QStringLiteral("10.0.0.255")), QStringList{"10.0.0.254"});
  EXPECT_EQ(IpRangeList(QStringLiteral("10.0.0.255"), QStringLiteral("10.0.0.255")), QStringList{});
  // A carry takes the third octet from 254 to 1 as well, so nothing in 10.0.255.x or 10.1.0.x is
  // listed.
  EXPECT_EQ(IpRangeList(QStringLiteral("10.0.254.254"), QStringLiteral("10.1.1.1")),
            (QStringList{"10.0.254.254", "10.1.1.1"}));
}

TEST(Ipv4, Cidr) {
  // The list starts at the address given, not at the start of its block: the /30 block is .8 to
  // .11, but .8 and .9 are missing.
  EXPECT_EQ(CidrToIpList(QStringLiteral("192.168.1.10/30")), (QStringList{"192.168.1.10", "192.168.1.11"}));
  EXPECT_EQ(CidrToIpList(QStringLiteral("192.168.1.9/32")), QStringList{"192.168.1.9"});
  EXPECT_EQ(CidrToIpList(QStringLiteral("192.168.1.0/24"))->size(), 254);
  // A missing or unreadable prefix length gives nullopt rather than an empty list.
  EXPECT_EQ(CidrToIpList(QStringLiteral("192.168.1.0/")), std::nullopt);
  EXPECT_EQ(CidrToIpList(QStringLiteral("192.168.1.0/x")), std::nullopt);
  EXPECT_EQ(CidrToIpList(QStringLiteral("192.168.1.0")), std::nullopt);
}

// The addresses depend on the machine, so the test can check only what must be absent.
TEST(Ipv4, LocalIpListHasNoLoopbackOrQuotes) {
  const QString list = LocalIpList();
  EXPECT_FALSE(list.contains(QStringLiteral("127.0.0.1")));
  EXPECT_FALSE(list.contains(u'"'));
}
