/*
 * Builds a small certificate chain with OpenSSL: the constructor makes a self-signed authority,
 * and issue() signs server certificates with its key. Both go through makeCertificate for the
 * basic fields, then set the issuer, add extensions, sign and write PEM files. The authority's
 * key, certificate and serial counter live on between calls in authority_, and ok_ tells issue()
 * whether they can be used.
 */
#include "tests/support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <memory>

#include "platform/posix/openssl_keys.h"

namespace {

struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = platform::PkeyPtr;
using Certificate = std::unique_ptr<X509, CertificateFree>;

constexpr long kSecondsPerDay = 24 * 3600;

// The context gives OpenSSL both certificates, because values such as "hash" and "keyid" are
// computed from them. The subject's public key must therefore be set before "hash" is asked for.
bool addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension) {
        return false;
    }
    // X509_add_ext stores a copy, so the extension made here is freed whether or not adding it
    // worked.
    bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// The result has no issuer, extensions or signature yet; the caller adds them, the signature last
// because it covers all the rest.
Certificate makeCertificate(EVP_PKEY* key, const std::string& commonName, long serial, int fromDays,
                            int toDays) {
    Certificate certificate(X509_new());
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    // Both offsets count from now, so fromDays -1 gives -86400 seconds and the certificate has
    // been valid since yesterday.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), fromDays * kSecondsPerDay);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), toDays * kSecondsPerDay);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    return certificate;
}

bool writeCertificate(const std::string& path, X509* certificate) {
    BIO* file = BIO_new_file(path.c_str(), "w");
    bool written = file && PEM_write_bio_X509(file, certificate) == 1;
    // BIO_free accepts null, so a file that failed to open needs no branch of its own.
    BIO_free(file);
    return written;
}

bool writeKey(const std::string& path, EVP_PKEY* key) {
    BIO* file = BIO_new_file(path.c_str(), "w");
    bool written =
        file && PEM_write_bio_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    BIO_free(file);
    return written;
}

}  // namespace

struct TestCertificates::Authority {
    Key key;
    Certificate certificate;
    // The authority's own certificate has serial 1, so issued ones start at 2.
    long nextSerial = 2;
};

TestCertificates::TestCertificates(const std::string& folder, const std::string& name)
    : folder_(folder), caFile_(folder + "/" + name + ".pem") {
    Key key(EVP_EC_gen("P-256"));
    if (!key) {
        return;
    }
    Certificate certificate = makeCertificate(key.get(), name, 1, -1, 365);
    // Issuer and subject are the same name, which makes this a self-issued root.
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate.get()));
    // The chain stops at the first failure and leaves ok_ false. The subject key identifier has to
    // be present here, since issue() copies it into each certificate's authority key identifier.
    ok_ = addExtension(certificate.get(), certificate.get(), NID_basic_constraints,
                       "critical,CA:TRUE") &&
          addExtension(certificate.get(), certificate.get(), NID_key_usage,
                       "critical,keyCertSign,cRLSign") &&
          addExtension(certificate.get(), certificate.get(), NID_subject_key_identifier, "hash") &&
          X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0 &&
          writeCertificate(caFile_, certificate.get());
    authority_ = std::make_unique<Authority>(Authority{std::move(key), std::move(certificate)});
}

// Defined here because unique_ptr needs the complete Authority type to delete it.
TestCertificates::~TestCertificates() = default;

TestCertificates::Issued TestCertificates::issue(const std::string& fileStem,
                                                 const std::string& altNames, int fromDays,
                                                 int toDays) {
    Key key(EVP_EC_gen("P-256"));
    // authority_ is null when the constructor could not make a key; ok_ is false then, so this
    // check also protects the dereference below.
    if (!ok_ || !key) {
        return {};
    }
    X509* issuer = authority_->certificate.get();
    // The counter advances even if a later step fails, so no serial is used twice.
    Certificate certificate =
        makeCertificate(key.get(), fileStem, authority_->nextSerial++, fromDays, toDays);
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuer));
    const Issued issued{folder_ + "/" + fileStem + ".pem", folder_ + "/" + fileStem + ".key"};
    bool made = addExtension(certificate.get(), issuer, NID_basic_constraints, "CA:FALSE") &&
                addExtension(certificate.get(), issuer, NID_subject_alt_name, altNames) &&
                addExtension(certificate.get(), issuer, NID_ext_key_usage, "serverAuth") &&
                addExtension(certificate.get(), issuer, NID_authority_key_identifier, "keyid") &&
                X509_sign(certificate.get(), authority_->key.get(), EVP_sha256()) > 0 &&
                writeCertificate(issued.certificateFile, certificate.get()) &&
                writeKey(issued.keyFile, key.get());
    return made ? issued : Issued{};
}
