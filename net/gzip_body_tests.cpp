/*
 * Runs decodeGzip over a table of encoded bodies and checks either the decoded text or the start
 * of the problem message. The encoded inputs are built by gzipText, then joined, cut or altered to
 * reach the different outcomes.
 */
#include "net/gzip_body.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/gzip_text.h"
#include "tests/support/named_rows.h"

namespace {

const std::string kText = "<version id=\"1\"><file name=\"a b.txt\"/></version>\n";

struct GzipRow : NamedRow {
    std::string encoded;
    uint64_t limit;
    std::string decoded;  // empty: refused with problem
    std::string problem;
};

class DecodeGzip : public testing::TestWithParam<GzipRow> {};

TEST_P(DecodeGzip, GivesTheTextOrSaysWhyNot) {
    const GzipRow& row = GetParam();
    GzipDecoded result = decodeGzip(row.encoded.data(), row.encoded.size(), row.limit);
    // An empty expected text marks a refusal, so a row cannot describe a body that decodes to
    // nothing.
    if (row.decoded.empty()) {
        EXPECT_FALSE(result.body);
        // Compares only the start, because zlib's own detail may follow "corrupt gzip stream".
        EXPECT_EQ(result.problem.rfind(row.problem, 0), 0u) << result.problem;
        return;
    }
    ASSERT_TRUE(result.body) << result.problem;
    EXPECT_EQ(std::string(result.body->data(), result.body->size()), row.decoded);
}

// XOR with a nonzero mask is certain to change the byte.
std::string flipped(std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    return bytes;
}

// JustAtTheLimit shows that the limit is inclusive. Offset size - 6 is the third byte of the
// trailer, inside the CRC-32, so the text itself inflates intact before the refusal. The bomb is
// stopped in its sixteenth block: 15 * 65536 = 983040 is still below 1000000, 16 * 65536 = 1048576
// is past it.
INSTANTIATE_TEST_SUITE_P(
    Rows, DecodeGzip,
    testing::Values(
        GzipRow{"OneMember", gzipText(kText), 1000, kText, ""},
        GzipRow{"TwoMembers", gzipText(kText) + gzipText("more"), 1000, kText + "more", ""},
        GzipRow{"JustAtTheLimit", gzipText(kText), kText.size(), kText, ""},
        GzipRow{"CutShort", gzipText(kText).substr(0, 20), 1000, "", "gzip stream cut short"},
        GzipRow{"NotGzip", kText, 1000, "", "corrupt gzip stream"},
        // The last 8 bytes are the CRC-32 and the length of the text.
        GzipRow{"WrongChecksum", flipped(gzipText(kText), gzipText(kText).size() - 6), 1000, "",
                "corrupt gzip stream"},
        GzipRow{"BombPastTheLimit", gzipText(std::string(10 * 1000 * 1000, 'a')), 1000 * 1000, "",
                "gzip body decodes to more than the 1000000-byte limit"}),
    RowName());

}  // namespace
