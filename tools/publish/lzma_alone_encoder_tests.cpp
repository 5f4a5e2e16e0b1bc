/*
 * Packs samples with encodeLzmaAlone and unpacks them with two readers, decompressLzma and the xz
 * program, to show that the layout is one others can read. Further tests look at the header fields
 * directly, repeat an encoding to compare the bytes, and try a preset that does not exist. One
 * test runs a shell command, so it needs xz on the machine.
 */
#include "tools/publish/lzma_alone_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "base/lzma.h"
#include "tests/support/named_rows.h"
#include "tests/support/temp_dir.h"

namespace {

struct Sample : NamedRow {
    std::string bytes;
};

void PrintTo(const Sample& row, std::ostream* out) {
    *out << row.name;
}

std::string noise(size_t size) {
    // The fixed seed yields the same bytes in each run, so a failure can be repeated.
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator());
    }
    return bytes;
}

std::string repeatedText(size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line) {
        text += "line " + std::to_string(line % 97) + " of the demo data\n";
    }
    // The last line may overshoot the requested size, so the excess is cut off.
    text.resize(size);
    return text;
}

const Sample kSamples[] = {
    {"Empty", ""},
    {"OneByte", "x"},
    {"Text", repeatedText(300 * 1024)},
    // Incompressible data grows a little: the output buffer has to grow.
    {"Noise", noise(200 * 1024)},
};

std::vector<uint8_t> encode(const std::string& bytes) {
    std::vector<uint8_t> packed;
    EXPECT_TRUE(encodeLzmaAlone(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                kDefaultLzmaPreset, packed));
    return packed;
}

uint64_t statedSize(const std::vector<uint8_t>& packed) {
    uint64_t size = 0;
    // The size sits in bytes 5 to 12, lowest first, so reading from the top down rebuilds it: 10
    // 27 followed by zeros is 0x2710, or 10000.
    for (int i = 7; i >= 0; --i) {
        size = (size << 8) | packed.at(5 + i);
    }
    return size;
}

class EncodeLzmaAlone : public testing::TestWithParam<Sample> {};

TEST_P(EncodeLzmaAlone, ClientsDecodeWhatWasEncoded) {
    const std::string& bytes = GetParam().bytes;
    std::vector<uint8_t> packed = encode(bytes);
    EXPECT_EQ(statedSize(packed), bytes.size());
    RefPtr<MemStream> input = MemStream::create(static_cast<uint32_t>(packed.size()));
    std::copy(packed.begin(), packed.end(), input->data());
    RefPtr<MemStream> decoded = decompressLzma(*input);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::string(decoded->data(), decoded->size()), bytes);
}

TEST_P(EncodeLzmaAlone, XzDecodesWhatWasEncoded) {
    TempDir dir;
    std::vector<uint8_t> packed = encode(GetParam().bytes);
    dir.write("item.lzma", std::string(packed.begin(), packed.end()));
    std::string command =
        "xz --format=lzma -dc '" + dir.file("item.lzma") + "' > '" + dir.file("item") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(TempDir::read(dir.file("item")), GetParam().bytes);
}

TEST_P(EncodeLzmaAlone, SameInputSameBytes) {
    EXPECT_EQ(encode(GetParam().bytes), encode(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(Samples, EncodeLzmaAlone, testing::ValuesIn(kSamples), RowName());

TEST(EncodeLzmaAlone, DictionaryShrinksToSmallData) {
    std::vector<uint8_t> packed = encode(repeatedText(10000));
    uint32_t dictionary = 0;
    for (int i = 3; i >= 0; --i) {
        dictionary = (dictionary << 8) | packed.at(1 + i);
    }
    // 10000 bytes do not fit in 4096 or 8192, so the dictionary is the next power of two.
    EXPECT_EQ(dictionary, 16384u);
}

TEST(EncodeLzmaAlone, RefusesAnUnknownPreset) {
    std::vector<uint8_t> packed;
    // Presets run from 0 to 9, so 42 is refused before the null data pointer is used.
    EXPECT_FALSE(encodeLzmaAlone(nullptr, 0, 42, packed));
}

}  // namespace
