/*
 * Checks NetAddress in three groups: splitting text into host and port, the strict dotted quad
 * parser, and the resolved state across calls. The first two run from tables, one named row per
 * input. One test looks up "localhost" through the system's resolver; the other addresses given to
 * resolve are dotted quads.
 */
#include "net/net_address.h"

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/support/named_rows.h"

namespace {

struct AddressCase : NamedRow {
    const char* text;
    const char* host;
    int32_t port;
    // Whether the text names a port that reads as 0, which is logged and leaves the default in
    // place.
    bool incorrectPort;
};

class SetAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(SetAddress, SplitsHostAndPort) {
    const AddressCase& c = GetParam();
    LogCapture logs;
    // The default of 80 differs from every port read from the rows, so a result of 80 shows that
    // the text's port was not used.
    NetAddress address(80);
    address.setAddress(c.text);
    EXPECT_EQ(address.host(), c.host);
    EXPECT_EQ(address.port(), c.port);
    // Counting also catches a message logged for text that names no port at all, such as
    // "example".
    EXPECT_EQ(logs.count("Incorrect Port"), c.incorrectPort ? 1 : 0);
    EXPECT_FALSE(address.resolved());
}

// The rows pair each form with its near miss: an absent port is silent while an empty one is
// logged, and digits before other text still count, so "h:81x" gives 81. Colons within brackets or
// in a bare IPv6 address must not be taken for the port's.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetAddress,
    testing::Values(AddressCase{"HostAndPort", "example:8080", "example", 8080, false},
                    AddressCase{"EmptyPort", "example:", "example", 80, true},
                    AddressCase{"TextPort", "example:abc", "example", 80, true},
                    AddressCase{"NoPort", "example", "example", 80, false},
                    AddressCase{"DigitsThenText", "h:81x", "h", 81, false},
                    AddressCase{"Ipv6AndPort", "[::1]:8080", "::1", 8080, false},
                    AddressCase{"Ipv6NoPort", "[fe80::1]", "fe80::1", 80, false},
                    AddressCase{"BareIpv6", "2001:db8::7", "2001:db8::7", 80, false},
                    AddressCase{"Ipv6EmptyPort", "[::1]:", "::1", 80, true}),
    RowName());

struct QuadCase : NamedRow {
    const char* text;
    bool accepted;
    // Compared only for accepted rows; the 0 in the others is a filler.
    uint32_t address;
};

class DottedQuad : public testing::TestWithParam<QuadCase> {};

TEST_P(DottedQuad, AcceptsOnlyStrictQuads) {
    const QuadCase& c = GetParam();
    uint32_t address = 0;
    EXPECT_EQ(NetAddress::parseDottedQuad(c.text, address), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(address, c.address);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, DottedQuad,
                         testing::Values(QuadCase{"Plain", "10.0.0.1", true, 0x0A000001},
                                         QuadCase{"AllHigh", "255.255.255.255", true, 0xFFFFFFFF},
                                         QuadCase{"FirstZero", "0.1.2.3", false, 0},
                                         QuadCase{"LastZero", "1.2.3.0", false, 0},
                                         QuadCase{"ThreeParts", "1.2.3", false, 0},
                                         QuadCase{"FiveParts", "1.2.3.4.5", false, 0},
                                         QuadCase{"Above255", "1.2.256.4", false, 0},
                                         QuadCase{"EmptyPart", "1..3.4", false, 0},
                                         QuadCase{"LeadingSpace", " 1.2.3.4", false, 0},
                                         QuadCase{"SpaceInPart", "1. 2.3.4", false, 0},
                                         QuadCase{"TrailingText", "1.2.3.4x", false, 0},
                                         QuadCase{"Empty", "", false, 0},
                                         QuadCase{"Name", "localhost", false, 0}),
                         RowName());

TEST(NetAddress, DottedQuadResolvesWithoutLookup) {
    NetAddress address(80);
    address.setAddress("10.0.0.1:81");
    // ipString resolves by itself, so no call to resolve is needed first.
    EXPECT_EQ(address.ipString(), "10.0.0.1");
    EXPECT_TRUE(address.resolved());
    // The address is in host byte order with the first part highest: 10 is the 0x0A at the top.
    EXPECT_EQ(address.endpoint().address, 0x0A000001u);
    EXPECT_EQ(address.endpoint().port, 81);
}

// Needs a system whose resolver maps "localhost" to 127.0.0.1. The port stays at the default
// because the text names none.
TEST(NetAddress, LocalhostResolvesByName) {
    NetAddress address(2323);
    address.setAddress("localhost");
    EXPECT_EQ(address.ipString(), "127.0.0.1");
    EXPECT_TRUE(address.resolved());
    EXPECT_EQ(address.port(), 2323);
}

TEST(NetAddress, SetAddressForgetsResolution) {
    NetAddress address(80);
    address.setAddress("127.0.0.1");
    // Resolving first is what gives the test its point: if setAddress kept resolved_, the ipString
    // below would still return 127.0.0.1.
    address.resolve();
    address.setAddress("127.0.0.2");
    EXPECT_FALSE(address.resolved());
    EXPECT_EQ(address.ipString(), "127.0.0.2");
}

}  // namespace
