#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_item.h"

// The local version record: the list of what has been installed in a local
// folder, in a file named like the manifest. Little-endian layout:
//
//   0  magic 2325 (16 bits)      4  body length (32 bits)
//   2  reserved (16 bits)        8  writing flag (16 bits): 1 while being written
//   10 64 reserved zero bytes    74 body: the items as manifest XML, scrambled
//
// A record that cannot be read whole, or was left half-written, counts as
// absent: every item is then checked again.
constexpr uint16_t kRecordMagic = 2325;
constexpr uint32_t kRecordHeaderLength = 74;
// No real version comes near this; it keeps a damaged length from asking for
// gigabytes.
constexpr uint32_t kMaxRecordBodyLength = 64 * 1024 * 1024;

struct RecordHeader {
    uint16_t magic = 0;
    uint16_t reserved = 0;
    uint32_t bodyLength = 0;
    uint16_t writing = 0;
};

enum class RecordState {
    kValid,
    kMissing,
    kShortHeader,
    kWrongMagic,
    kBeingWritten,
    kBodyTooLong,
    kShortBody,
    kNotWellFormed,
};

// A sentence for operators, e.g. "the body is shorter than its header says".
const char* describeRecordState(RecordState state);

struct RecordContents {
    RecordState state = RecordState::kMissing;
    RecordHeader header;          // as far as it was read
    std::string body;             // unscrambled, when it was read whole
    std::vector<FileItem> items;  // only when state is kValid
};

// Everything that reading the record finds, for tools that show a record.
RecordContents inspectLocalRecord(const std::string& path);
// The same for the bytes of a record file.
RecordContents decodeLocalRecord(std::string_view bytes);

// The record's items; none for an absent or damaged record.
std::vector<FileItem> readLocalRecord(const std::string& path);

enum class RecordWrite {
    kWritten,
    kCannotOpen,
    // A write or the final flush failed, or the body would exceed
    // kMaxRecordBodyLength. The old record, if any, is left as it was.
    kNotWritten,
};

// Header with the writing flag set, then the body, then the header again with
// the flag cleared, so an interrupted write is recognised on reading. All of
// it goes to a temporary file that then replaces the record in one step, so
// a reader finds the old record or the new one.
RecordWrite writeLocalRecord(const std::string& path, const std::vector<FileItem>& items);
