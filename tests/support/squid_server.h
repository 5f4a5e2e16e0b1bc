#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

// Debian's squid as a forward proxy on 127.0.0.1 and a free port, caching
// nothing, with its configuration, logs and pid file in a folder of its own.
// It lets every client through to every port, CONNECT included. Ready once
// constructed (check ok()); stopped by the destructor.
class SquidServer {
  public:
    SquidServer();
    ~SquidServer();
    SquidServer(const SquidServer&) = delete;
    SquidServer& operator=(const SquidServer&) = delete;

    // Whether squid is installed at all.
    static bool installed();

    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    // "http://127.0.0.1:PORT"
    std::string url() const;
    // One line per request so far: its method, URL (for CONNECT "host:port")
    // and status as squid noted them. Squid writes a request's line once it
    // has ended; waits up to 5 s for at least `requests` lines.
    std::string accessLog(size_t requests = 0) const;
    // What squid printed when it failed to start, for a test's failure message.
    const std::string& startError() const { return startError_; }

  private:
    bool start(uint16_t port);

    TempDir dir_;
    std::unique_ptr<ChildProcess> process_;
    uint16_t port_ = 0;
    std::string startError_;
};
