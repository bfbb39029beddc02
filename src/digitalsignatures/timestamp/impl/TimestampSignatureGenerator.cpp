/*
 * Wraps an encoded time-stamp request in a signed CMS message, with the key and certificate found
 * under one key-store alias. Both are looked up before the builder is set up, so a missing one
 * fails before anything is signed. The socket exchange sends the result in place of the plain
 * request.
 */
#include "digitalsignatures/timestamp/impl/TimestampSignatureGenerator.hpp"

#include <chrono>

#include "digitalsignatures/timestamp/TimeStampException.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/cms/SignedData.hpp"

namespace digitalsignatures::timestamp::impl {

std::vector<std::uint8_t> TimestampSignatureGenerator::signTimestampRequest(const platform::KeyStore& keyStore,
                                                                            std::string_view alias,
                                                                            const platform::Secret* password,
                                                                            const std::vector<std::uint8_t>& request) {
    const auto key = keyStore.getKey(alias, password);
    if (!key) throw TimeStampException("no private key for " + std::string(alias));
    auto certificate = keyStore.getCertificate(alias);
    if (!certificate) throw TimeStampException("no certificate for " + std::string(alias));
    platform::cms::SignedDataBuilder builder;
    builder.setContent(request);
    platform::cms::SignerSetup setup;
    setup.certificate = certificate;
    setup.digest = platform::DigestAlgorithm::SHA1;
    // Rounded down to whole milliseconds, as the system clock may tick finer: 12.3459 s becomes
    // 12.345 s.
    setup.signingTime = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    builder.addSigner(setup, *key);
    // The signer entry only refers to the certificate, so the certificate itself is added for the
    // receiver.
    builder.addCertificate(*certificate);
    return builder.encode();
}

}  // namespace digitalsignatures::timestamp::impl
