#include "base/vfile.h"

#include "base/log.h"
#include "platform/files.h"

VFile::~VFile() {
    close();
}

void VFile::close() {
    if (handle) {
        std::fclose(handle);
        handle = nullptr;
    }
}

bool VFile::open(const std::string& path, uint32_t mode) {
    close();
    path_ = path;
    const bool createWhenMissing = (mode & kCreateMissing) != 0;
    if (mode & kNameOnly) {
        return true;
    }
    if (mode & kRead) {
        return openWith("rb", createWhenMissing);
    }
    if (mode & kCreate) {
        return openWith("wb+", false);
    }
    if (mode & kReadWrite) {
        return openWith("r+b", createWhenMissing);
    }
    if (mode & kAppend) {
        return openWith("ab+", false);
    }
    log(MAIN, ERR, "File open mode error");
    return false;
}

bool VFile::openWith(const char* stdioMode, bool createWhenMissing) {
    const std::string native = platform::nativePath(path_);
    handle = std::fopen(native.c_str(), stdioMode);
    if (!handle && createWhenMissing) {
        if (FILE* created = std::fopen(native.c_str(), "wb+")) {
            std::fclose(created);
            handle = std::fopen(native.c_str(), stdioMode);
        }
    }
    return handle != nullptr;
}

size_t VFile::readBlock(void* buffer, size_t count) {
    if (!handle) {
        return 0;
    }
    size_t total = 0;
    while (total < count) {
        size_t got = std::fread(static_cast<char*>(buffer) + total, 1, count - total, handle);
        if (got == 0) {
            break;
        }
        total += got;
    }
    return total;
}

RefPtr<MemStream> VFile::readAll() {
    if (!handle) {
        return {};
    }
    long position = std::ftell(handle);
    if (std::fseek(handle, 0, SEEK_END) != 0) {
        return {};
    }
    long length = std::ftell(handle);
    std::fseek(handle, position, SEEK_SET);
    // MemStream sizes are 32-bit; larger files are not read whole.
    if (length <= 0 || static_cast<unsigned long>(length) > 0xFFFFFFFFul) {
        return {};
    }
    RefPtr<MemStream> contents = MemStream::create(static_cast<uint32_t>(length));
    if (!contents) {
        return {};
    }
    std::fseek(handle, 0, SEEK_SET);
    if (readBlock(contents->data(), contents->size()) != contents->size()) {
        return {};
    }
    return contents;
}
