#pragma once
// The one check of one signer of a CMS package: the signature (RFC 5652
// 5.6), the signing-certificate attribute that binds it to its certificate,
// the certificate's path to trust anchors and the signature time stamps.
// Every check of the library and its programs that calls a signer valid
// runs it; each answers from the parts it needs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <openssl/cms.h>

#include "platform/CertPath.hpp"
#include "platform/DateText.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/cms/SignedData.hpp"
#include "platform/tsp/TimeStampToken.hpp"

namespace platform::cms {

// One answer: valid, not valid with the reason, or not checked with the
// reason (what it needed was missing), so that no check passes by being
// left out.
struct Verdict {
    enum class Outcome { Valid, NotValid, NotChecked };

    Outcome outcome = Outcome::NotChecked;
    std::string reason;

    static Verdict valid() { return {Outcome::Valid, {}}; }
    static Verdict notValid(std::string reason) { return {Outcome::NotValid, std::move(reason)}; }
    static Verdict notChecked(std::string reason) { return {Outcome::NotChecked, std::move(reason)}; }
    bool isValid() const { return outcome == Outcome::Valid; }
    bool isNotValid() const { return outcome == Outcome::NotValid; }
};

struct SignerCheckOptions;
struct SignerVerdict;
class CheckedPackage;
SignerVerdict checkSigner(const CheckedPackage& package, std::size_t index, const SignerCheckOptions& options);

// A package read once for checking its signers: our DER view of its parts,
// OpenSSL's CMS structure of the rest (the content stays in the caller's
// bytes, never copied), its certificates decoded once, and its content
// digested once per digest algorithm. A view: the package's bytes (and the
// content given) must outlive it. Checking writes the signer's certificate into
// OpenSSL's structure: check one package from one thread at a time.
class CheckedPackage {
public:
    // `content` is the detached content; without it the package's own is
    // checked, and a package carrying none leaves its signatures not
    // checked. A package carrying content other than the one given has
    // signatures that are not valid. Throws CmsError or der::DerError when the bytes are not a
    // SignedData, or a certificate in it does not parse.
    static CheckedPackage read(std::span<const std::uint8_t> package,
                               std::optional<std::span<const std::uint8_t>> content = std::nullopt);
    template <class A>
    static CheckedPackage read(const std::vector<std::uint8_t, A>&&,
                               std::optional<std::span<const std::uint8_t>> = std::nullopt) = delete;
    CheckedPackage(CheckedPackage&&) noexcept;
    CheckedPackage& operator=(CheckedPackage&&) noexcept;
    ~CheckedPackage();

    const SignedDataView& view() const { return view_; }
    std::size_t signerCount() const { return view_.signerInfos().size(); }
    // The package's certificates, in the order stored (other certificate
    // choices passed over).
    const std::vector<X509CertificatePtr>& certificates() const { return certificates_; }
    // Those that signer `index`'s identifier names (issuer and serial, or
    // subject key identifier), in the order stored; and the first of them,
    // null when none. Looked up, not searched: any number of signers costs
    // the same per signer.
    std::vector<X509CertificatePtr> signerCertificates(std::size_t index) const;
    X509CertificatePtr signerCertificate(std::size_t index) const;
    // The content the signatures are checked against (the one given, else
    // the package's own); absent when there is none.
    std::optional<std::span<const std::uint8_t>> content() const;
    // OpenSSL's structure of signer `index`, for what only its API answers;
    // null past the signers OpenSSL read.
    CMS_SignerInfo* nativeSigner(std::size_t index) const;

private:
    struct Native;
    CheckedPackage() = default;
    friend SignerVerdict checkSigner(const CheckedPackage&, std::size_t, const SignerCheckOptions&);

    SignedDataView view_;
    std::vector<X509CertificatePtr> certificates_;
    std::optional<std::span<const std::uint8_t>> detached_;
    std::unique_ptr<Native> native_;
};

struct SignerCheckOptions {
    // The certificate to check the signer with; null: the package's
    // certificate that the signer's identifier names.
    X509CertificatePtr certificate;
    // With anchors the certificate must chain to them (the package's
    // certificates as intermediates only) and may sign, and each time-stamp
    // authority's must chain to them; without, trust is not checked.
    const TrustAnchors* anchors = nullptr;
    // Whether the signature time stamps are checked.
    bool timeStamps = true;
    // The date of the certificate's path; absent: the time of the first
    // time stamp that verified, else now.
    std::optional<DateValue> date;
};

// One value of a signature-time-stamp attribute (unsigned attributes).
struct StampVerdict {
    // Absent when the value is no time-stamp token.
    std::optional<tsp::TimeStampToken> token;
    // The certificate that signed the token, when it verified.
    X509CertificatePtr authority;
    // Valid: the token verifies with the certificate its signing-certificate
    // attribute names (critical time-stamping usage, valid at its time), its
    // imprint is the digest of this signer's signature value and, with
    // anchors, that certificate chains to them at the token's time.
    Verdict verdict;
};

struct SignerVerdict {
    // The certificate checked with; null when the package names none.
    X509CertificatePtr certificate;
    // RFC 5652 5.6: the contentType and messageDigest attributes, the
    // signature value with the certificate's key, and the certificate valid
    // at the signingTime when there is one.
    Verdict signature;
    // When the signature is not valid: true when the signature value alone
    // failed (every attribute checked out).
    bool signatureValueFailed = false;
    // The signing-certificate attribute (v1 or v2) names exactly that
    // certificate; not checked when the signer carries none.
    Verdict signingCertificate;
    // The certificate chains to the anchors and its key usage, when it has
    // one, allows digital signatures or non-repudiation; not checked without
    // anchors.
    Verdict trust;
    // The validated path when trust is valid: the certificate first, the
    // anchor last.
    std::vector<X509CertificatePtr> path;
    // Every value of the signer's signature-time-stamp attributes, in the
    // order stored; empty when not asked for or there is none.
    std::vector<StampVerdict> stamps;

    // Whether trust anchors were given.
    bool anchored = false;

    // The first time stamp that verified; null when none did.
    const StampVerdict* countedStamp() const;
    // Valid when the signature, the binding, the trust and every time stamp
    // are; otherwise the first that is not valid, else the first not
    // checked, with its reason.
    Verdict overall() const;
    // The signer leaving its time stamps aside, as a plain CMS check with
    // the binding and trust this library adds: valid when the signature is,
    // the signing-certificate attribute names the certificate (a signer that
    // carries none passes) and, when anchors were given, the path validates;
    // otherwise the part that fails with its reason.
    Verdict withoutStamps() const;
};

// Checks signer `index` of the package. Throws std::out_of_range for an
// index past the signers; any failure inside is a verdict.
SignerVerdict checkSigner(const CheckedPackage& package, std::size_t index, const SignerCheckOptions& options);
inline SignerVerdict checkSigner(const CheckedPackage& package, std::size_t index) {
    return checkSigner(package, index, SignerCheckOptions{});
}

}  // namespace platform::cms
