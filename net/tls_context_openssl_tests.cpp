/*
 * Compares the certificate store of a freshly obtained TlsContext with the roots the platform
 * reports, and counts those that did not get in.
 */
#include "net/tls_context_openssl.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "platform/system_trust_roots.h"

namespace {

using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

Certificate fromDer(const std::string& der) {
    // d2i_X509 advances the pointer it is given, so it gets a local one.
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    return Certificate(d2i_X509(nullptr, &bytes, static_cast<long>(der.size())), X509_free);
}

bool holds(X509_STORE* store, X509* certificate) {
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
        X509* held = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i));
        // Store objects may also be revocation lists, for which the certificate is null.
        if (held && X509_cmp(held, certificate) == 0) {
            return true;
        }
    }
    return false;
}

TEST(TlsContext, TrustsEveryRootOfTheSystemStore) {
    std::string problem;
    std::shared_ptr<TlsContext> context = TlsContext::current(problem, [] { return false; });
    ASSERT_TRUE(context) << problem;
    X509_STORE* store = SSL_CTX_get_cert_store(context->get());
    size_t missing = 0;
    for (const std::string& root : platform::systemTrustRoots()) {
        Certificate certificate = fromDer(root);
        // A root that OpenSSL cannot parse is not counted, matching trustSystemRoots(), which
        // passes over the same ones.
        if (certificate && !holds(store, certificate.get())) {
            ++missing;
        }
    }
    EXPECT_EQ(missing, 0u);
}

}  // namespace
