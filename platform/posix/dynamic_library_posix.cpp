#include <dlfcn.h>

#include "platform/dynamic_library.h"
#include "platform/files.h"

namespace platform {

bool DynamicLibrary::load(const std::string& path) {
    unload();
    std::string native = nativePath(path);
    // A bare name would be searched for along the library path; a delivered
    // plug-in is always the file at this path.
    if (native.find('/') == std::string::npos) {
        native = "./" + native;
    }
    handle_ = ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle_ != nullptr;
}

bool DynamicLibrary::loadSystem(const std::string& name) {
    unload();
    handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle_ != nullptr;
}

void DynamicLibrary::unload() {
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

void* DynamicLibrary::symbol(const char* name) const {
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

}  // namespace platform
