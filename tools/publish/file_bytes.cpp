/*
 * Reads and writes whole files with strict checks on the byte count. replaceFileBytes builds on
 * writeFileBytes and adds the rename.
 */
#include "tools/publish/file_bytes.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/vfile.h"
#include "platform/files.h"

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::optional<uint64_t> size = platform::fileSizeOf(path);
    VFile file;
    if (!size || !file.open(path, VFile::kRead)) {
        return false;
    }
    bytes.resize(*size);
    // A short count shows that the file shrank after its size was taken; a byte still left after
    // it shows that it grew.
    return file.readBlock(bytes.data(), bytes.size()) == bytes.size() &&
           std::fgetc(file.handle) == EOF;
}

bool writeFileBytes(const std::string& path, const void* data, size_t size) {
    VFile file;
    if (!file.open(path, VFile::kCreate)) {
        return false;
    }
    size_t written = std::fwrite(data, 1, size, file.handle);
    // Buffered bytes may reach the disk only at fclose, so a full disk can first show here. The
    // handle is invalid afterwards and is cleared.
    bool closed = std::fclose(file.handle) == 0;
    file.handle = nullptr;
    return written == size && closed;
}

bool replaceFileBytes(const std::string& path, const std::string& text) {
    std::string temporary = path + ".partial";
    std::error_code failure;
    if (!writeFileBytes(temporary, text.data(), text.size())) {
        // Clears away the partial file; whether that works does not change the result.
        std::filesystem::remove(temporary, failure);
        return false;
    }
    std::filesystem::rename(temporary, path, failure);
    return !failure;
}
