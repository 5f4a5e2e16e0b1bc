/*
 * Runs the chunk sources on real files in a temporary folder: places taken from an index entry,
 * places found by cutting, and chunks kept in the cache. The tests compare the bytes that come
 * back, since a known place alone does not prove that the chunk can still be read.
 */
#include "engine/chunk_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/content_chunker.h"
#include "tests/support/temp_dir.h"

namespace {

// The stored size equals the size, as nothing is unpacked here.
ChunkRef refOf(const std::string& bytes) {
    return {sha256Of(bytes.data(), bytes.size()), static_cast<uint32_t>(bytes.size()),
            static_cast<uint32_t>(bytes.size())};
}

std::string bytesOf(const std::vector<char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class ChunkSourcesTest : public testing::Test {
  protected:
    TempDir dir;
    // The slash is needed because the cache path is the folder and the digest simply joined. The
    // folder comes from dir, which must therefore be declared first.
    ChunkSources sources{dir.file("cache") + "/"};
    std::vector<char> bytes;
    ChunkSources::OpenFiles files;
};

TEST_F(ChunkSourcesTest, FindsChunksOfAnIndexedFileByTheirOffsets) {
    const std::string path = dir.write("installed.pak", "firstsecondthird");
    sources.addIndexedFile(path, {"installed", {refOf("first"), refOf("second"), refOf("third")}});
    ASSERT_TRUE(sources.has(refOf("second")));
    // Read at offset 5, the length of "first".
    ASSERT_TRUE(sources.read(refOf("second"), bytes, files));
    EXPECT_EQ(bytesOf(bytes), "second");
    EXPECT_FALSE(sources.has(refOf("fourth")));
}

// A place is a hint: a file changed since it was indexed gives nothing.
TEST_F(ChunkSourcesTest, RefusesAPlaceThatNoLongerHoldsTheChunk) {
    const std::string path = dir.write("installed.pak", "firstsecond");
    sources.addIndexedFile(path, {"installed", {refOf("first"), refOf("second")}});
    // The length stays the same, so the digest is what gives the change away.
    dir.write("installed.pak", "firstSECOND");
    // The place is still noted, and nothing looks into the file until the read. The untouched
    // first chunk of the same file remains readable.
    EXPECT_TRUE(sources.has(refOf("second")));
    EXPECT_FALSE(sources.read(refOf("second"), bytes, files));
    EXPECT_TRUE(sources.read(refOf("first"), bytes, files));
}

TEST_F(ChunkSourcesTest, KeptChunksAreFoundByTheNextRun) {
    const std::string chunk = "a fetched chunk";
    ASSERT_TRUE(sources.keep(refOf(chunk), std::vector<char>(chunk.begin(), chunk.end())));
    // A new object knows no places, so the chunk can come from the cache folder alone.
    ChunkSources next(dir.file("cache") + "/");
    EXPECT_TRUE(next.has(refOf(chunk)));
    ASSERT_TRUE(next.read(refOf(chunk), bytes, files));
    EXPECT_EQ(bytesOf(bytes), chunk);
}

TEST_F(ChunkSourcesTest, CutsAFileByTheSameRuleAsThePublisher) {
    std::string contents;
    for (int i = 0; contents.size() < 300000; ++i) {
        // Varied numbers, so that the cutting rule has changing content to work on; the total is
        // large enough for the two chunks asked for below.
        contents += std::to_string(i * 7919 % 100003) + ";";
    }
    const std::string path = dir.write("local.pak", contents);
    sources.addCutFile(path);
    // The first chunk as the publisher's reader cuts it.
    size_t read = 0;
    // Hands out the contents from memory in the blocks asked for, and 0 once they are used up.
    ChunkReader reader([&](uint8_t* into, size_t most) {
        const size_t count = std::min(most, contents.size() - read);
        std::copy(contents.begin() + read, contents.begin() + read + count, into);
        read += count;
        return count;
    });
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(reader.next(data, size));
    // Moves on to the second chunk. Its offset is not 0, so the read below succeeds only if both
    // the cut and the noted offset are right.
    ASSERT_TRUE(reader.next(data, size));
    const std::string second(reinterpret_cast<const char*>(data), size);
    ASSERT_TRUE(sources.read(refOf(second), bytes, files));
    EXPECT_EQ(bytesOf(bytes), second);
}

}  // namespace
