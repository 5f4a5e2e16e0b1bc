/*
 * Runs maskSecretParameters() over a table of inputs and the exact text expected for the log, so
 * changes to separators or letter case show up too.
 */
#include "base/parameter_mask.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase {
    const char* name;
    const char* parameters;
    const char* logged;
};

// The rows with an unclosed quote and with an equals sign inside the value guard against a
// secret's tail being left visible. The last row shows that a secret word without '=' is ordinary
// text.
const MaskCase kMaskCases[] = {
    {"empty", "", ""},
    {"nothing secret", "ID=7,pid=0,source=web", "ID=7,pid=0,source=web"},
    {"the launcher's key", "ID=7,Key=abc,pid=0,source=web", "ID=7,Key=***,pid=0,source=web"},
    {"every secret word in any case",
     "TOKEN=1 apikey=2 Password=3 pwd=4 sign=5 SessionId=6 ticket=7 user=8",
     "TOKEN=*** apikey=*** Password=*** pwd=*** sign=*** SessionId=*** ticket=*** user=8"},
    {"other separators", "a=1&token=x;pass=y", "a=1&token=***;pass=***"},
    {"a quoted value with blanks", "ID=1,Key=\"a b\",pid=0", "ID=1,Key=***,pid=0"},
    {"an unclosed quote", "token=\"a b", "token=***"},
    {"an empty value", "token=,x=1", "token=***,x=1"},
    {"an equals sign in the value", "token=a=b c=d", "token=*** c=d"},
    {"words without a value", "play now token", "play now token"},
};

TEST(ParameterMask, SecretValuesNeverReachTheLog) {
    for (const MaskCase& c : kMaskCases) {
        EXPECT_EQ(maskSecretParameters(c.parameters), c.logged) << c.name;
    }
}

}  // namespace
