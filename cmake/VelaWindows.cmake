# Settings of a Windows build (see cmake/toolchains), included by the top
# CMakeLists.txt before the modules.

# Windows 7 is the oldest system the programs start on; the Windows headers
# then offer the calls of that version and no later one.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX
                        # The libraries are linked statically, not imported from DLLs.
                        LZMA_API_STATIC)

# Static libcrypto needs the system libraries it calls.
set(OPENSSL_USE_STATIC_LIBS ON)
find_package(OpenSSL REQUIRED)
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 bcrypt)

# Benchmarks measure the Linux build against Linux tools.
set(VELA_BENCH OFF CACHE BOOL "" FORCE)
