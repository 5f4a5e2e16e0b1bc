/*
 * Checks the numbering rules one item at a time. Each row gives a new item, the previous version's
 * list and the number expected. The checkOf passed in simply returns the earlier item's own check,
 * so no server file is needed.
 */
#include "tools/publish/version_numbers.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/named_rows.h"

namespace {

// The defaults describe a file that is neither archive nor plug-in, so a row names just the fields
// that matter to it.
FileItem item(const std::string& name, int32_t version = 0, const std::string& check = "",
              const std::string& unzip = "", bool init = false) {
    FileItem made;
    made.name = name;
    made.version = version;
    made.check = check;
    made.unzip = unzip;
    made.init = init;
    return made;
}

struct VersionCase : NamedRow {
    FileItem current;  // its check is the new MD5
    std::vector<FileItem> previous;
    int32_t expected;
};

// gtest finds PrintTo by argument-dependent lookup and shows the row's name instead of its raw
// bytes.
void PrintTo(const VersionCase& row, std::ostream* out) {
    *out << row.name;
}

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The new items carry version 0, so an expected 7 must have come from the previous list.
const VersionCase kCases[] = {
    {"NewItem", item("a", 0, "aaaa"), {item("b", 7, "aaaa")}, 1},
    {"Unchanged", item("a", 0, "aaaa"), {item("a", 7, "aaaa")}, 7},
    {"Changed", item("a", 0, "bbbb"), {item("a", 7, "aaaa")}, 8},
    {"EarlierCheckUnknown", item("a", 0, "aaaa"), {item("a", 7, "")}, 8},
    {"BecameArchive", item("a", 0, "aaaa", "1"), {item("a", 7, "aaaa", "0")}, 8},
    {"BecamePlugin", item("a", 0, "aaaa", "", true), {item("a", 7, "aaaa")}, 8},
    {"PackedToStoredStays", item("a", 0, "aaaa", "0"), {item("a", 7, "aaaa", "")}, 7},
    {"AtTheLimitStays", item("a", 0, "bbbb"), {item("a", kMax, "aaaa")}, kMax},
};

class AssignVersions : public testing::TestWithParam<VersionCase> {};

TEST_P(AssignVersions, FollowsTheEarlierVersion) {
    std::vector<FileItem> items = {GetParam().current};
    assignVersions(items, {GetParam().current.check}, GetParam().previous,
                   [](const FileItem& old) { return old.check; });
    EXPECT_EQ(items[0].version, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AssignVersions, testing::ValuesIn(kCases), RowName());

}  // namespace
