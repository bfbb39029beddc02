#pragma once
// The certificate factory and certification paths: certificate collections
// read as the classic X.509 factory reads them, the order the cryptography
// library gives a list of certificates, a set of trust anchors, and RFC 5280
// path validation over OpenSSL's verifier with the classic PKIX validator's
// rules.
#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/DateText.hpp"
#include "platform/X509Certificate.hpp"

namespace platform {

// The certificates of a CMS SignedData ContentInfo (DER, BER lengths
// accepted), in the order of its certificates field; other certificate
// choices are passed over. Throws CertificateParsingError for bytes that are
// no SignedData.
std::vector<X509CertificatePtr> signedDataCertificates(std::span<const std::uint8_t> der);

// A certificate collection as the X.509 factory reads a stream: DER and PEM
// certificates one after another, or one PKCS#7 certificates-only structure
// (DER or PEM); text before a PEM block and after the last one is skipped.
// Empty input is an empty collection. Throws CertificateParsingError for a
// block that does not decode.
std::vector<X509CertificatePtr> generateCertificates(std::span<const std::uint8_t> bytes);

// The list in path order. Unchanged when each certificate's issuer is the
// subject of the next. Otherwise the one certificate whose subject is no
// certificate's issuer (itself included) comes first, then repeatedly the
// certificate whose subject is the previous one's issuer, up to a
// self-issued one; when there is not exactly one such start, or certificates
// are left over, the list keeps its order. Names compare as encoded
// (canonical form). Throws std::invalid_argument for an absent element.
std::vector<X509CertificatePtr> orderCertPath(std::vector<X509CertificatePtr> certificates);

// A path that does not validate. reason() is OpenSSL's X509_V_ERR_* code,
// depth() the position in the path (0 is the target).
class CertPathValidatorError : public CertificateError {
public:
    CertPathValidatorError(std::string message, int reason, int depth)
        : CertificateError(std::move(message)), reason_(reason), depth_(depth) {}
    int reason() const noexcept { return reason_; }
    int depth() const noexcept { return depth_; }

private:
    int reason_;
    int depth_;
};

// Trusted certificates, held in one OpenSSL store built at construction.
// Immutable afterwards; one object serves any number of threads.
class TrustAnchors {
public:
    // Throws std::invalid_argument for an absent element.
    explicit TrustAnchors(std::vector<X509CertificatePtr> certificates);
    TrustAnchors(TrustAnchors&&) noexcept = default;
    TrustAnchors& operator=(TrustAnchors&&) noexcept = default;

    // The bundle compiled into the program (the ICP-Brasil CAs; with the
    // test hierarchy, also its test CAs), read once per process.
    static const TrustAnchors& embedded(bool withTestHierarchy = false);
    // The certificates of a file as generateCertificates reads it. Throws
    // IoError when it cannot be read, CertificateError when it holds none.
    static TrustAnchors fromFile(const std::string& path);
    // What a program's anchors setting names: that file, else the embedded
    // bundle (shared, not copied).
    static std::shared_ptr<const TrustAnchors> fromSetting(const std::optional<std::string>& path);

    const std::vector<X509CertificatePtr>& certificates() const noexcept { return certificates_; }
    X509_STORE* store() const noexcept { return store_.get(); }

    // Whether a certificate at the top of a path passes OpenSSL's check of a
    // self-signed certificate's own signature: one that is not self-signed
    // has none to pass; a self-signed one must be allowed to sign
    // certificates and verify with its own key. Answered once for each
    // anchor (the store's own handles), every time for another certificate.
    bool ownSignatureHolds(X509* top) const;

private:
    std::vector<X509CertificatePtr> certificates_;
    ossl::X509StorePtr store_;
    // Per certificate: 0 not asked yet, 1 holds, -1 does not.
    std::unique_ptr<std::atomic<signed char>[]> ownSignature_;
};

struct PkixParameters {
    // Certificates the path may pass through besides the anchors.
    std::vector<X509CertificatePtr> intermediates;
    // The most intermediate certificates between target and anchor.
    int maxPathLength = 5;
    // When absent, now.
    std::optional<DateValue> date;
};

struct PkixResult {
    X509CertificatePtr trustAnchor;
    // The target's key.
    ossl::EvpPkeyPtr subjectPublicKey;
    // The validated path: the target first, the anchor last.
    std::vector<X509CertificatePtr> path;
    // The certificate that issued the target (the anchor for a one-step
    // path; the target itself when it is its own anchor).
    const X509CertificatePtr& issuer() const { return path.size() > 1 ? path[1] : path.front(); }
    // One line naming the anchor, the policy tree (none: policies are not
    // processed) and the key.
    std::string toString() const;
};

// Validates the path from the target to the first anchor reached: names,
// signatures, validity at the date, CA constraints and path length, critical
// extensions. No revocation checking, no policy processing. As the PKIX
// validator does, a self-signed anchor's own validity dates are not checked
// (`openssl verify` checks them), its signature is; an anchor issued by
// another CA keeps its dates, as it would on the path to its root; a target
// is its own anchor only when it is self-signed. Throws CertPathValidatorError when
// the path does not validate, ossl::OpenSslError when the check cannot run.
PkixResult validatePkix(const X509CertificatePtr& target, const TrustAnchors& anchors,
                        const PkixParameters& parameters = {});

}  // namespace platform
