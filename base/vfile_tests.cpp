/*
 * Checks the file classes against real files in temporary folders. The VFile tests cover what each
 * mode does to a missing, existing or empty file. The ReplacingFile tests look at the target's
 * content before and after the commit and count the folder's entries, which shows whether a
 * temporary was left behind.
 */
#include "base/vfile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(VFile, ReadOfAMissingFileFailsUnlessAskedToCreate) {
    TempDir dir;
    VFile file;
    EXPECT_FALSE(file.open(dir.file("missing"), VFile::kRead));
    // The same path that just failed now opens, because an empty file is created first.
    EXPECT_TRUE(file.open(dir.file("missing"), VFile::kRead | VFile::kCreateMissing));
    EXPECT_EQ(TempDir::read(dir.file("missing")), "");
    EXPECT_TRUE(file.open(dir.file("rw"), VFile::kReadWrite | VFile::kCreateMissing));
}

TEST(VFile, ModesWithoutAKnownBitLogAndFail) {
    LogCapture capture;
    VFile file;
    EXPECT_FALSE(file.open("x", 0));
    // kCreateMissing only modifies other modes, so alone it counts as no mode.
    EXPECT_FALSE(file.open("x", VFile::kCreateMissing));
    EXPECT_EQ(capture.count("File open mode error"), 2);
    EXPECT_TRUE(file.open("never-touched", VFile::kNameOnly));
    // Success with kNameOnly does not mean an open stream; only the path was stored.
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.path(), "never-touched");
}

TEST(VFile, CreateTruncatesAndAppendAppends) {
    TempDir dir;
    std::string path = dir.write("log", "old");
    VFile file;
    ASSERT_TRUE(file.open(path, VFile::kAppend));
    fwrite("+1", 1, 2, file.handle);
    // Written bytes may still sit in the stdio buffer, so the file is closed before it is read
    // back.
    file.close();
    EXPECT_EQ(TempDir::read(path), "old+1");
    ASSERT_TRUE(file.open(path, VFile::kCreate));
    fwrite("new", 1, 3, file.handle);
    file.close();
    EXPECT_EQ(TempDir::read(path), "new");
}

TEST(VFile, ReadAllGivesTheWholeFileOrNothing) {
    TempDir dir;
    VFile file;
    // The explicit length 3 keeps the zero byte, which would otherwise end the text after "a".
    ASSERT_TRUE(file.open(dir.write("data", std::string("a\0b", 3)), VFile::kRead));
    auto contents = file.readAll();
    ASSERT_TRUE(contents);
    EXPECT_EQ(std::string(contents->data(), contents->size()), std::string("a\0b", 3));
    // The bytes are read straight into the stream's memory, which moves neither position.
    EXPECT_EQ(contents->readPosition(), 0u);
    EXPECT_EQ(contents->writePosition(), 0u);

    ASSERT_TRUE(file.open(dir.write("empty", ""), VFile::kRead));
    EXPECT_FALSE(file.readAll());
}

TEST(VFile, BackslashPathsOpen) {
    TempDir dir;
    dir.write("sub/f.txt", "x");
    VFile file;
    EXPECT_TRUE(file.open(dir.path() + "\\sub\\f.txt", VFile::kRead));
}

// Counts the direct entries of the folder, hidden names included, so a leftover temporary shows.
size_t entriesIn(const TempDir& dir) {
    auto entries = std::filesystem::directory_iterator(dir.path());
    return static_cast<size_t>(std::distance(entries, {}));
}

TEST(ReplacingFile, TheNameHoldsTheOldFileUntilCommit) {
    TempDir dir;
    const std::string path = dir.write("data", "old");
    {
        ReplacingFile file;
        ASSERT_TRUE(file.open(path));
        ASSERT_TRUE(file.write("new", 3));
        // The new bytes are in the temporary only, so a reader of the name still sees the old
        // ones.
        EXPECT_EQ(TempDir::read(path), "old");
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(TempDir::read(path), "new");
    // One entry means the temporary became the target and was not copied beside it.
    EXPECT_EQ(entriesIn(dir), 1u);
}

TEST(ReplacingFile, ATemporaryDroppedWithoutCommitIsRemoved) {
    TempDir dir;
    const std::string path = dir.write("data", "old");
    {
        ReplacingFile file;
        ASSERT_TRUE(file.open(path));
        ASSERT_TRUE(file.write("new", 3));
    }
    // Leaving the block without commit() runs the destructor, which drops the temporary and never
    // touches the target.
    EXPECT_EQ(TempDir::read(path), "old");
    EXPECT_EQ(entriesIn(dir), 1u);
}

TEST(ReplacingFile, ALinkAtTheNameIsReplacedAndItsTargetIsLeftAlone) {
    TempDir dir;
    // The link's target lies in a second folder, so a write that followed the link would show
    // there.
    TempDir outside;
    const std::string target = outside.write("victim", "untouched");
    std::filesystem::create_symlink(target, dir.file("data"));
    ReplacingFile file;
    ASSERT_TRUE(file.open(dir.file("data")));
    ASSERT_TRUE(file.write("new", 3));
    ASSERT_TRUE(file.commit());
    // The rename replaces the link itself, so a regular file now has the name.
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("data")));
    EXPECT_EQ(TempDir::read(dir.file("data")), "new");
    EXPECT_EQ(TempDir::read(target), "untouched");
}

TEST(ReplacingFile, MovingAFileReplacesALinkAtTheName) {
    TempDir dir;
    TempDir outside;
    const std::string target = outside.write("victim", "untouched");
    std::filesystem::create_symlink(target, dir.file("data"));
    ASSERT_TRUE(moveFileReplacing(dir.write("staged", "new"), dir.file("data")));
    EXPECT_EQ(TempDir::read(dir.file("data")), "new");
    EXPECT_EQ(TempDir::read(target), "untouched");
    // The staged file is gone as well: it was moved, and only the new "data" remains.
    EXPECT_EQ(entriesIn(dir), 1u);
}

}  // namespace
