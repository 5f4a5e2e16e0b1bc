#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

struct NginxOptions {
    // PEM files of the server's certificate (its chain) and key: when set the
    // server speaks HTTPS only, and its access log names the connection of
    // each request, its protocol, and whether its session was resumed
    // ("reused=r") or not ("reused=.").
    std::string certificateFile;
    std::string keyFile;
    // Lines added to the server block, such as locations that redirect.
    std::string serverLines;
    std::string tlsProtocols = "TLSv1.2 TLSv1.3";
};

// Debian's nginx serving a folder on 127.0.0.1 and a free port, with its
// configuration, logs and temporary files in a folder of its own. Ready to
// accept connections once constructed (check ok()); stopped by the destructor.
class NginxServer {
  public:
    explicit NginxServer(const std::string& rootFolder, NginxOptions options = {});
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    // "127.0.0.1:PORT"
    std::string hostPort() const;
    // "http://" or "https://", hostPort() and path.
    std::string url(const std::string& path) const;
    // nginx's access log so far: one line per request, with its status code.
    std::string accessLog() const { return TempDir::read(dir_.file("access.log")); }
    // What nginx printed when it failed to start, for a test's failure message.
    const std::string& startError() const { return startError_; }

  private:
    bool start(const std::string& rootFolder, uint16_t port);

    NginxOptions options_;
    TempDir dir_;
    std::unique_ptr<ChildProcess> process_;
    uint16_t port_ = 0;
    std::string startError_;
};
