/*
 * Reads the references to a signing certificate out of a signer's signed attributes, then checks
 * such a reference against a given certificate. Reading keeps the raw encoding of the first entry
 * under certs and a flag for the attribute's version; the entry itself is parsed only at the
 * check. The check hashes the certificate and, where an issuer and serial follow the hash,
 * compares those too. Both steps turn DER errors into CmsError, so an entry that is broken inside
 * can pass the first and fail the second.
 */
#include "platform/cms/SigningCertificate.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <openssl/crypto.h>

#include "platform/BigInteger.hpp"
#include "platform/DigestAlgorithm.hpp"
#include "platform/cms/Attribute.hpp"

namespace platform::cms {

namespace {

// True when an IssuerSerial names the certificate.
bool issuerSerialNames(const der::Element& issuerSerial, const X509Certificate& certificate) {
    if (!issuerSerial.isSequence()) throw CmsError("a signing-certificate IssuerSerial is not a SEQUENCE");
    auto r = issuerSerial.reader();
    const der::Element names = r.next();
    const der::Element serial = r.next();
    if (!names.isSequence() || !serial.isUniversal(der::tag::Integer) || serial.content().empty())
        throw CmsError("a signing-certificate IssuerSerial is malformed");
    // Compared as numbers, not bytes: content 00 05 and content 05 are both serial 5.
    if (BigInteger::fromTwosComplement(serial.content()) != certificate.getSerialNumber()) return false;
    const auto issuer = certificate.getIssuerEncoded();
    // Tag [4] is the directoryName form of a GeneralName. The name inside must equal the issuer
    // byte for byte, and one match in the list is enough; an empty list gives false.
    for (const auto& name : names.children())
        if (name.isContext(4) && std::ranges::equal(name.inner().raw(), issuer)) return true;
    return false;
}

}  // namespace

std::vector<SigningCertificateReference> SigningCertificateReference::read(const der::Element& signedAttributes) {
    std::vector<SigningCertificateReference> out;
    try {
        // The outer loop fixes the order of the result and gives each type its own certs, so the
        // check for a repeated attribute works per type.
        for (const auto& [type, v2] : {std::pair{oid::SigningCertificate, false}, std::pair{oid::SigningCertificateV2, true}}) {
            std::optional<der::Element> certs;
            for (const auto& attribute : signedAttributes.children()) {
                if (!attribute.isSequence()) throw CmsError("a signed attribute is not a SEQUENCE");
                auto r = attribute.reader();
                if (r.next().oid() != type) continue;
                if (certs) throw CmsError("the signer carries attribute " + std::string(type) + " twice");
                const der::Element values = r.next();
                if (!values.isSet() || values.elements().size() != 1)
                    throw CmsError("attribute " + std::string(type) + " does not hold one value");
                // SigningCertificate(V2) ::= SEQUENCE { certs SEQUENCE OF ESSCertID(v2), policies OPTIONAL }
                const der::Element value = values.reader().next();
                if (!value.isSequence()) throw CmsError("a signing-certificate attribute is not a SEQUENCE");
                certs = value.reader().next();
                if (!certs->isSequence()) throw CmsError("a signing-certificate attribute has no certs");
                // The first entry is taken without a further check once the loop is done, so an
                // empty list has to be refused here.
                if (certs->reader().atEnd()) throw CmsError("a signing-certificate attribute names no certificate");
            }
            if (certs) {
                const auto first = certs->reader().next().raw();
                out.push_back(SigningCertificateReference({first.begin(), first.end()}, v2));
            }
        }
    } catch (const der::DerError& e) {
        throw CmsError(std::string("a signing-certificate attribute is malformed: ") + e.what());
    }
    return out;
}

bool SigningCertificateReference::names(const X509Certificate& certificate) const {
    try {
        // ESSCertID ::= SEQUENCE { certHash, issuerSerial OPTIONAL }
        // ESSCertIDv2 ::= SEQUENCE { hashAlgorithm DEFAULT sha256, certHash, issuerSerial OPTIONAL }
        const der::Element certId = der::readSingle(certId_, der::Rules::Ber);
        if (!certId.isSequence()) throw CmsError("a signing-certificate ESSCertID is not a SEQUENCE");
        auto r = certId.reader();
        // Stands for v1 always, and for v2 when hashAlgorithm is left out.
        std::string algorithm(oidOf(v2_ ? DigestAlgorithm::SHA256 : DigestAlgorithm::SHA1));
        der::Element next = r.next();
        // The tag tells the optional hashAlgorithm, a SEQUENCE, from certHash, an OCTET STRING. In
        // a v1 entry a SEQUENCE here is refused below.
        if (v2_ && next.isSequence()) {
            algorithm = next.reader().next().oid();
            next = r.next();
        }
        if (!next.isOctetString()) throw CmsError("a signing-certificate ESSCertID has no certHash");
        const auto hash = next.content();
        const auto own = digestByOid(algorithm, certificate.der());
        if (!own) throw CmsError("the hash algorithm " + algorithm + " is not available");
        // The sizes are compared first because CRYPTO_memcmp reads own->size() bytes from both
        // sides.
        if (own->size() != hash.size() || CRYPTO_memcmp(own->data(), hash.data(), own->size()) != 0) return false;
        return r.atEnd() || issuerSerialNames(r.next(), certificate);
    } catch (const der::DerError& e) {
        throw CmsError(std::string("a signing-certificate ESSCertID is malformed: ") + e.what());
    }
}

}  // namespace platform::cms
