/*
 * Makes one signing key pair on first use and shares it between tests, which also get signed file
 * bytes from it.
 */
#include "engine/engine_test_keys.h"

#include <gtest/gtest.h>

#include "platform/code_signing.h"

const TestPublisher& TestPublisher::instance() {
    static const TestPublisher publisher;
    return publisher;
}

TestPublisher::TestPublisher() {
    std::string error;
    EXPECT_TRUE(platform::generateSigningKeys(privateKey(), publicKey(), error)) << error;
}

std::string TestPublisher::signedBytes(const std::string& path) const {
    // Signing works on a copy, so the file at path keeps its bytes.
    std::string copy = keys_.write("signing", TempDir::read(path));
    std::string error;
    EXPECT_TRUE(platform::signFile(copy, privateKey(), error)) << error;
    return TempDir::read(copy);
}
