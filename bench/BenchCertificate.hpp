#pragma once
// A self-signed certificate over a key of the benchmark's own, valid for a
// year, so signing benchmarks need no PKI on disk.
#include <openssl/x509.h>

#include "platform/OpenSsl.hpp"
#include "platform/keys/KeyPair.hpp"

inline platform::ossl::X509Ptr selfSignedBenchCertificate(const platform::KeyPair& keys) {
    platform::ossl::X509Ptr certificate{X509_new()};
    X509* x = certificate.get();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("bench"), -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24 * 365);
    X509_set_pubkey(x, keys.privateKey->native());
    X509_sign(x, keys.privateKey->native(), EVP_sha256());
    return certificate;
}
