/*
 * Downloads one URL into memory and then writes it to a file. Arguments are parsed and
 * range-checked first, next come logging, certificate and proxy setup, and only then the request,
 * whose progress may be drawn on stderr. The body goes to disk after the whole transfer has
 * succeeded, so a failed fetch leaves the output path alone. Usage mistakes and failed runs return
 * through different helpers.
 */
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "base/deployment_settings.h"
#include "base/log.h"
#include "base/vfile.h"
#include "net/log_service.h"
#include "net/proxy_choice.h"
#include "net/tls_client.h"
#include "net/vhttp.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "tools/vela/args.h"
#include "tools/vela/commands.h"

// Fetches one URL with the system's own HTTP client, the way the engine
// fetches items, so operators can check a content server with it.

namespace {

const char kName[] = "fetch";

// Kept as long long so that range checks happen before any narrowing cast.
struct FetchOptions {
    long long timeoutMs;
    long long attempts;
    long long rangeStart;
    long long rangeLength;
    long long limitKib;
};

// One row per number option; the member pointer lets readNumbers fill the matching field without a
// branch for each name.
struct NumberOption {
    const char* name;
    long long fallback;
    long long min;
    long long max;
    long long FetchOptions::*field;
};

constexpr long long kInt32Min = std::numeric_limits<int32_t>::min();
constexpr long long kInt32Max = std::numeric_limits<int32_t>::max();
constexpr long long kUint32Max = std::numeric_limits<uint32_t>::max();

// Each range fits the type that runFetch casts to. limit is in KiB, so its maximum is divided by
// 1024: 4194303 * 1024 = 4294966272 still fits 32 unsigned bits.
const NumberOption kNumberOptions[] = {
    {"timeout", 10000, kInt32Min, kInt32Max, &FetchOptions::timeoutMs},
    {"attempts", 5, 1, kUint32Max, &FetchOptions::attempts},
    {"range-start", 0, 0, kUint32Max, &FetchOptions::rangeStart},
    {"range-length", -1, kInt32Min, kInt32Max, &FetchOptions::rangeLength},
    {"limit", 0, 0, kUint32Max / 1024, &FetchOptions::limitKib},
};

bool readNumbers(Args& args, FetchOptions& options, std::string& error) {
    for (const NumberOption& option : kNumberOptions) {
        long long& value = options.*option.field;
        if (!args.integer(option.name, option.fallback, value)) {
            error = args.error();
            return false;
        }
        // Fallbacks pass through the same check; both ends are allowed.
        if (value < option.min || value > option.max) {
            error = "option --" + std::string(option.name) + " must lie between " +
                    std::to_string(option.min) + " and " + std::to_string(option.max);
            return false;
        }
    }
    return true;
}

// Redraws one line on the terminal as the body comes in.
class ProgressLine : public IHttpCallback {
  public:
    explicit ProgressLine(const VHttp& http) : http_(http) {}

    void onProgress(int32_t percentage) override {
        // The carriage return goes back to the start of the line, so each call overwrites the
        // last.
        std::fprintf(stderr, "\r%3d%%  %.1f of %.1f MiB", percentage,
                     mebibytes(http_.bytesReceived()), mebibytes(http_.expectedLength()));
        drawn_ = true;
    }
    void finish() {
        if (drawn_) {
            std::fputc('\n', stderr);
        }
    }

  private:
    // The floating divisor keeps the fraction: 1572864 bytes give 1.5.
    static double mebibytes(uint64_t bytes) { return bytes / (1024.0 * 1024.0); }

    const VHttp& http_;
    bool drawn_ = false;
};

// Through a temporary name, so a failed write never leaves a partial file
// under the real one.
bool writeWhole(const std::string& path, const MemStream& body, std::string& error) {
    const std::string partPath = path + ".part";
    VFile file;
    if (!file.open(partPath, VFile::kCreate)) {
        error = "cannot create " + partPath;
        return false;
    }
    // fwrite may only fill the buffer; fflush brings out a full disk before the rename. An empty
    // body writes 0 of 0 bytes and succeeds.
    bool written = std::fwrite(body.data(), 1, body.size(), file.handle) == body.size() &&
                   std::fflush(file.handle) == 0;
    // Closed before the rename, since Windows may refuse to rename an open file.
    file.close();
    // A short write skips the rename, and either failure removes the partial file.
    const bool renamed = written && platform::renameEntry(partPath, path);
    if (!renamed) {
        platform::removeEntry(partPath);
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// The updater's routing, without its file: the log server sees what the
// engine would log.
void startToolLogging() {
    startLogging(std::nullopt);
    setLevelSinks(DEBUG, "LOGSERVER");
    setLevelSinks(ERR, "LOGSERVER,FILE");
    setLevelSinks(FATAL, "LOGSERVER,FILE");
}

}  // namespace

int runFetch(const std::vector<std::string>& arguments) {
    Args args;
    FetchOptions options{};
    std::string error;
    if (!args.parse(arguments, {{"output", true, false, 'o'},
                                {"timeout", true},
                                {"attempts", true},
                                {"range-start", true},
                                {"range-length", true},
                                {"limit", true},
                                {"ca-file", true},
                                {"proxy", true},
                                {"quiet", false, false, 'q'}}) ||
        !readNumbers(args, options, error)) {
        // An empty error means that parse itself failed, as readNumbers fills it in on each of its
        // failures.
        return usageError(kName, error.empty() ? args.error() : error);
    }
    if (args.positional().size() != 1 || !args.has("output")) {
        return usageError(kName, "expects URL -o FILE");
    }
    const std::string& url = args.positional().front();
    const DeploymentSettings settings = loadDeploymentSettings();
    const std::string proxy = args.value("proxy", settings.proxy);
    // Checked before anything is set up, so a bad proxy is a usage error rather than a failed
    // fetch.
    if (!proxySettingProblem(proxy).empty()) {
        return usageError(kName, "option --proxy: " + proxySettingProblem(proxy));
    }
    startToolLogging();
    trustCaFile(args.value("ca-file", settings.caFile));
    useProxySetting(proxy);

    VHttp http;
    http.speedLimit = static_cast<uint32_t>(options.limitKib * 1024);
    // Declared after http, to which it keeps a reference.
    ProgressLine progress(http);
    // Redirected output would only collect carriage returns.
    if (platform::standardErrorIsTerminal() && !args.has("quiet")) {
        http.callback = &progress;
    }
    RefPtr<MemStream> body = http.requestUrl(
        url, static_cast<int32_t>(options.timeoutMs), static_cast<uint32_t>(options.attempts),
        static_cast<uint32_t>(options.rangeStart), static_cast<int32_t>(options.rangeLength));
    // Ends the drawn line first, so an error message starts on a line of its own.
    progress.finish();
    if (!body) {
        return fail(kName, "cannot fetch " + url + ": " + http.lastFailureText());
    }
    if (!writeWhole(args.value("output"), *body, error)) {
        return fail(kName, error);
    }
    return 0;
}
