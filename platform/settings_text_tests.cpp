/*
 * Checks the settings text from both sides: values written and read back must be equal, and a line
 * that cannot be read must not take its neighbours with it.
 */
#include "platform/settings_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SettingsText, KeepsTextsAndNumbersApartThroughARoundTrip) {
    SettingsValues values;
    values.texts["resdir_orbis"] = "D:/Games 2/velaorbis/vela/";
    // Blank, percent sign and line end are the characters that would break a line apart if written
    // raw.
    values.texts["odd name %\n"] = "line one\nline two\r\t%";
    values.texts["empty"] = "";
    values.texts["AutoRun"] = "text";
    values.numbers["AutoRun"] = 1;
    values.numbers["max"] = 4294967295u;

    const SettingsValues back = parseSettingsText(settingsText(values));

    EXPECT_EQ(back.texts, values.texts);
    EXPECT_EQ(back.numbers, values.numbers);
}

TEST(SettingsText, DropsOnlyTheLinesThatDoNotRead) {
    struct Row {
        const char* name;
        const char* line;
    };
    const Row rows[] = {
        {"unknown kind", "blob a b"},
        {"no value", "text a"},
        {"cut escape", "text a %4"},
        {"bad escape", "text a %zz"},
        {"number with letters", "number a 12x"},
        {"number too large", "number a 4294967296"},
        {"empty number", "number a "},
    };
    for (const Row& row : rows) {
        // The bad line stands between two good ones, so the counts show both that it was dropped
        // and that reading went on after it.
        const SettingsValues values =
            parseSettingsText(std::string("text good kept\n") + row.line + "\nnumber n 7\n");
        EXPECT_EQ(values.texts.size(), 1u) << row.name;
        EXPECT_EQ(values.texts.at("good"), "kept") << row.name;
        EXPECT_EQ(values.numbers.size(), 1u) << row.name;
    }
}

}  // namespace
}  // namespace platform
