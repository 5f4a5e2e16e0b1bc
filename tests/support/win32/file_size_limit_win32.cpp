#include "tests/support/file_size_limit.h"

// Windows has no per-process limit on file sizes, so nothing here makes the
// disk look full; the Windows test list leaves out the tests that need it.
FileSizeLimit::FileSizeLimit(uint64_t) : previousSoft_(0), previousHandler_(nullptr) {}

FileSizeLimit::~FileSizeLimit() = default;
