/*
 * Parses a CRL from bytes and answers questions about it through the OpenSSL handle. fromBytes
 * picks the decoder and hands the result to the constructor, which encodes the handle once so that
 * der() needs no further work. Times and names go through timeOf and rfc2253Name, the helpers
 * declared with the certificate type.
 */
#include "platform/X509Crl.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>

#include "platform/Narrow.hpp"

namespace platform {

X509Crl::X509Crl(ossl::X509CrlPtr crl) : crl_(std::move(crl)) {
    if (!crl_) throw CertificateParsingError("no CRL");
    der_ = ossl::encode(crl_.get(), [](const X509_CRL* c, unsigned char** p) { return i2d_X509_CRL(c, p); });
}

X509CrlPtr X509Crl::fromBytes(std::span<const std::uint8_t> bytes) {
    ERR_clear_error();
    X509_CRL* crl = nullptr;
    // 0x30 is the DER tag of a SEQUENCE, the outer form of a CRL, so the first byte picks the
    // decoder. Empty input skips both branches and ends in the parsing exception.
    if (!bytes.empty() && bytes[0] == 0x30) {
        const unsigned char* p = bytes.data();
        crl = d2i_X509_CRL(nullptr, &p, narrow<long>(bytes.size(), "CRL"));
    } else if (!bytes.empty()) {
        ossl::BioPtr bio(ossl::check(BIO_new_mem_buf(bytes.data(), narrow<int>(bytes.size(), "CRL")), "BIO_new_mem_buf"));
        crl = PEM_read_bio_X509_CRL(bio.get(), nullptr, nullptr, nullptr);
    }
    // OpenSSL keeps its errors in a per-thread queue; a failed decode must not leave entries there
    // for a later call to find.
    ERR_clear_error();
    if (crl == nullptr) throw CertificateParsingError("could not parse CRL: neither DER nor a PEM X509 CRL block");
    return std::make_shared<const X509Crl>(ossl::X509CrlPtr(crl));
}

DateValue X509Crl::getThisUpdate() const { return timeOf(X509_CRL_get0_lastUpdate(crl_.get())); }

std::optional<DateValue> X509Crl::getNextUpdate() const {
    const ASN1_TIME* next = X509_CRL_get0_nextUpdate(crl_.get());
    if (next == nullptr) return std::nullopt;
    return timeOf(next);
}

std::string X509Crl::getIssuerName() const { return rfc2253Name(X509_CRL_get_issuer(crl_.get())); }

bool X509Crl::verifies(EVP_PKEY* key) const {
    ERR_clear_error();
    // A null key gives false, and so does a negative error return, because the result must be
    // exactly 1.
    const bool ok = key != nullptr && X509_CRL_verify(crl_.get(), key) == 1;
    ERR_clear_error();
    return ok;
}

bool X509Crl::isRevoked(const X509Certificate& certificate) const {
    X509_REVOKED* entry = nullptr;
    // 1: listed; 2: listed as removed from hold; 0: not listed.
    return X509_CRL_get0_by_cert(crl_.get(), &entry, certificate.native()) == 1;
}

}  // namespace platform
