#include <windows.h>
// The certificate store calls after the Windows types.
#include <wincrypt.h>

#include <memory>

#include "platform/system_trust_roots.h"

namespace platform {

namespace {

struct StoreClose {
    void operator()(HCERTSTORE store) const { ::CertCloseStore(store, 0); }
};
using Store = std::unique_ptr<void, StoreClose>;

}  // namespace

// The system store named ROOT joins the machine's roots and the user's, as
// the system's own TLS sees them.
std::vector<std::string> systemTrustRoots() {
    std::vector<std::string> roots;
    Store store(::CertOpenSystemStoreW(0, L"ROOT"));
    if (!store) {
        return roots;
    }
    // Each call frees the certificate it is given; the last returns null.
    for (PCCERT_CONTEXT certificate = ::CertEnumCertificatesInStore(store.get(), nullptr);
         certificate; certificate = ::CertEnumCertificatesInStore(store.get(), certificate)) {
        if (certificate->dwCertEncodingType & X509_ASN_ENCODING) {
            roots.emplace_back(reinterpret_cast<const char*>(certificate->pbCertEncoded),
                               certificate->cbCertEncoded);
        }
    }
    return roots;
}

}  // namespace platform
