/*
 * Checks that the extractor is in place, then calls extractArchive on files in temporary folders
 * and looks at what was unpacked or logged.
 */
#include "engine/archive_extraction.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// Entries have to start below source/, not with it, for the paths the extraction test reads.
std::string sampleArchive(const TempDir& dir, const std::string& name) {
    dir.write("source/dir with blank/a.txt", "new a");
    dir.write("source/b.txt", "new b");
    std::string archive = dir.file(name);
    makeArchive(dir.file("source"), archive);
    return archive;
}

TEST(ArchiveExtraction, TheExtractorLiesBesideTheProgram) {
    EXPECT_TRUE(std::filesystem::exists(defaultExtractorPath())) << defaultExtractorPath();
}

TEST(ArchiveExtraction, ExtractsWithFullPathsAndOverwritesIntoFoldersWithBlanks) {
    TempDir dir;
    std::string archive = sampleArchive(dir, "my pack.7z");
    std::string output = dir.path() + "/game folder/";
    // An older b.txt is put there first, so reading "new b" afterwards shows that it was
    // overwritten.
    dir.write("game folder/b.txt", "old b");
    ASSERT_TRUE(extractArchive(defaultExtractorPath(), archive, "", output));
    EXPECT_EQ(TempDir::read(output + "dir with blank/a.txt"), "new a");
    EXPECT_EQ(TempDir::read(output + "b.txt"), "new b");
}

TEST(ArchiveExtraction, AnExtractorThatCannotStartFails) {
    TempDir dir;
    LogCapture log;
    // The extractor path points into the fresh temporary folder, where no such program was put.
    EXPECT_FALSE(
        extractArchive(dir.file("7-zip/7z.exe"), sampleArchive(dir, "a.7z"), "", dir.path()));
    EXPECT_EQ(log.count("extract7z error:2"), 1);  // ENOENT
}

TEST(ArchiveExtraction, AFatalExtractorErrorFails) {
    TempDir dir;
    LogCapture log;
    // 7-Zip starts but exits with 2, just above the last status that counts as success.
    std::string notAnArchive = dir.write("broken.7z", "these bytes are no archive");
    EXPECT_FALSE(extractArchive(defaultExtractorPath(), notAnArchive, "", dir.path() + "/out"));
    EXPECT_EQ(log.count("extract7z exit status:2"), 1);
}

}  // namespace
