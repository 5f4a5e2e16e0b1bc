/*
 * Makes a folder with a random name, builds paths inside it and deletes the whole tree on
 * destruction. The methods share path_, which stays empty if no folder could be made; the
 * destructor then removes nothing.
 */
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

// A random name that nobody has taken: creating a folder fails when it exists.
TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    std::error_code failure;
    const fs::path base = fs::temp_directory_path(failure);
    // For a folder that already exists, create_directory returns false without setting failure, so
    // the loop tries another name; a real error ends it at once.
    for (int attempt = 0; attempt < 100 && path_.empty() && !failure; ++attempt) {
        const fs::path candidate = base / ("vela-test-" + std::to_string(random() % 1000000000));
        if (fs::create_directory(candidate, failure)) {
            fs::permissions(candidate, fs::perms::owner_all, failure);
            path_ = candidate.string();
        }
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) {
        fs::remove_all(path_, ignored);
    }
}

std::string TempDir::file(const std::string& name) const {
    return path_ + "/" + name;
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    std::string full = file(name);
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
}

std::string TempDir::read(const std::string& fullPath) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(fullPath, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}
