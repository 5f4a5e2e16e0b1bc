#include "tests/support/squid_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/loopback.h"

namespace {

const char kSquid[] = "/usr/sbin/squid";

// Run as root, squid works as an unprivileged user, who must be able to
// write its logs into the folder; as anybody else it stays that user.
std::string effectiveUserLines(const std::string& dir) {
    if (::geteuid() != 0) {
        return "";
    }
    ::chmod(dir.c_str(), 0777);
    return "cache_effective_user proxy\n";
}

std::string configuration(const std::string& dir, uint16_t port) {
    std::string text;
    text += "http_port 127.0.0.1:" + std::to_string(port) + "\n";
    text += effectiveUserLines(dir);
    text += "pid_filename " + dir + "/squid.pid\n";
    text += "cache_log " + dir + "/cache.log\n";
    text += "logformat vela %rm %ru %>Hs\n";
    text += "access_log stdio:" + dir + "/access.log vela\n";
    text += "coredump_dir " + dir + "\n";
    // Test servers listen on loopback ports of any number.
    text += "http_access allow all\n";
    text += "cache deny all\n";
    text += "visible_hostname vela-test-proxy\n";
    text += "pinger_enable off\n";
    text += "netdb_filename none\n";
    text += "shutdown_lifetime 0 seconds\n";
    return text;
}

// The connection that found squid ready sent no request, which squid notes
// as a line of its own; the log keeps only requests.
std::string requestLines(const std::string& log) {
    std::string lines;
    size_t start = 0;
    for (size_t end = log.find('\n'); end != std::string::npos; end = log.find('\n', start)) {
        const std::string line = log.substr(start, end + 1 - start);
        if (line.rfind("- ", 0) != 0) {
            lines += line;
        }
        start = end + 1;
    }
    return lines;
}

size_t lineCount(const std::string& text) {
    size_t count = 0;
    for (char c : text) {
        count += c == '\n';
    }
    return count;
}

}  // namespace

bool SquidServer::installed() {
    return ::access(kSquid, X_OK) == 0;
}

SquidServer::SquidServer() {
    // Another process may take the port between our probe and squid's bind;
    // a few fresh ports make that harmless.
    for (int tries = 0; tries < 3 && !ok() && installed(); ++tries) {
        uint16_t port = freeLoopbackPort(Transport::kTcp);
        if (port != 0 && start(port)) {
            port_ = port;
        }
    }
    if (!installed()) {
        startError_ = std::string(kSquid) + " is not installed";
    }
}

SquidServer::~SquidServer() {
    process_.reset();
}

std::string SquidServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string SquidServer::accessLog(size_t requests) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string log = requestLines(TempDir::read(dir_.file("access.log")));
    while (lineCount(log) < requests && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log = requestLines(TempDir::read(dir_.file("access.log")));
    }
    return log;
}

bool SquidServer::start(uint16_t port) {
    const std::string conf = dir_.write("squid.conf", configuration(dir_.path(), port));
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{kSquid, "-N", "-f", conf});
    if (startsAccepting(*process_, port, 20000)) {
        return true;
    }
    process_->terminate();
    startError_ = process_->errors() + TempDir::read(dir_.file("cache.log"));
    process_.reset();
    return false;
}
