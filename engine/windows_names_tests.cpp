/*
 * Feeds paths to windowsNameFault and looks for a telling part of the returned words, so each
 * refused row pins which rule refused it and not just that one did. Rows with a null fault must
 * pass, several of them near misses. The last test calls windowsResolvedComponent directly,
 * because the path check reports only that a component would change, not what it becomes.
 */
#include "engine/windows_names.h"

#include <gtest/gtest.h>

#include "tests/support/named_rows.h"

namespace {

struct NameRow : NamedRow {
    const char* path;
    const char* fault;  // a part of the fault's words; null when the name is fine
};

// Two near misses: com10 leaves "10", which is no listed device number, and "backup~of~settings"
// has 18 characters, over the eight of a short name.
const NameRow kNames[] = {
    {"PlainFile", "data/maps/forest.map", nullptr},
    {"DotsInside", "..a/b..c/x.tar.gz", nullptr},
    {"CurrentFolder", "./data/a.txt", nullptr},
    {"LongNameWithTilde", "backup~of~settings.ini", nullptr},
    {"DeviceAsPartOfAName", "console.txt", nullptr},
    {"DeviceNumberTooHigh", "com10.txt", nullptr},
    {"TrailingDot", "settings.ini.", "Windows drops"},
    {"TrailingBlank", "settings.ini ", "Windows drops"},
    {"FolderWithTrailingDot", "7-zip./7z.exe", "Windows drops"},
    {"FolderWithTrailingBlankBackslash", "7-zip \\7z.exe", "Windows drops"},
    {"OnlyDots", "data/.../a", "Windows drops"},
    {"ShortName", "SETTIN~1.INI", "short name"},
    {"HashedShortName", "data/SE3F1A~1.INI", "short name"},
    {"ShortFolderName", "7-ZIP~1/7z.exe", "short name"},
    {"Stream", "a.txt:x", "data stream"},
    {"DefaultStream", "settings.ini::$DATA", "data stream"},
    {"Device", "NUL", "device"},
    {"DeviceWithExtension", "con.txt", "device"},
    {"DeviceInAFolder", "data/Aux.tar.gz", "device"},
    {"DeviceBeforeBlanks", "prn  .log", "device"},
    {"NumberedDevice", "logs/COM1", "device"},
    {"PrinterPort", "lpt9.dat", "device"},
    {"SuperscriptDevice", "com\xC2\xB9.txt", "device"},
    {"ConsoleInput", "CONIN$", "device"},
    {"Wildcard", "a*.txt", "allows in no name"},
    {"ControlCharacter", "a\tb", "allows in no name"},
};

class WindowsNames : public testing::TestWithParam<NameRow> {};

TEST_P(WindowsNames, AreRefusedWhenWindowsWouldReadThemAsAnotherFileAStreamOrADevice) {
    const char* fault = windowsNameFault(GetParam().path);
    if (!GetParam().fault) {
        // The message is streamed only when the expectation fails, and then fault is not null.
        EXPECT_EQ(fault, nullptr) << fault;
    } else {
        ASSERT_NE(fault, nullptr);
        EXPECT_NE(std::string(fault).find(GetParam().fault), std::string::npos) << fault;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowsNames, testing::ValuesIn(kNames), RowName());

TEST(WindowsNames, ResolvedComponentsLoseTrailingDotsAndBlanksOnly) {
    // Blank, dot, blank and dot go one by one from the end; the dot before "ini" stays, as the
    // loop stops at the first other character.
    EXPECT_EQ(windowsResolvedComponent("settings.ini. . "), "settings.ini");
    EXPECT_EQ(windowsResolvedComponent(" lead"), " lead");
    EXPECT_EQ(windowsResolvedComponent("."), ".");
    EXPECT_EQ(windowsResolvedComponent(".."), "..");
}

}  // namespace
