/*
 * Checks the log datagram from both ends: the exact header bytes of a built one, the cut of a long
 * line, a round trip, and a table of damaged or odd inputs. Levels and categories come from
 * base/log.h, so renumbering them there breaks these tests.
 */
#include "base/log_datagram.h"

#include <gtest/gtest.h>

#include "base/log.h"

namespace {

const std::string kLine = "[14:03:07 52] NETWORK(ERR): Incorrect Port\r\n";

TEST(LogDatagram, HeaderIsLengthCategoryLevelLittleEndian) {
    const std::string datagram = buildLogDatagram(NETWORK, ERR, kLine);
    // 0x2c is 44, the length of kLine with its CR LF. The explicit 12 is needed because the zero
    // bytes would otherwise end the string after its first character.
    const std::string header("\x2c\0\0\0\x05\0\0\0\x01\0\0\0", 12);
    EXPECT_EQ(datagram, header + kLine);
}

TEST(LogDatagram, LongLineIsCutTo2036TextBytes) {
    const std::string line(3000, 'a');
    const std::string datagram = buildLogDatagram(MAIN, INFO, line);
    ASSERT_EQ(datagram.size(), kLogDatagramSize);
    auto parsed = parseLogDatagram(datagram.data(), datagram.size());
    ASSERT_TRUE(parsed);
    // 2048 bytes less the 12 of the header leave 2036 for text.
    EXPECT_EQ(parsed->text, line.substr(0, 2036));
}

TEST(LogDatagram, ParsesWhatWasBuilt) {
    const std::string datagram = buildLogDatagram(SOUND, DEBUG, kLine);
    auto parsed = parseLogDatagram(datagram.data(), datagram.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->category, 10u);
    EXPECT_EQ(parsed->level, 3u);
    EXPECT_EQ(parsed->text, kLine);
}

TEST(LogDatagram, MalformedTable) {
    const std::string good = buildLogDatagram(MAIN, ERR, "abc");
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
        std::string text;
    };
    // The good datagram has 15 bytes, 12 of header and 3 of text. Cut to 14 it carries 2 text
    // bytes but still claims 3.
    const Case cases[] = {
        {"empty", "", false, ""},
        {"shorter than the header", good.substr(0, 11), false, ""},
        {"length beyond the payload", good.substr(0, 14), false, ""},
        {"huge length field", std::string("\xff\xff\xff\xff", 4) + good.substr(4), false, ""},
        {"header only, empty text", buildLogDatagram(MAIN, ERR, ""), true, ""},
        {"trailing bytes ignored", good + "junk", true, "abc"},
    };
    for (const Case& c : cases) {
        auto parsed = parseLogDatagram(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(parsed.has_value(), c.accepted) << c.name;
        if (parsed) {
            EXPECT_EQ(parsed->text, c.text) << c.name;
        }
    }
}

}  // namespace
