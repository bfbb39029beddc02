#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "digitalsignatures/sign/PKCS7SignatureParameters.hpp"
#include "digitalsignatures/sign/PKCS7Signer.hpp"
#include "platform/BigInteger.hpp"
#include "platform/DateText.hpp"
#include "platform/X509Certificate.hpp"

namespace digitalsignatures::sign::impl {

// The CAdES signer: attached CMS SignedData packages whose signers carry the
// signing-certificate and signature-policy attributes of an ICP-Brasil
// policy, with signature time stamps when a client is set. Keys sign where
// they live (software, NSS, a token); packages are read and checked with
// OpenSSL's CMS API and assembled by the shared SignedData builder, so
// existing signers travel into a new package byte for byte.
//
// The parameters are read afresh on every call. Failures are
// SignerException; argument checks raise their own exceptions.
class BouncyCastlePKCS7Signer : public PKCS7Signer {
public:
    // The cryptAlg that selects SHA-256 with RSA; every other value selects
    // SHA-1 with RSA (the second constant is never consulted).
    static constexpr std::string_view CMS_CRYPT_ALG_SHA256WITHRSA = "SHA256WITHRSA";
    static constexpr std::string_view CMS_CRYPT_ALG_SHA1WITHRSA = "SHA1WITHRSA";

    explicit BouncyCastlePKCS7Signer(std::shared_ptr<PKCS7SignatureParameters> parameters);

    // One package holding the signers, certificates and CRLs of both, around
    // `data`. A package whose own content differs from `data` is refused.
    std::vector<std::uint8_t> coSignInCMSPackage(std::span<const std::uint8_t> first,
                                                 std::span<const std::uint8_t> data,
                                                 std::span<const std::uint8_t> second) const override;
    // `cms` with one more signer, the key under `alias`, over `data` (which
    // must be the package's content when it carries one). With a client, only
    // the new signer is stamped.
    std::vector<std::uint8_t> cosign(std::span<const std::uint8_t> cms, std::span<const std::uint8_t> data,
                                     const store::AliasPtr& alias) const;
    std::vector<Signature> getSignatures(std::span<const std::uint8_t> cms) const override;
    // Two-step signing with a key outside the library. Step one: the DER SET
    // of signed attributes (contentType, signingTime, messageDigest and
    // SigningCertificateV2 under SHA-512, the AD-RB or, with a time stamp
    // asked for and not for AD-RB, the AD-RT 2.3 policy) that the key must
    // sign with SHA512withRSA. Step two: the attached package around that
    // signature, the certificate alone beside it. Both steps rebuild the
    // attributes, so both need the same date, content, certificate and
    // parameters; an absent date is now in each call. No time stamp is
    // requested. A date outside 1950-2049 is a SignerException.
    std::vector<std::uint8_t> getBytesToSign(std::optional<platform::DateValue> date,
                                             std::span<const std::uint8_t> data,
                                             const platform::X509Certificate& certificate) const;
    std::vector<std::uint8_t> generateCMSPackage(std::optional<platform::DateValue> date,
                                                 std::span<const std::uint8_t> data,
                                                 const platform::X509Certificate& certificate,
                                                 std::span<const std::uint8_t> signature) const;
    // A new package with one signer per alias of the parameters.
    std::vector<std::uint8_t> sign(std::span<const std::uint8_t> data) const override;
    // The package with a signature time stamp on each signer whose
    // certificate serial number is `serialNumber` and that has none yet;
    // the signers' other unsigned attributes are kept. No such signer: a
    // SignerException.
    std::vector<std::uint8_t> timestampPKCS7(std::span<const std::uint8_t> cms,
                                             const platform::BigInteger& serialNumber) const;
    // Whether the package holds `data` and all its signers check, each
    // signing-certificate attribute naming the certificate checked with, and
    // the first signer's time stamp, when it has one, is a valid token over
    // its signature value. With trust anchors in the parameters, each
    // signer's certificate and the first signer's time-stamp authority must
    // also chain to them (a token that leaves its certificate out is then
    // checked with the anchors' certificate); without, this checks integrity
    // only.
    bool verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const override;

private:
    std::shared_ptr<PKCS7SignatureParameters> parameters_;
};

}  // namespace digitalsignatures::sign::impl
