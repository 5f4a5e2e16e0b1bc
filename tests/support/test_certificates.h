#pragma once

#include <memory>
#include <string>

// A certificate authority made for one test, and the server certificates it
// issues, as PEM files in a folder of the caller's (EC P-256, SHA-256).
class TestCertificates {
  public:
    struct Issued {
        std::string certificateFile;
        std::string keyFile;
    };

    // Makes the authority's key and certificate, named after name.
    TestCertificates(const std::string& folder, const std::string& name);
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    bool ok() const { return ok_; }
    // The authority's certificate: what a client must trust.
    const std::string& caFile() const { return caFile_; }

    // A server certificate for the subject alternative names (as OpenSSL
    // writes them: "DNS:localhost,IP:127.0.0.1"), valid from fromDays to
    // toDays away from now; empty names on failure.
    Issued issue(const std::string& fileStem, const std::string& altNames, int fromDays = -1,
                 int toDays = 30);

  private:
    struct Authority;
    std::unique_ptr<Authority> authority_;
    std::string folder_;
    std::string caFile_;
    bool ok_ = false;
};
