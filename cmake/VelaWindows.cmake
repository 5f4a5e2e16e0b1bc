# Settings of a Windows build (see cmake/toolchains), included by the top
# CMakeLists.txt before the modules.

# Windows 7 is the oldest system the programs start on; the Windows headers
# then offer the calls of that version and no later one.
# The C runtime's printf family follows the C standard (%zu, %lld).
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX
                        __USE_MINGW_ANSI_STDIO=1
                        # The libraries are linked statically, not imported from DLLs.
                        LZMA_API_STATIC)

# GCC reads the printf format attribute of our logging and text calls as the
# Microsoft runtime's dialect, which lacks %zu, while those calls use the
# standard one (above). The Linux build checks the same formats.
add_compile_options(-Wno-format)

# -O2 as on Linux: at -O3 GCC 12 reports std::string copies in inlined code
# as overlapping (its bug 105329), which -Werror would turn into failures.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")

# Static libcrypto needs the system libraries it calls.
set(OPENSSL_USE_STATIC_LIBS ON)
find_package(OpenSSL REQUIRED)
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 bcrypt)

# Benchmarks measure the Linux build against Linux tools.
set(VELA_BENCH OFF CACHE BOOL "" FORCE)

# Header-only libraries (RapidXML) sit with the built ones; like /usr/include
# on Linux, they are system headers, whose warnings are not ours.
include_directories(SYSTEM ${VELA_WINDOWS_DEPS}/include)
