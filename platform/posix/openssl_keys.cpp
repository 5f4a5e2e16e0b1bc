#include "platform/posix/openssl_keys.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include "platform/files.h"

namespace platform {

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

PkeyPtr loadKey(const std::string& path, bool isPrivate) {
    std::unique_ptr<BIO, BioFree> file(BIO_new_file(nativePath(path).c_str(), "r"));
    PkeyPtr key;
    if (file) {
        key.reset(isPrivate ? PEM_read_bio_PrivateKey(file.get(), nullptr, nullptr, nullptr)
                            : PEM_read_bio_PUBKEY(file.get(), nullptr, nullptr, nullptr));
    }
    // Failures are answered by the result; a stale queue would only confuse
    // the next OpenSSL user on this thread.
    ERR_clear_error();
    if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        key.reset();
    }
    return key;
}

}  // namespace

PkeyPtr loadEd25519PublicKey(const std::string& path) {
    return loadKey(path, false);
}

PkeyPtr loadEd25519PrivateKey(const std::string& path) {
    return loadKey(path, true);
}

}  // namespace platform
