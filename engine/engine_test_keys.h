#pragma once

#include <string>

#include "tests/support/temp_dir.h"

// A publisher key pair made once for the engine's tests, and signed copies of
// the fixture plug-ins.
class TestPublisher {
  public:
    static const TestPublisher& instance();

    std::string publicKey() const { return keys_.file("publisher.pem"); }
    std::string privateKey() const { return keys_.file("private.pem"); }
    // The file's bytes with this publisher's signature appended.
    std::string signedBytes(const std::string& path) const;

  private:
    TestPublisher();

    TempDir keys_;
};
