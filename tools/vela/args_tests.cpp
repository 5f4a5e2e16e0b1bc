/*
 * Runs parse over one option table and reads the results back through the accessors. The first
 * test mixes the accepted forms in one command line. The second pairs parse's failures with their
 * exact messages, then shows a malformed number failing later, in integer.
 */
#include "tools/vela/args.h"

#include <gtest/gtest.h>

namespace {

const std::vector<Args::Option> kOptions = {
    {"timeout", true},
    {"output", true, false, 'o'},
    {"variants", false},
    {"archive", true, true},
};

TEST(Args, ReadsOptionsInEveryFormAndKeepsPositionals) {
    Args args;
    // After "--" even "--literal" is positional, and the separator itself isn't kept.
    ASSERT_TRUE(args.parse({"url", "-o", "file", "--timeout=50", "--variants", "--archive", "a",
                            "--archive", "b", "--", "--literal"},
                           kOptions))
        << args.error();
    EXPECT_EQ(args.positional(), (std::vector<std::string>{"url", "--literal"}));
    EXPECT_EQ(args.value("output"), "file");
    EXPECT_TRUE(args.has("variants"));
    EXPECT_EQ(args.values("archive"), (std::vector<std::string>{"a", "b"}));
    long long timeout = 0;
    EXPECT_TRUE(args.integer("timeout", 10000, timeout));
    EXPECT_EQ(timeout, 50);
    long long attempts = 0;
    // attempts was not given, so the fallback 10 comes back as success.
    EXPECT_TRUE(args.integer("attempts", 10, attempts));
    EXPECT_EQ(attempts, 10);
}

TEST(Args, ErrorsTable) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* error;
    };
    const Case cases[] = {
        {"unknown", {"--nope"}, "unknown option --nope"},
        {"missing value", {"--timeout"}, "option --timeout needs a value"},
        {"flag with value", {"--variants=1"}, "option --variants takes no value"},
    };
    for (const Case& c : cases) {
        // A fresh Args per case keeps an earlier error from leaking into the next.
        Args args;
        EXPECT_FALSE(args.parse(c.arguments, kOptions)) << c.name;
        EXPECT_EQ(args.error(), c.error) << c.name;
    }
    Args args;
    // parse stores "12x" as plain text; only integer looks at the digits.
    ASSERT_TRUE(args.parse({"--timeout", "12x"}, kOptions));
    long long timeout = 0;
    EXPECT_FALSE(args.integer("timeout", 0, timeout));
    EXPECT_EQ(args.error(), "option --timeout needs a whole number, not '12x'");
}

}  // namespace
