/*
 * Checks the names of chunks in the store and the unpacking of their stored bytes, plain and as
 * zstd frames. The refusals cover a wrong digest, a wrong unpacked length and bytes that are no
 * frame.
 */
#include "engine/chunk_store.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <string>
#include <vector>

namespace {

const std::string kBytes(5000, 'q');

// The stored size decides the way through unpacking: equal to the length means a plain copy,
// anything else a zstd frame.
ChunkRef refOf(const std::string& bytes, size_t stored) {
    return {sha256Of(bytes.data(), bytes.size()), static_cast<uint32_t>(bytes.size()),
            static_cast<uint32_t>(stored)};
}

std::string zstdFrame(const std::string& bytes) {
    std::string frame(ZSTD_compressBound(bytes.size()), '\0');
    // The buffer starts at zstd's upper bound and is cut to the frame's real length, which the
    // chunk's stored size must match.
    frame.resize(ZSTD_compress(frame.data(), frame.size(), bytes.data(), bytes.size(), 3));
    return frame;
}

TEST(ChunkStore, NamesChunksByTheirDigestInAFolderPerFirstByte) {
    const std::string path = chunkStorePath(sha256Of("abc", 3));
    EXPECT_EQ(path, "chunks/ba/ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ChunkStore, UnpacksStoredAndCompressedChunks) {
    std::vector<char> out;
    ASSERT_TRUE(unpackChunk(kBytes.data(), kBytes.size(), refOf(kBytes, kBytes.size()), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), kBytes);
    const std::string frame = zstdFrame(kBytes);
    ASSERT_TRUE(unpackChunk(frame.data(), frame.size(), refOf(kBytes, frame.size()), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), kBytes);
}

TEST(ChunkStore, RefusesBytesThatAreNotTheChunk) {
    std::vector<char> out;
    std::string damaged = kBytes;
    // The length is unchanged, so the digest has to refuse it.
    damaged[100] = 'x';
    EXPECT_FALSE(unpackChunk(damaged.data(), damaged.size(), refOf(kBytes, kBytes.size()), out));
    // A frame of more bytes than the index gives, and one of fewer.
    const std::string longer = zstdFrame(kBytes + "more");
    // Takes the frame's own length as the stored size, so that the first check passes and the
    // unpacked length is put to the test: 5004 bytes do not fit the buffer of 5000, and the
    // shorter frame gives 4999.
    ChunkRef ref = refOf(kBytes, longer.size());
    EXPECT_FALSE(unpackChunk(longer.data(), longer.size(), ref, out));
    const std::string shorter = zstdFrame(kBytes.substr(1));
    ref = refOf(kBytes, shorter.size());
    EXPECT_FALSE(unpackChunk(shorter.data(), shorter.size(), ref, out));
    EXPECT_FALSE(unpackChunk("junk", 4, refOf(kBytes, 4), out));
}

}  // namespace
