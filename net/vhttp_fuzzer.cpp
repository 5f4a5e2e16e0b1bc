// Plays each input to VHttp as a server's whole reply, on every connection
// the client makes: retries and redirects replay it, so resumption and
// redirect handling see the same bytes again. Every connection goes to the
// local fake server whatever host a redirect names.
//
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVELA_FUZZ=ON
//   ninja -C build-fuzz vhttp_fuzzer
//   build-fuzz/fuzz/vhttp_fuzzer -max_len=4096 <scratch folder> net/fuzz_corpus/vhttp_fuzzer

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/vhttp.h"
#include "tests/support/scripted_server.h"

namespace {

constexpr int32_t kTimeoutMs = 50;
constexpr uint32_t kAttempts = 2;
// Bodies are allocated whole up front; this keeps the fuzzer's memory small.
constexpr uint32_t kMaxBodyBytes = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptedServer server(
        {ServerScript::reply(std::string(reinterpret_cast<const char*>(data), size))});
    VHttp http;
    http.serverOverride = server.hostPort();
    http.setBodyLimit(kMaxBodyBytes);
    http.setRetrySleepForTesting([](uint32_t) {});
    http.request("fuzz", "/f", kTimeoutMs, kAttempts, 0, -1);
    return 0;
}
