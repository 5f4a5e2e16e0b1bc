/*
 * Runs tables of command lines through the three public functions and compares whole results, with
 * the case name printed on a mismatch. Splitting and parameter cases depend on the text alone. The
 * resolving cases also depend on the disk: they take the test program's own file as the one that
 * is sure to exist beside the running program.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <cctype>

#include "platform/files.h"

namespace {

using Args = std::vector<std::string>;

// The literals are escaped once more for C++. The case for a program's backslash is the text "a\"b
// c, where the second quote closes the group and the backslash stays, giving a\b; in a later
// argument the same pair would give a literal quote.
TEST(CommandLine, SplitsLikeTheWindowsRuntime) {
    struct Case {
        const char* name;
        const char* line;
        Args expected;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"blanks only", " \t ", {}},
        {"bare program", "VelaClient.exe", {"VelaClient.exe"}},
        {"parameters kept whole", "VelaClient.exe pid=0,ID=7", {"VelaClient.exe", "pid=0,ID=7"}},
        {"tabs and runs of blanks", "p  a\t\tb ", {"p", "a", "b"}},
        {"quoted program with blanks",
         "\"C:\\Program Files\\x.exe\" a",
         {"C:\\Program Files\\x.exe", "a"}},
        {"program keeps backslash before quote", "\"a\\\"b c", {"a\\b", "c"}},
        {"quoted argument", "p \"a b c\" d e", {"p", "a b c", "d", "e"}},
        {"escaped quote", "p \"ab\\\"c\" \"\\\\\" d", {"p", "ab\"c", "\\", "d"}},
        {"lone backslashes literal", "p a\\\\\\b d\"e f\"g h", {"p", "a\\\\\\b", "de fg", "h"}},
        {"odd backslashes before quote", "p a\\\\\\\"b c d", {"p", "a\\\"b", "c", "d"}},
        {"even backslashes before quote", "p a\\\\\\\\\"b c\" d e", {"p", "a\\\\b c", "d", "e"}},
        {"doubled quote inside quotes", "p a\"b\"\" c d", {"p", "ab\" c d"}},
        {"open quote runs to the end", "p \"a b", {"p", "a b"}},
        {"empty quoted argument", "p \"\" x", {"p", "", "x"}},
        {"trailing backslash", "p a\\", {"p", "a\\"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::splitCommandLine(c.line), c.expected) << c.name;
    }
}

// Only the blanks directly behind the program go; those between and after the parameters must come
// back as they were.
TEST(CommandLine, TheParametersAreEverythingAfterTheProgramUnchanged) {
    const struct {
        const char* name;
        const char* line;
        const char* parameters;
    } cases[] = {
        {"none", "VelaUpdate.exe", ""},
        {"blanks after the program only", "VelaUpdate.exe  \t", ""},
        {"quotes kept", "VelaUpdate.exe \"two words\" say\\\"hi\\\"",
         "\"two words\" say\\\"hi\\\""},
        {"quoted program with blanks", "\"C:\\Program Files\\VelaUpdate.exe\" ID=7 x", "ID=7 x"},
        {"inner and trailing blanks kept", "p  a  b ", "a  b "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::parametersAfterProgram(c.line), c.parameters) << c.name;
    }
}

// toupper is undefined for negative values other than EOF, so a char has to pass through unsigned
// char first.
std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Expects no VelaClient.exe, in any letter case, in the test program's folder, or the bare name
// would resolve to that file instead of staying as it is.
TEST(CommandLine, ResolvesTheProgramBesideTheRunningOneFirst) {
    const std::string own = platform::executablePath();
    const std::string folder = own.substr(0, own.rfind('/') + 1);
    const std::string ownName = own.substr(folder.size());
    struct Case {
        const char* name;
        std::string line;
        Args expected;
    };
    const Case cases[] = {
        {"bare name beside us", ownName + " a", {own, "a"}},
        {"bare name beside us in other letter case", upper(ownName), {own}},
        {"bare name not beside us stays for the current folder",
         "VelaClient.exe x",
         {"VelaClient.exe", "x"}},
        {"backslashes become slashes, no lookup",
         "app\\VelaClient.exe pid=0,",
         {"app/VelaClient.exe", "pid=0,"}},
        {"absolute path kept",
         "\"/opt/Lantern Of Ash/VelaClient.exe\"",
         {"/opt/Lantern Of Ash/VelaClient.exe"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::resolveCommandLine(c.line), c.expected) << c.name;
    }
}

}  // namespace
