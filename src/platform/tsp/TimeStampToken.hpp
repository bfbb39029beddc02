#pragma once
// RFC 3161 time-stamp tokens: a reader over OpenSSL's CMS and TSTInfo
// parsers, and the one checker of a token's signature, its signer's
// certificate and its imprint, shared by the time-stamp client, the CAdES
// signer and the signature report.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <openssl/cms.h>
#include <openssl/ts.h>

#include "platform/BigInteger.hpp"
#include "platform/CDeleter.hpp"
#include "platform/CertPath.hpp"
#include "platform/DateText.hpp"
#include "platform/Exception.hpp"
#include "platform/X509Certificate.hpp"

namespace platform::tsp {

// A request, reply or token that is malformed or fails a check; the message
// says which.
class TspError : public Exception {
public:
    using Exception::Exception;
};

using CmsPtr = std::unique_ptr<CMS_ContentInfo, CDeleter<CMS_ContentInfo_free>>;
using TstInfoPtr = std::unique_ptr<TS_TST_INFO, CDeleter<TS_TST_INFO_free>>;

struct MessageImprint {
    std::string algorithm;  // dotted OID of the hash
    std::vector<std::uint8_t> hashedMessage;
};

// One token (a ContentInfo holding a SignedData over a TSTInfo). Owns a copy
// of its bytes; immutable once read, copies share it. The structure and the
// TSTInfo are read at once; the certificates and OpenSSL's CMS object, the
// costly parts, at first use (safe from several threads).
class TimeStampToken {
public:
    // Throws TspError when the bytes are not exactly one token: a SignedData
    // of content type id-ct-TSTInfo with one signer and a TSTInfo.
    static TimeStampToken read(std::span<const std::uint8_t> encoded);

    // The token as it was encoded.
    const std::vector<std::uint8_t>& encoded() const;
    // The TSTInfo's encoding (the encapsulated content).
    const std::vector<std::uint8_t>& tstInfo() const;

    std::string policy() const;
    const MessageImprint& imprint() const;
    BigInteger serialNumber() const;
    // genTime, fractions of a second kept to the millisecond.
    DateValue genTime() const;
    std::optional<BigInteger> nonce() const;
    // The certificates carried in the token, in the order stored. Throws
    // TspError when one does not parse.
    const std::vector<X509CertificatePtr>& certificates() const;

    // True when the signer carries a signing-certificate attribute (RFC 2634
    // or RFC 5035).
    bool hasSigningCertificateAttribute() const;
    // The certificate the signing-certificate attribute names, among the
    // token's certificates and `others`; null when none of them is it (or
    // the attribute is missing). Throws TspError on a malformed attribute.
    X509CertificatePtr signerCertificate(std::span<const X509CertificatePtr> others = {}) const;

    // OpenSSL's view of the token; throws TspError when it will not read it.
    CMS_ContentInfo* cms() const;
    TS_TST_INFO* native() const;

private:
    struct State;
    TimeStampToken() = default;

    std::shared_ptr<State> state_;
};

struct TokenCheck {
    // When given, the imprint must be the digest of these bytes under the
    // imprint's algorithm.
    std::optional<std::span<const std::uint8_t>> data;
    // Candidates for the signer's certificate and intermediates of its path,
    // besides the token's own.
    std::vector<X509CertificatePtr> certificates;
    // When given, the signer's certificate must have a path to these anchors
    // (validatePkix at the token's time); the token's certificates and
    // `certificates` are only intermediates. The anchors' certificates are
    // also candidates for the signer, so that a token issued without its
    // certificate is checked when the anchors hold it. Not owned.
    const TrustAnchors* trustAnchors = nullptr;
};

// Checks the token: the signature with the certificate that the
// signing-certificate attribute names (found by its hash, so never one that
// was altered), that certificate's critical time-stamping-only extended key
// usage and validity at genTime, and what `check` asks for. Returns the
// signer's certificate; throws TspError with the reason. OpenSSL's
// verification writes into the token's CMS object: verify one token from one
// thread at a time.
X509CertificatePtr verifyToken(const TimeStampToken& token, const TokenCheck& check = {});

// The same checks on one certificate alone: version 3, an extended key usage
// that is critical and holds id-kp-timeStamping only. Throws TspError.
void requireTimeStampingCertificate(const X509Certificate& certificate);

}  // namespace platform::tsp
