/*
 * Holds one program file against a table of item lists, most of which change one thing about a
 * good listing.
 */
#include "updater/manifest_pin.h"

#include <gtest/gtest.h>

#include <cctype>

#include "base/md5.h"
#include "tests/support/temp_dir.h"

namespace {

FileItem item(const std::string& file, const std::string& path, const std::string& check) {
    FileItem one;
    one.name = file;
    one.file = file;
    one.path = path;
    one.check = check;
    return one;
}

TEST(ManifestPin, AProgramMustBeTheFileTheManifestListsInItsPlace) {
    TempDir dir;
    // The file's name is in lower case and the items say VelaClient.exe, so the matching rows also
    // show that letter case does not count.
    const std::string program = dir.write("velaclient.exe", "signed client");
    const std::string md5 = md5OfFile(program);
    std::string upper = md5;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    struct Case {
        const char* name;
        std::vector<FileItem> items;
        bool matches;
    };
    // "bin/VelaClient.exe" stands in the item's file, of which only the last part is compared, so
    // it matches; "old" stands in the item's path, which rules the item out whatever its MD5.
    const Case cases[] = {
        {"listed with its MD5", {item("VelaClient.exe", "", md5)}, true},
        {"listed below a folder", {item("bin/VelaClient.exe", "", md5)}, true},
        {"MD5 in capitals", {item("VelaClient.exe", "", upper)}, true},
        {"another MD5", {item("VelaClient.exe", "", std::string(32, '0'))}, false},
        {"listed without an MD5", {item("VelaClient.exe", "", "")}, false},
        {"only in another folder", {item("VelaClient.exe", "old", md5)}, false},
        {"not listed", {item("readme.txt", "", md5)}, false},
        {"no manifest", {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesManifestItem(program, c.items), c.matches) << c.name;
    }
}

}  // namespace
