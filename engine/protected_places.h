#pragma once

#include <string>

// The deployment's own files in a local root, which no delivered item or
// archive entry may replace: the running program, the settings (with the
// publisher key they name), the extractor, the local record with its lock
// and file-state cache, the chunk index the installed files came with, and
// the engine's working files.
// A publisher changes these by shipping a new updater.
class ProtectedPlaces {
  public:
    // The folder below the local root where the engine unpacks archives.
    static constexpr char kWorkFolder[] = ".vela-work";

    // localRoot ends with a separator; publisherKey is the key file's path,
    // protected when it lies inside the root.
    ProtectedPlaces(const std::string& localRoot, const std::string& versionFile,
                    const std::string& publisherKey);

    // Why a path below the root (either separator, any letter case, any
    // spelling Windows resolves to the same file) must not be written by a
    // delivery; null when it may.
    const char* reasonFor(const std::string& relativePath) const;

  private:
    std::string comparableBelowRoot(const std::string& relativePath) const;

    std::string record_;
    std::string recordLock_;
    std::string installedIndex_;
    std::string fileStates_;
    std::string serial_;
    std::string newSerial_;
    std::string workFolderContents_;
    std::string publisherKey_;    // empty when it lies outside the root
    std::string runningProgram_;  // likewise
    std::string localRoot_;
    std::string comparableRoot_;  // with short names expanded
};

// The path in the one spelling places are compared in: '/' separators, no
// empty or "." components, trailing dots and blanks dropped from each
// component as Windows drops them, lower case.
std::string comparablePath(const std::string& path);

// The engine's working folder below the local root (which ends with a
// separator), made when missing; a link standing there is removed first.
// Ends with a separator.
std::string engineWorkFolder(const std::string& localRoot);

// Removes the temporaries that a run killed while it replaced a file left
// beside that file, anywhere below the local root (which ends with a
// separator). Their names are the engine's alone; links are removed, never
// followed.
void removeLeftoverTemporaries(const std::string& localRoot);
