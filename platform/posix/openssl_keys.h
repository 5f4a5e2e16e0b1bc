#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace platform {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// An Ed25519 key from a PEM file, or null (also for keys of other kinds).
PkeyPtr loadEd25519PublicKey(const std::string& path);
PkeyPtr loadEd25519PrivateKey(const std::string& path);

}  // namespace platform
