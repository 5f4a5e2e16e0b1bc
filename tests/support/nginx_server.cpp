/*
 * Writes an nginx configuration into a temporary folder, runs nginx on it as a child process and
 * waits until it accepts connections. The constructor picks a port and calls start, up to three
 * times. port_ is set only after a successful start, so a non-zero port is what marks the server
 * as usable.
 */
#include "tests/support/nginx_server.h"

#include <unistd.h>

#include <utility>

#include "tests/support/loopback.h"

namespace {

const char kNginx[] = "/usr/sbin/nginx";

// Everything nginx would otherwise put under /var and /run is redirected
// into `dir`, so it runs unprivileged and side by side with other servers.
std::string tlsLines(const NginxOptions& options) {
    std::string text;
    text += "    ssl_certificate " + options.certificateFile + ";\n";
    text += "    ssl_certificate_key " + options.keyFile + ";\n";
    text += "    ssl_protocols " + options.tlsProtocols + ";\n";
    // The cache keeps TLS sessions between connections, so a later connection can resume one.
    text += "    ssl_session_cache shared:vela:1m;\n";
    return text;
}

std::string configuration(const std::string& dir, const std::string& root, uint16_t port,
                          const NginxOptions& options) {
    // The certificate alone decides: without it keyFile and tlsProtocols are ignored.
    const bool tls = !options.certificateFile.empty();
    std::string text;
    // As root, nginx would hand requests to "nobody", who cannot read a
    // private temporary folder.
    if (::geteuid() == 0) {
        text += "user root;\n";
    }
    // nginx stays in the very process that ChildProcess spawned, so stopping that process stops
    // the server, with no master or workers left behind.
    text += "daemon off;\nmaster_process off;\nworker_processes 1;\n";
    text += "pid " + dir + "/nginx.pid;\n";
    text += "error_log " + dir + "/error.log warn;\n";
    text += "events { worker_connections 256; }\n";
    text += "http {\n";
    if (tls) {
        text +=
            "  log_format tls '$request $status connection=$connection "
            "protocol=$ssl_protocol reused=$ssl_session_reused';\n";
    }
    // The tls format is named only when it was defined above; nginx rejects an unknown one.
    text += "  access_log " + dir + "/access.log" + (tls ? " tls" : "") + ";\n";
    for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
        text += std::string("  ") + kind + "_temp_path " + dir + "/" + kind + ";\n";
    }
    text += "  default_type application/octet-stream;\n";
    text += "  sendfile on;\n";
    text += "  server {\n";
    text += "    listen 127.0.0.1:" + std::to_string(port) + (tls ? " ssl" : "") + ";\n";
    text += "    root " + root + ";\n";
    if (tls) {
        text += tlsLines(options);
    }
    // Inserted as they are inside the server block, so they must be complete nginx directives.
    text += options.serverLines;
    text += "  }\n}\n";
    return text;
}

}  // namespace

NginxServer::NginxServer(const std::string& rootFolder, NginxOptions options)
    : options_(std::move(options)) {
    // Another process may take the port between our probe and nginx's bind;
    // a few fresh ports make that harmless.
    for (int tries = 0; tries < 3 && !ok(); ++tries) {
        uint16_t port = freeLoopbackPort(Transport::kTcp);
        if (port != 0 && start(rootFolder, port)) {
            port_ = port;
        }
    }
}

NginxServer::~NginxServer() {
    // Stops nginx while its folder still exists.
    process_.reset();
}

std::string NginxServer::hostPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::string NginxServer::url(const std::string& path) const {
    return (options_.certificateFile.empty() ? "http://" : "https://") + hostPort() + path;
}

bool NginxServer::start(const std::string& rootFolder, uint16_t port) {
    const std::string conf =
        dir_.write("nginx.conf", configuration(dir_.path(), rootFolder, port, options_));
    // -p sets the prefix for relative paths, and -e sends errors met before the configuration is
    // read to the same log that startError_ takes in.
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        kNginx, "-p", dir_.path(), "-e", dir_.file("error.log"), "-c", conf});
    if (startsAccepting(*process_, port, 10000)) {
        return true;
    }
    // nginx is stopped before its output is collected, so the log is no longer growing.
    process_->terminate();
    // Each failed try replaces the text, so the last failure is the one kept.
    startError_ = process_->errors() + TempDir::read(dir_.file("error.log"));
    process_.reset();
    return false;
}
