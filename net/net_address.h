#pragma once

#include <cstdint>
#include <string>

#include "platform/socket.h"

// An IPv4 address built from "host", "host:port", "[v6]" or "[v6]:port" text. Name lookups are
// slow on purpose when they fail (ten tries 300 ms apart), so a server that
// is only briefly unknown to the resolver is still found.
class NetAddress {
  public:
    explicit NetAddress(int32_t defaultPort);

    // Always forgets an earlier resolution.
    void setAddress(const std::string& text);
    // Does nothing once resolved.
    void resolve();
    bool resolved() const { return resolved_; }
    // Resolves first; the text is meaningless unless resolved() is true afterwards.
    std::string ipString();

    const std::string& host() const { return host_; }
    int32_t port() const { return port_; }
    // Address and port; the address is valid only while resolved() is true.
    platform::Ipv4Endpoint endpoint() const;

    // Where the port of "host:port" or "[v6]:port" text begins, less one (the
    // ':'); npos when the text names no port, as in a bare IPv6 address.
    static size_t portSeparator(const std::string& text);
    // The host of such text, an IPv6 address without its brackets.
    static std::string hostOf(const std::string& text);

    // Exactly four decimal numbers up to 255 joined by '.', the first and the
    // last not 0; anything else is left to the name lookup.
    static bool parseDottedQuad(const std::string& text, uint32_t& address);

    static constexpr int kResolveTries = 10;
    static constexpr uint32_t kResolveRetryMs = 300;

  private:
    uint32_t address_ = 0;
    int32_t port_;
    std::string host_;
    bool resolved_ = false;
};
