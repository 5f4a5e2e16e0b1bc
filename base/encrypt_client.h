#pragma once

#include <cstddef>
#include <cstdint>

// The byte scrambler of the local version record. Each byte is XORed with a
// key stream drawn from two fixed 256-byte tables, so the same call turns a
// buffer back. It only keeps the record from being read or edited as plain
// text; it protects nothing against a determined reader.
//
// Byte k of a key stream, counted from position 0, comes from first table
// [k mod 256] and second table [(k / 256) mod 256]: the stream repeats every
// 65536 bytes.
class CEncryptClient {
  public:
    // Send and receive keep separate positions in the key stream.
    enum Direction { kSend, kReceive };
    // kRewind puts the position back after the call, so every call starts at
    // the same place; kAdvance lets consecutive calls continue one stream.
    enum Commit { kRewind, kAdvance };

    CEncryptClient();

    void scramble(Direction direction, void* buffer, size_t length, Commit commit);
    // XORs every 32-bit word of the first table with value and every word of
    // the second with value * value; words are little-endian.
    void rekey(uint32_t value);
    // Both directions back to position 0.
    void reset();

  private:
    struct Position {
        uint8_t first = 0;
        uint8_t second = 0;
    };

    static constexpr size_t kTableSize = 256;

    uint8_t firstTable_[kTableSize];
    uint8_t secondTable_[kTableSize];
    Position send_;
    Position receive_;
};
