/*
 * Reads files through stdio and replaces them in one step. VFile owns one handle and turns mode
 * bits into a stdio mode. ReplacingFile goes through open, write and commit: the bytes gather in a
 * temporary beside the target until a rename puts them in place, and discard is the shared way out
 * for every failure. moveFileReplacing tries a plain rename and joins both classes in a copy only
 * when the file systems differ.
 */
#include "base/vfile.h"

#include <cerrno>
#include <random>
#include <vector>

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
    // The first matching bit wins, so kRead together with kCreate opens for reading and truncates
    // nothing.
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
    handle = platform::openFile(path_, stdioMode);
    if (!handle && createWhenMissing) {
        if (FILE* created = platform::openFile(path_, "wb+")) {
            std::fclose(created);
            // Opened again in the mode asked for, since the creating handle would also allow
            // writing.
            handle = platform::openFile(path_, stdioMode);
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
    // Put back before the length is judged, so a refused file leaves the caller's position as it
    // was. After a successful read the position is at the end.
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
    // A file that shrank since it was measured comes up short here and gives nothing rather than a
    // part.
    if (readBlock(contents->data(), contents->size()) != contents->size()) {
        return {};
    }
    return contents;
}

namespace {

constexpr int kTemporaryNameAttempts = 16;
constexpr size_t kCopyBlock = 256 * 1024;

// The separator stays on: "a/b.txt" gives "a/", while "b.txt" gives an empty string and so a
// temporary in the current folder.
std::string folderOf(const std::string& path) {
    size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string randomLetters() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    // Both bounds are included. The array holds 36 characters and a terminator, 37 bytes, so the
    // last index is 35.
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string letters(10, 'x');
    for (char& letter : letters) {
        letter = kLetters[pick(generator)];
    }
    return letters;
}

}  // namespace

ReplacingFile::~ReplacingFile() {
    discard();
}

bool ReplacingFile::open(const std::string& target) {
    discard();
    target_ = target;
    const std::string folder = folderOf(target);
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary_ = folder + kTemporaryPrefix + randomLetters();
        handle_ = platform::createNewFile(temporary_);
        // Only a name already taken is worth another try; any other error would just come again.
        if (handle_ || errno != EEXIST) {
            break;
        }
    }
    if (!handle_) {
        // The last name tried may be someone else's file, and a name left here would make
        // discard() remove it.
        temporary_.clear();
    }
    return handle_ != nullptr;
}

bool ReplacingFile::write(const void* data, size_t length) {
    return handle_ && std::fwrite(data, 1, length, handle_) == length;
}

bool ReplacingFile::commit() {
    if (!handle_) {
        return false;
    }
    // The bytes must be on the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    bool flushed = platform::flushToDisk(handle_);
    // Kept because fclose may overwrite errno, and the first failure is the one to report.
    int error = errno;
    bool closed = std::fclose(handle_) == 0;
    // fclose ends the stream even when it fails, so discard() must not close it again.
    handle_ = nullptr;
    if (!flushed || !closed) {
        errno = flushed ? errno : error;
        discard();
        return false;
    }
    if (!platform::renameEntry(temporary_, target_)) {
        error = errno;
        discard();
        errno = error;
        return false;
    }
    // The temporary name is gone after the rename; clearing it leaves the destructor nothing to
    // remove.
    temporary_.clear();
    return true;
}

void ReplacingFile::discard() {
    if (handle_) {
        std::fclose(handle_);
        handle_ = nullptr;
    }
    if (!temporary_.empty()) {
        // Removing the file may set errno, which callers still need for the failure that led here.
        int error = errno;
        platform::removeEntry(temporary_);
        errno = error;
        temporary_.clear();
    }
}

namespace {

bool copyReplacing(const std::string& from, const std::string& to) {
    VFile source;
    ReplacingFile target;
    if (!source.open(from, VFile::kRead) || !target.open(to)) {
        return false;
    }
    std::vector<char> block(kCopyBlock);
    // A zero ends the loop both at the end of the file and on an error. ferror below tells them
    // apart, so a half-read source is never committed.
    while (size_t got = source.readBlock(block.data(), block.size())) {
        if (!target.write(block.data(), got)) {
            return false;
        }
    }
    return std::ferror(source.handle) == 0 && target.commit();
}

}  // namespace

bool moveFileReplacing(const std::string& from, const std::string& to) {
    if (platform::renameEntry(from, to)) {
        return true;
    }
    // errno still belongs to the failed rename. Only EXDEV, two different file systems, is a
    // reason to copy.
    if (errno != EXDEV || !copyReplacing(from, to)) {
        return false;
    }
    // Reached only after the commit, so a failed copy leaves the source where it was.
    platform::removeEntry(from);
    return true;
}
