#include "base/encrypt_client.h"

#include <algorithm>

namespace {

// Every record scrambled so far depends on these seeds and recurrences:
// changing any of them makes existing local records unreadable. Both
// recurrences have full period 256, so each table holds every byte once.
constexpr uint8_t kFirstSeed = 0x5A;
constexpr uint8_t kSecondSeed = 0xC3;

// Affine, full period: the multiplier is 1 mod 4 and the increment odd.
uint8_t nextFirst(uint8_t x) {
    return static_cast<uint8_t>(77 * x + 101);
}

// Quadratic, full period: the square's coefficient is even, the increment odd
// and the linear coefficient one more than the square's, mod 4.
uint8_t nextSecond(uint8_t x) {
    return static_cast<uint8_t>(6 * x * x + 139 * x + 29);
}

template <class Next>
void fillTable(uint8_t* table, size_t size, uint8_t seed, Next next) {
    table[0] = seed;
    for (size_t i = 1; i < size; ++i) {
        table[i] = next(table[i - 1]);
    }
}

void xorWords(uint8_t* table, size_t size, uint32_t word) {
    for (size_t i = 0; i < size; ++i) {
        table[i] ^= static_cast<uint8_t>(word >> (8 * (i % 4)));
    }
}

}  // namespace

CEncryptClient::CEncryptClient() {
    fillTable(firstTable_, kTableSize, kFirstSeed, nextFirst);
    fillTable(secondTable_, kTableSize, kSecondSeed, nextSecond);
}

void CEncryptClient::scramble(Direction direction, void* buffer, size_t length, Commit commit) {
    Position& position = direction == kSend ? send_ : receive_;
    Position at = position;
    auto* bytes = static_cast<uint8_t*>(buffer);
    // A run of up to 256 bytes shares one byte of the second table, so each
    // run is a plain XOR with a stretch of the first: a record of megabytes
    // then costs about one operation per block of bytes instead of several
    // per byte.
    for (size_t k = 0; k < length;) {
        const size_t run = std::min(length - k, kTableSize - at.first);
        const uint8_t second = secondTable_[at.second];
        const uint8_t* first = firstTable_ + at.first;
        for (size_t i = 0; i < run; ++i) {
            bytes[k + i] ^= first[i] ^ second;
        }
        k += run;
        at.first = static_cast<uint8_t>(at.first + run);
        if (at.first == 0) {
            ++at.second;
        }
    }
    if (commit == kAdvance) {
        position = at;
    }
}

void CEncryptClient::rekey(uint32_t value) {
    xorWords(firstTable_, kTableSize, value);
    xorWords(secondTable_, kTableSize, value * value);
}

void CEncryptClient::reset() {
    send_ = {};
    receive_ = {};
}
