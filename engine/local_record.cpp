/*
 * Turns a list of items into a local record file and back. Writing prints the items as XML,
 * scrambles the text and puts it behind a header in a ReplacingFile, which takes the record's
 * place on commit(). Reading fetches the header, then as much body as it announces, and passes
 * both to decodeInto(), whose checks run from the header inwards and stop at the first that fails.
 * readLocalRecord() reduces the outcome to the items, so its callers cannot tell a damaged record
 * from an empty one.
 */
#include "engine/local_record.h"

#include <cstring>
#include <string_view>

#include "base/encrypt_client.h"
#include "base/vfile.h"
#include "engine/manifest.h"
#include "engine/manifest_writer.h"

namespace {

using HeaderBytes = uint8_t[kRecordHeaderLength];

uint32_t readLittleEndian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    // Goes from the highest byte down: the magic 2325 is stored as 0x15, 0x09 and gathers as 0x09,
    // then 0x0915. The result holds at most four bytes.
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

void writeLittleEndian(uint8_t* bytes, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

RecordHeader decodeHeader(const uint8_t* bytes) {
    // Fields are picked by offset, not by laying RecordHeader over the bytes, as the struct has
    // neither the file's 74 bytes nor a byte order of its own. At least 10 bytes must be readable.
    RecordHeader header;
    header.magic = static_cast<uint16_t>(readLittleEndian(bytes, 2));
    header.reserved = static_cast<uint16_t>(readLittleEndian(bytes + 2, 2));
    header.bodyLength = readLittleEndian(bytes + 4, 4);
    header.writing = static_cast<uint16_t>(readLittleEndian(bytes + 8, 2));
    return header;
}

void encodeHeader(uint32_t bodyLength, bool writing, HeaderBytes bytes) {
    // The array parameter is really a pointer, so sizeof would not give 74 here. Clearing first
    // also zeroes the reserved bytes.
    std::memset(bytes, 0, kRecordHeaderLength);
    writeLittleEndian(bytes, kRecordMagic, 2);
    writeLittleEndian(bytes + 4, bodyLength, 4);
    writeLittleEndian(bytes + 8, writing ? 1 : 0, 2);
}

// Both directions of the scrambler are the same function from its initial
// state, and each use starts there.
void scramble(std::string& bytes, CEncryptClient::Direction direction) {
    CEncryptClient cipher;
    cipher.scramble(direction, bytes.data(), bytes.size(), CEncryptClient::kRewind);
}

RecordState decodeInto(std::string_view bytes, RecordContents& contents) {
    if (bytes.size() < kRecordHeaderLength) {
        return RecordState::kShortHeader;
    }
    contents.header = decodeHeader(reinterpret_cast<const uint8_t*>(bytes.data()));
    if (contents.header.magic != kRecordMagic) {
        return RecordState::kWrongMagic;
    }
    if (contents.header.writing != 0) {
        return RecordState::kBeingWritten;
    }
    // Must come before the test for a short body: inspectLocalRecord() leaves such a body unread,
    // and it would otherwise be reported as kShortBody.
    if (contents.header.bodyLength > kMaxRecordBodyLength) {
        return RecordState::kBodyTooLong;
    }
    // The subtraction cannot wrap, since a whole header is known to be there.
    if (bytes.size() - kRecordHeaderLength < contents.header.bodyLength) {
        return RecordState::kShortBody;
    }
    contents.body.assign(bytes.substr(kRecordHeaderLength, contents.header.bodyLength));
    scramble(contents.body, CEncryptClient::kReceive);
    if (!parseManifest(contents.body.data(), contents.body.size(), VariantSupport::kOff,
                       contents.items)) {
        return RecordState::kNotWellFormed;
    }
    return RecordState::kValid;
}

bool writeRecordFile(ReplacingFile& file, const std::string& body) {
    HeaderBytes header;
    // The length fits 32 bits because writeLocalRecord() turns away bodies above
    // kMaxRecordBodyLength.
    const uint32_t length = static_cast<uint32_t>(body.size());
    encodeHeader(length, true, header);
    if (!file.write(header, sizeof header) || !file.write(body.data(), body.size()) ||
        std::fseek(file.handle(), 0, SEEK_SET) != 0) {
        return false;
    }
    encodeHeader(length, false, header);
    return file.write(header, sizeof header);
}

}  // namespace

const char* describeRecordState(RecordState state) {
    switch (state) {
        case RecordState::kValid:
            return "valid";
        case RecordState::kMissing:
            return "the file cannot be opened";
        case RecordState::kShortHeader:
            return "the file is shorter than the 74-byte header";
        case RecordState::kWrongMagic:
            return "the header does not start with the record's magic number";
        case RecordState::kBeingWritten:
            return "the writing flag is set: a write was interrupted";
        case RecordState::kBodyTooLong:
            return "the body length exceeds 64 MiB";
        case RecordState::kShortBody:
            return "the body is shorter than the header says";
        case RecordState::kNotWellFormed:
            return "the body is not well-formed XML";
    }
    return "unknown";
}

RecordContents decodeLocalRecord(std::string_view bytes) {
    RecordContents contents;
    contents.state = decodeInto(bytes, contents);
    if (contents.state != RecordState::kValid) {
        // Drops whatever a failed parse had put there, so a partial list cannot pass for the
        // record's.
        contents.items.clear();
    }
    return contents;
}

// Bytes past the body the header announces are never looked at, and a body
// longer than any real record is not read at all.
RecordContents inspectLocalRecord(const std::string& path) {
    VFile file;
    if (!file.open(path, VFile::kRead)) {
        return {};
    }
    std::string bytes(kRecordHeaderLength, '\0');
    bytes.resize(file.readBlock(bytes.data(), bytes.size()));
    if (bytes.size() == kRecordHeaderLength) {
        const uint32_t length =
            decodeHeader(reinterpret_cast<const uint8_t*>(bytes.data())).bodyLength;
        if (length <= kMaxRecordBodyLength) {
            bytes.resize(kRecordHeaderLength + length);
            // With 1000 bytes announced and 600 present, the string shrinks to 674 bytes and
            // decodeInto() answers kShortBody.
            bytes.resize(kRecordHeaderLength +
                         file.readBlock(bytes.data() + kRecordHeaderLength, length));
        }
    }
    return decodeLocalRecord(bytes);
}

std::vector<FileItem> readLocalRecord(const std::string& path) {
    return inspectLocalRecord(path).items;
}

RecordWrite writeLocalRecord(const std::string& path, const std::vector<FileItem>& items) {
    std::string body = printManifest(items, ManifestStyle::kLocalRecord);
    // Turned away before the file is opened, so an oversized list does not touch the existing
    // record.
    if (body.size() > kMaxRecordBodyLength) {
        return RecordWrite::kNotWritten;
    }
    scramble(body, CEncryptClient::kSend);
    ReplacingFile file;
    if (!file.open(path)) {
        return RecordWrite::kCannotOpen;
    }
    // commit() is reached only when both headers and the body were written, so a failed write does
    // not replace the record.
    return writeRecordFile(file, body) && file.commit() ? RecordWrite::kWritten
                                                        : RecordWrite::kNotWritten;
}
