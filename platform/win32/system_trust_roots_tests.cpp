#include "platform/system_trust_roots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Windows ships its roots; Wine fills the store from the host's.
TEST(SystemTrustRoots, TheRootStoreGivesItsCertificates) {
    const std::vector<std::string> roots = platform::systemTrustRoots();
    EXPECT_GT(roots.size(), 0u);
    for (const std::string& root : roots) {
        // DER: a certificate is one SEQUENCE.
        ASSERT_GT(root.size(), 100u);
        EXPECT_EQ(root[0], '\x30');
    }
}

}  // namespace
