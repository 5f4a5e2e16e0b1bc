/*
 * Exercises planItems with made-up file lists; no build folder is needed, since planning works on
 * names alone. The PlanItems fixture holds the three outputs and its plan method empties them
 * before a call, so one test can plan several times. Accepted builds are checked item by item
 * through find, and refused ones come from tables whose rows carry a part of the expected message.
 */
#include "tools/publish/item_layout.h"

#include <gtest/gtest.h>

#include "tests/support/named_rows.h"

namespace {

// signingKeyGiven stays false here, so whatever these rules sign is signed because of
// signPatterns.
LayoutRules demoRules() {
    LayoutRules rules;
    rules.archivePatterns = {"*.7z"};
    rules.storePatterns = {"*.jpg"};
    rules.pluginPatterns = {"plugins/*.so"};
    rules.signPatterns = {"*.exe", "*.so"};
    // The capital letter makes the lowered install path differ from the source, and *.jpg also
    // makes this file a stored item.
    rules.loadingPicture = "art/Loading.jpg";
    rules.manifestName = "s3ver.dat";
    return rules;
}

// Returns a copy. A missing source is recorded as a failure without ending the test, and the
// caller goes on with an empty item.
PlannedItem find(const std::vector<PlannedItem>& items, const std::string& source) {
    for (const PlannedItem& entry : items) {
        if (entry.source == source) {
            return entry;
        }
    }
    ADD_FAILURE() << "no item for " << source;
    return {};
}

class PlanItems : public testing::Test {
  protected:
    bool plan(const std::vector<std::string>& files, const LayoutRules& rules = demoRules()) {
        // planItems appends to its outputs. Without this, planning the same file twice in one test
        // would be refused as two names that differ only in letter case.
        items.clear();
        notes.clear();
        error.clear();
        return planItems(files, rules, items, notes, error);
    }

    std::vector<PlannedItem> items;
    std::vector<std::string> notes;
    std::string error;
};

TEST_F(PlanItems, EachFileBecomesAnItemNamedByItsPath) {
    ASSERT_TRUE(plan({"VelaClient.exe", "art/Loading.jpg", "data/maps/one.pak", "packs/music.7z",
                      "plugins/demo.so"}))
        << error;
    ASSERT_EQ(items.size(), 5u);
    // The picture was second in the input, so this shows that it was moved to the front.
    EXPECT_EQ(items.front().item.name, kLoadingPictureName) << "the loading picture comes first";

    const FileItem pak = find(items, "data/maps/one.pak").item;
    EXPECT_EQ(pak.name, "data/maps/one.pak");
    EXPECT_EQ(pak.file, "data/maps/one.pak");
    EXPECT_EQ(pak.path, "data/maps");
    EXPECT_EQ(pak.unzip, "") << "packed";

    const FileItem client = find(items, "VelaClient.exe").item;
    EXPECT_EQ(client.file, "velaclient.exe");
    EXPECT_EQ(client.path, "");
    EXPECT_TRUE(find(items, "VelaClient.exe").sign);

    const FileItem archive = find(items, "packs/music.7z").item;
    EXPECT_EQ(archive.unzip, "1");
    EXPECT_EQ(archive.igorneFile, "1");

    EXPECT_EQ(find(items, "art/Loading.jpg").item.unzip, kStoredUnzip);
    EXPECT_EQ(find(items, "art/Loading.jpg").item.file, "art/loading.jpg");
    EXPECT_TRUE(find(items, "plugins/demo.so").item.init);
    EXPECT_FALSE(find(items, "data/maps/one.pak").sign);
}

TEST_F(PlanItems, ReportsNamesThatInstallInLowerCase) {
    LayoutRules rules = demoRules();
    rules.loadingPicture.clear();
    ASSERT_TRUE(plan({"Data/Map.PAK", "lower.txt"}, rules));
    // lower.txt is unchanged by lowering and so gives no note.
    EXPECT_EQ(notes, std::vector<std::string>{"Data/Map.PAK installs as data/map.pak"});
}

struct UnsignedCase {
    const char* name;
    const char* file;
    bool keyGiven;
    const char* error;  // empty: planned, and signed
};

// VELAUPDATENEW.EXE and vela/VelaInstall.exe show that neither letter case nor folder exempts a
// program.
const UnsignedCase kUnsigned[] = {
    {"plug-in without a key", "plugins/demo.so", false,
     "plug-in plugins/demo.so would go out unsigned, and clients refuse it: give --sign-key"},
    {"client without a key", "VelaClient.exe", false,
     "program VelaClient.exe would go out unsigned, and clients refuse it: give --sign-key"},
    {"replacement updater without a key", "VELAUPDATENEW.EXE", false, "program VELAUPDATENEW.EXE"},
    {"installer without a key", "vela/VelaInstall.exe", false, "program vela/VelaInstall.exe"},
    {"plug-in with a key", "plugins/demo.so", true, ""},
    {"client with a key", "VelaClient.exe", true, ""},
};

TEST_F(PlanItems, PlugInsAndStartedProgramsGoOutSignedOrNotAtAll) {
    for (const UnsignedCase& c : kUnsigned) {
        SCOPED_TRACE(c.name);
        LayoutRules rules = demoRules();
        // None of these builds holds the loading picture, so leaving the rule set would make the
        // rows with a key fail.
        rules.loadingPicture.clear();
        // Without sign patterns the key alone decides whether a file is signed.
        rules.signPatterns.clear();
        rules.signingKeyGiven = c.keyGiven;
        EXPECT_EQ(plan({c.file, "data/readme.exe"}, rules), std::string(c.error).empty());
        // Compares just the start, so a row may give a prefix. For a row with an empty error this
        // holds trivially, and the line above does the checking.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
        if (error.empty()) {
            EXPECT_TRUE(find(items, c.file).sign);
            EXPECT_FALSE(find(items, "data/readme.exe").sign) << "no program clients start";
        }
    }
}

struct RefusedCase : NamedRow {
    std::vector<std::string> files;
    const char* reasonPart;
};

void PrintTo(const RefusedCase& row, std::ostream* out) {
    *out << row.name;
}

// Except for LoadingPictureMissing, the rows include the loading picture, so its absence is not
// what gets them refused.
const RefusedCase kRefused[] = {
    {"CaseTwins", {"art/Loading.jpg", "Readme.txt", "readme.txt"}, "differ only in letter case"},
    {"RecordName", {"art/Loading.jpg", "S3VER.dat"}, "overwritten by the version record"},
    {"LineEnd", {"art/Loading.jpg", "a\r\nb.txt"}, "cannot request or install"},
    {"Tab", {"art/Loading.jpg", "a\tb.txt"}, "cannot request or install"},
    {"Colon", {"art/Loading.jpg", "a:b"}, "cannot request or install"},
    {"Backslash", {"art/Loading.jpg", "a\\b"}, "cannot request or install"},
    {"TrailingDot", {"art/Loading.jpg", "settings.ini."}, "Windows drops"},
    {"FolderWithTrailingDot", {"art/Loading.jpg", "7-zip./7z.exe"}, "Windows drops"},
    {"ShortName", {"art/Loading.jpg", "SETTIN~1.INI"}, "short name"},
    {"DeviceWithExtension", {"art/Loading.jpg", "data/con.txt"}, "names a device"},
    {"Device", {"art/Loading.jpg", "NUL"}, "names a device"},
    {"Wildcard", {"art/Loading.jpg", "a*b.txt"}, "allows in no name"},
    {"LoadingPictureMissing", {"other.jpg"}, "is not a file of the build"},
    {"LoadingPictureName", {"art/Loading.jpg", "loading_jpg"}, "name of the loading picture"},
    {"ArchivePlugin", {"art/Loading.jpg", "plugins/x.7z"}, "both an archive and a plug-in"},
};

TEST_F(PlanItems, TakesNamesWithSpacesAndOtherPrintableCharacters) {
    ASSERT_TRUE(plan({"art/Loading.jpg", "my file.txt", "100% #1 & more.txt", "数据/岚烬.txt"}))
        << error;
    EXPECT_EQ(items.size(), 4u);
}

// PlanItems already derives from testing::Test, so WithParamInterface adds the parameter without
// the second Test base that TestWithParam would bring.
class PlanItemsRefuses : public PlanItems, public testing::WithParamInterface<RefusedCase> {};

TEST_P(PlanItemsRefuses, FilesNoClientCouldInstall) {
    LayoutRules rules = demoRules();
    // Makes plugins/x.7z match both the archive and the plug-in patterns; the other rows have no
    // file under plugins.
    rules.pluginPatterns.push_back("plugins/*");
    EXPECT_FALSE(plan(GetParam().files, rules));
    EXPECT_NE(error.find(GetParam().reasonPart), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Names, PlanItemsRefuses, testing::ValuesIn(kRefused), RowName());

}  // namespace
