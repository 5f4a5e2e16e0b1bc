#include <openssl/err.h>
#include <openssl/evp.h>

#include "platform/code_signature.h"
#include "platform/posix/embedded_signature.h"
#include "platform/posix/mapped_file.h"
#include "platform/posix/openssl_keys.h"

namespace platform {

bool verifyCodeSignature(const std::string& filePath, const std::string& publisherKeyPath) {
    if (publisherKeyPath.empty()) {
        return false;
    }
    PkeyPtr key = loadEd25519PublicKey(publisherKeyPath);
    MappedFile file;
    if (!key || !file.open(filePath)) {
        return false;
    }
    auto block = embedded_signature::findBlock(file.data(), file.size());
    if (!block) {
        return false;
    }
    MdCtxPtr context(EVP_MD_CTX_new());
    bool valid = context &&
                 EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                 EVP_DigestVerify(context.get(), block->signature, block->signatureLength,
                                  file.data(), block->signedLength) == 1;
    ERR_clear_error();
    return valid;
}

}  // namespace platform
