/*
 * Checks signatures with a certificate's public key and cannot sign. verify first applies the
 * certificate's key usage, then decodes the key and leaves the signature itself to
 * detail::verifyWith.
 */
#include "digitalsignatures/sign/impl/CertificateSigner.hpp"

#include <algorithm>

#include "digitalsignatures/sign/SignerException.hpp"
#include "digitalsignatures/sign/impl/detail/KeySigning.hpp"
#include "digitalsignatures/util/Assert.hpp"
#include "platform/UnsupportedOperationError.hpp"
#include "platform/keys/InvalidKeyError.hpp"

namespace digitalsignatures::sign::impl {

namespace {

constexpr std::string_view KEY_USAGE = "2.5.29.15";

// Only a critical key usage binds a verifier; a non-critical one is advice.
void requireSigningUse(const platform::X509Certificate& certificate) {
    const auto critical = certificate.getCriticalExtensionOIDs();
    if (!critical || std::find(critical->begin(), critical->end(), KEY_USAGE) == critical->end()) return;
    const auto usage = certificate.getKeyUsage();
    // Bit 0 is digitalSignature. A critical usage with only keyCertSign, bit 5, is refused, as is
    // one that reads as absent or empty.
    if (usage && !usage->empty() && (*usage)[0]) return;
    throw SignerException(std::make_exception_ptr(
        platform::InvalidKeyError("Wrong key usage")));
}

}  // namespace

CertificateSigner::CertificateSigner(platform::X509CertificatePtr certificate, SignatureType signType)
    : certificate_(std::move(certificate)), signType_(signType) {
    // Tests the member because the parameter has already been moved from.
    util::Assert::notNull(certificate_, "certificate");
}

std::vector<std::uint8_t> CertificateSigner::sign(std::span<const std::uint8_t>) const {
    // A certificate holds no private key.
    throw platform::UnsupportedOperationError();
}

bool CertificateSigner::verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const {
    // An unsuitable certificate raises before the signature is looked at, so it cannot be mistaken
    // for a false result.
    requireSigningUse(*certificate_);
    platform::PublicKeyPtr key;
    try {
        key = platform::PublicKey::fromX509(certificate_->getPublicKeyEncoded());
    } catch (const platform::Exception&) {
        throw SignerException(std::current_exception());
    }
    return detail::verifyWith(*key, signType_, data, signature);
}

}  // namespace digitalsignatures::sign::impl
