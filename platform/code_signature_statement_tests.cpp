/*
 * Checks the statement format from both sides: a table of texts that parseSignedStatement must
 * take or refuse, and a round trip from fields through statementText and signedStatementText back
 * to the parsed parts. Further tests cover fields the writer must turn down and the name
 * comparison. The table's texts mostly share one header and one signature line, so a refused case
 * shows which single rule it breaks.
 */
#include "platform/code_signature_statement.h"

#include <gtest/gtest.h>

namespace {

// 128 hex digits stand for 64 raw bytes. This line and the header must stay defined above the
// table, whose entries are built from them at start-up in order of definition.
const std::string kSignatureLine = "signature: " + std::string(128, 'a') + "\n";
const std::string kHeader = "vela-signed-statement 1\n";

struct ParseCase {
    const char* name;
    std::string text;
    bool accepted;
};

// The "too long" case adds up to 24 header bytes, 1026 + 3 * 1028 of padding and 140 for the
// signature line: 4274 against a limit of 4096. Its four keys differ so that the duplicate-key
// rule is not what refuses it.
const ParseCase kParseCases[] = {
    {"fields then the signature", kHeader + "kind: code\nrole: a.exe\n" + kSignatureLine, true},
    {"no fields", kHeader + kSignatureLine, true},
    {"empty", "", false},
    {"another header", "vela-signed-statement 2\n" + kSignatureLine, false},
    {"no signature", kHeader + "kind: code\n", false},
    {"a field after the signature", kHeader + kSignatureLine + "kind: code\n", false},
    {"a key twice", kHeader + "kind: a\nkind: b\n" + kSignatureLine, false},
    {"two signatures", kHeader + kSignatureLine + kSignatureLine, false},
    {"upper-case key", kHeader + "Kind: code\n" + kSignatureLine, false},
    {"no blank after the colon", kHeader + "kind:code\n" + kSignatureLine, false},
    {"a control character", kHeader + "kind: co\rde\n" + kSignatureLine, false},
    {"a CR LF line end", kHeader + "kind: code\r\n" + kSignatureLine, false},
    {"a short signature", kHeader + "signature: " + std::string(126, 'a') + "\n", false},
    {"upper-case hex", kHeader + "signature: " + std::string(128, 'A') + "\n", false},
    {"no last line end", kHeader + kSignatureLine.substr(0, kSignatureLine.size() - 1), false},
    {"too long",
     kHeader + "pad: " + std::string(1020, 'x') + "\npad-b: " + std::string(1020, 'x') +
         "\npad-c: " + std::string(1020, 'x') + "\npad-d: " + std::string(1020, 'x') + "\n" +
         kSignatureLine,
     false},
};

TEST(SignedStatement, ParsesOnlyTheWholeFormat) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.name);
        auto statement = platform::parseSignedStatement(c.text.data(), c.text.size());
        EXPECT_EQ(statement.has_value(), c.accepted);
    }
}

TEST(SignedStatement, TheSignatureCoversEverythingBeforeItsLine) {
    const std::string text = platform::statementText({{"kind", "code"}, {"role", "a.exe"}});
    EXPECT_EQ(text, kHeader + "kind: code\nrole: a.exe\n");
    const std::string stored = platform::signedStatementText(text, std::string(64, '\xAB'));
    auto statement = platform::parseSignedStatement(stored.data(), stored.size());
    ASSERT_TRUE(statement);
    EXPECT_EQ(statement->signedText, text);
    EXPECT_EQ(statement->signature, std::string(64, '\xAB'));
    EXPECT_EQ(statement->value("role"), "a.exe");
    EXPECT_EQ(statement->value("missing"), "");
}

// An empty text means refusal. A line feed inside a value would otherwise read back as a second
// line, here one that looks like the signature.
TEST(SignedStatement, FieldsThatCannotBeReadBackAreNotWritten) {
    EXPECT_EQ(platform::statementText({{"role", "a\nsignature: x"}}), "");
    EXPECT_EQ(platform::statementText({{"signature", "x"}}), "");
    EXPECT_EQ(platform::statementText({{"a", "1"}, {"a", "2"}}), "");
    EXPECT_EQ(platform::statementText({{"Role", "x"}}), "");
}

TEST(SignedStatement, NamesCompareWithoutLetterCase) {
    EXPECT_TRUE(platform::sameNameNoCase("VelaUpdateNew.exe", "velaupdatenew.EXE"));
    EXPECT_FALSE(platform::sameNameNoCase("VelaUpdate.exe", "VelaUpdateNew.exe"));
    EXPECT_FALSE(platform::sameNameNoCase("a", ""));
}

}  // namespace
