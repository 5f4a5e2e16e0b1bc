/*
 * Hands out paths inside one randomly named temporary folder that the whole program shares.
 */
#include "bench/support/scratch_folder.h"

#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

class ScratchFolder {
  public:
    ScratchFolder() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("vela-bench-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

}  // namespace

std::string scratchPath(const std::string& name) {
    // Built once even when threads make the first call together.
    static ScratchFolder folder;
    return (folder.path() / name).string();
}
