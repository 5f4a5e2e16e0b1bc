/*
 * Runs the name choice on made-up facts, so the results do not depend on the machine: a table of
 * Windows versions, a table of os-release contents written to a temporary directory, and the order
 * of preference between the two sources. The small builders at the top make each version row from
 * a plain NT workstation plus whatever sets it apart.
 */
#include "net/events/system_name.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

using platform::WindowsVersion;

// Starts as an NT workstation with no particular processor set here, so a row wraps it only in
// what differs. The wrappers take and return copies and can be nested in any order, as in
// r2(x64(server(version(5, 2)))).
WindowsVersion version(uint32_t major, uint32_t minor, uint32_t build = 0) {
    WindowsVersion v;
    v.major = major;
    v.minor = minor;
    v.build = build;
    v.platformId = platform::kPlatformNt;
    v.productType = platform::kProductWorkstation;
    return v;
}

WindowsVersion server(WindowsVersion v) {
    // The code under test asks only whether the type is kProductWorkstation; anything else counts
    // as a server.
    v.productType = 3;
    return v;
}

// Decisive only for 4.0, where it selects Windows 95 over NT 4.0; 4.10 and 4.90 are recognised by
// their numbers alone.
WindowsVersion win9x(WindowsVersion v) {
    v.platformId = platform::kPlatformWin9x;
    return v;
}

WindowsVersion x64(WindowsVersion v) {
    v.processorArchitecture = platform::kProcessorAmd64;
    return v;
}

WindowsVersion r2(WindowsVersion v) {
    v.serverR2 = true;
    return v;
}

TEST(SystemName, WindowsVersionTable) {
    struct Case {
        const char* name;
        WindowsVersion version;
        const char* expected;
    };
    // Rows come in pairs where one fact changes the answer: builds 19045 and 22000 on either side
    // of the Windows 11 boundary, workstation and server for the same number, and 4.0 with each
    // platform id. Version 6.4 shows that a known major number with an unknown minor one is not
    // guessed at.
    const Case cases[] = {
        {"10 below 22000", version(10, 0, 19045), "Microsoft Windows 10"},
        {"11 from 22000", version(10, 0, 22000), "Microsoft Windows 11"},
        {"build flags above 16 bits ignored", version(10, 0, 0xF0004A65), "Microsoft Windows 10"},
        {"8.1 server named like workstation", server(version(6, 3)), "Microsoft Windows 8.1"},
        {"8", version(6, 2), "Microsoft Windows 8"},
        {"server 2012", server(version(6, 2)), "Microsoft Windows Server 2012"},
        {"7", version(6, 1), "Microsoft Windows 7"},
        {"server 2008 R2", server(version(6, 1)), "Microsoft Windows Server 2008 R2"},
        {"vista", version(6, 0), "Microsoft Windows Vista"},
        {"server 2008", server(version(6, 0)), "Microsoft Windows Server 2008"},
        {"XP x64", x64(version(5, 2)), "Microsoft Windows XP Professional x64 Edition"},
        {"2003 32-bit workstation", version(5, 2), "Microsoft Windows Server 2003"},
        {"2003 R2", r2(server(version(5, 2))), "Microsoft Windows Server 2003 R2"},
        {"x64 server with R2", r2(x64(server(version(5, 2)))), "Microsoft Windows Server 2003 R2"},
        {"XP", version(5, 1), "Microsoft Windows XP"},
        {"2000", version(5, 0), "Microsoft Windows 2000"},
        {"Me", win9x(version(4, 90)), "Microsoft Windows Me"},
        {"98", win9x(version(4, 10)), "Microsoft Windows 98"},
        {"95", win9x(version(4, 0)), "Microsoft Windows 95"},
        {"NT 4.0", version(4, 0), "Microsoft Windows NT 4.0"},
        {"unknown minor", version(6, 4), "Unknown System"},
        {"unknown major", version(3, 51), "Unknown System"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowsVersionName(c.version), c.expected) << c.name;
    }
}

TEST(SystemName, PrettyNameFromOsRelease) {
    struct Case {
        const char* name;
        const char* contents;
        const char* expected;
    };
    // In the escapes row the file itself holds "Say \"hi\" \\o/" including the outer quotes, once
    // the C++ escapes are resolved; the shell escapes are then undone by the code under test.
    const Case cases[] = {
        {"double quoted", "NAME=x\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"escapes inside double quotes", "PRETTY_NAME=\"Say \\\"hi\\\" \\\\o/\"\n",
         "Say \"hi\" \\o/"},
        {"single quoted", "PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
        {"bare word", "PRETTY_NAME=Alpine\n", "Alpine"},
        {"commented out", "#PRETTY_NAME=\"Hidden\"\nNAME=x\n", ""},
        {"missing", "NAME=Linux\n", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // The rows share one file name, so each is read back before the next one is written.
        EXPECT_EQ(prettyNameFromOsRelease(dir.write("os-release", c.contents)), c.expected)
            << c.name;
    }
}

TEST(SystemName, FallsBackToUnknownSystem) {
    TempDir dir;
    // Three ways to have no name: a file that does not exist, a file without the key, and an empty
    // path.
    EXPECT_EQ(systemName(std::nullopt, dir.file("missing")), "Unknown System");
    EXPECT_EQ(systemName(std::nullopt, dir.write("os-release", "NAME=x\n")), "Unknown System");
    EXPECT_EQ(systemName(std::nullopt, ""), "Unknown System");
}

TEST(SystemName, WindowsFactsComeBeforeTheOsReleaseFile) {
    TempDir dir;
    const std::string osRelease = dir.write("os-release", "PRETTY_NAME=\"Test OS 1\"\n");
    // Shows first that the file yields a name, so that the next check can only pass because the
    // Windows version is preferred.
    EXPECT_EQ(systemName(std::nullopt, osRelease), "Test OS 1");
    EXPECT_EQ(systemName(version(6, 1), osRelease), "Microsoft Windows 7");
}

}  // namespace
