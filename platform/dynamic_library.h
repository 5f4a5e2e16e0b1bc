#pragma once

#include <string>

// A shared library loaded for as long as the object lives.
namespace platform {

class DynamicLibrary {
  public:
    DynamicLibrary() = default;
    ~DynamicLibrary() { unload(); }
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Unloads a library loaded before. All of the library's references are
    // resolved now, so a library that cannot work fails here.
    bool load(const std::string& path);
    // A library of the system, by the name the system's loader knows it by
    // (such as "libcurl.so.4"), found where that loader finds the libraries
    // a program links.
    bool loadSystem(const std::string& name);
    void unload();
    bool isLoaded() const { return handle_ != nullptr; }
    // The exported symbol's address, or null.
    void* symbol(const char* name) const;

  private:
    void* handle_ = nullptr;
};

}  // namespace platform
