#include "net/events/super_fast_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected values come from a separate implementation of the published
// algorithm; the rows cover every tail length and the signed tail byte.
TEST(SuperFastHash, KnownVectors) {
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t hash;
    };
    const Case cases[] = {
        {"empty", "", 0u},
        {"tail of one", "a", 291415938u},
        {"tail of two", "ab", 1366002500u},
        {"tail of three", "abc", 3535673738u},
        {"one block", "abcd", 3671636187u},
        {"block and tail", "abcde", 1374488366u},
        {"adapter address", "00-1A-2B-3C-4D-5E", 114479750u},
        {"high tail byte counts as -1", "\xff", 0u},
        {"high byte in a tail of three", "ab\xe9", 3034567861u},
        {"several blocks", "Hello, world!", 1609733543u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(superFastHash(c.bytes.data(), c.bytes.size()), c.hash) << c.name;
    }
}

}  // namespace
