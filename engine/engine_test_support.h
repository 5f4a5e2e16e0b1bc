#pragma once

#include <string>

#include "engine/channel_signature.h"
#include "tests/support/temp_dir.h"

// Fixtures of the engine's tests.

// A publisher key pair made once for the engine's tests, and signed copies of
// the fixture plug-ins.
class TestPublisher {
  public:
    static const TestPublisher& instance();

    std::string publicKey() const { return keys_.file("publisher.pem"); }
    std::string privateKey() const { return keys_.file("private.pem"); }
    // The file's bytes with this publisher's signature appended, signed as
    // the program or library `role`.
    std::string signedBytes(const std::string& path, const std::string& role) const;
    // The detached signature of channel metadata `bytes`: the statement's
    // facts with the digest of the bytes filled in.
    std::string metadataSignature(const std::string& bytes, ChannelStatement statement) const;

  private:
    TestPublisher();

    TempDir keys_;
};

// A 7-Zip archive at archivePath holding the files of sourceFolder, made by
// the extractor beside the test program.
void makeArchive(const std::string& sourceFolder, const std::string& archivePath);

// Archives a hostile server might send, made by the same extractor: entries
// named to leave the folder ("../evil.txt", "..\\evil.txt", "C:\\evil.txt",
// an absolute path), and links as a POSIX system and as Windows store them.
enum class HostileEntry {
    kParentFolder,
    kParentFolderBackslash,
    kDriveLetter,
    kAbsolutePath,
    kLink,
    kWindowsLink
};
// An archive whose one entry is of that kind; a link points at linkTarget.
std::string hostileArchive(HostileEntry kind, const std::string& linkTarget);
// An archive whose one entry, a file, has that name.
std::string archiveWithEntry(const std::string& entryName);
