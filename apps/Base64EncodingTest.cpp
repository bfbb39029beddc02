// Base64 variants, a raw RSA signature over a fixed signed-attribute set,
// and the digest of a fixed text.
#include <chrono>
#include <cstdint>
#include <memory>
#include <iostream>
#include <sstream>
#include <string_view>

#include "digitalsignatures/sign/PKCS7SignatureParameters.hpp"
#include "digitalsignatures/sign/impl/BouncyCastlePKCS7Signer.hpp"
#include "digitalsignatures/store/utils/StoreUtils.hpp"
#include "platform/CommandLine.hpp"
#include "platform/DigestAlgorithm.hpp"
#include "platform/codec/Base64.hpp"

namespace {

// contentType data and the messageDigest of "A" (SHA-256), as a signer signs them.
constexpr std::string_view SIGNED_ATTRIBUTES =
    "MUswGAYJKoZIhvcNAQkDMQsGCSqGSIb3DQEHATAvBgkqhkiG9w0BCQQxIgQgVZrq0IJk1XldOQlxjN0Fq9SVcuhP5VWQ7vMaiKCP3/0=";
// The texts from here on are fixed, so the Base64 and digest lines built from them repeat from run
// to run; the signature depends on the key store and the last block on the clock.
constexpr std::string_view SAMPLE_TEXT = "Texto de exemplo em Base64";
constexpr std::string_view REVERT = "VGV4dG8gcmV2ZXJ0aWRv";
// This form and STANDARD_FORM carry the same ten bytes. The URL-safe one swaps '+' for '-' and '/'
// for '_' and drops the padding: 14 characters hold 84 bits, which is 80 bits of data and 4
// unused, so the standard form needs "==" to reach 16 characters.
constexpr std::string_view URL_SAFE_FORM = "-vv8_f7_Pz8-Pg";
constexpr std::string_view STANDARD_FORM = "+vv8/f7/Pz8+Pg==";
constexpr std::string_view SAMPLE_WORD = "Talvor";
constexpr std::string_view DIGEST_TEXT = "Texto para digest";

// The span borrows the characters of the text and copies nothing, so the text must outlive it; the
// callers here pass constants and a literal, which last for the whole program.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// An array's identity, not its bytes.
std::string identityText(const std::vector<std::uint8_t>& bytes) {
    // Prints the address of the vector's buffer in hex, so the line differs between runs even when
    // the signature bytes are the same.
    std::ostringstream text;
    text << "[B@" << std::hex << reinterpret_cast<std::uintptr_t>(bytes.data());
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    using platform::base64::Layout;
    return platform::runConsoleProgram(
        "Base64EncodingTest", "Base64EncodingTest --keystore=FILE.p12 (password: --keystore-password-file=PATH or TALVOR_KEYSTORE_PASSWORD)", [&] {
            const platform::CommandLine settings(argc, argv, {"keystore", "keystore-password-file"});
            const auto password = settings.requireSecret("KEYSTORE_PASSWORD");
            const auto store = digitalsignatures::store::utils::StoreUtils::readFile(
                digitalsignatures::store::KeyStoreType::PKCS12, settings.path("keystore"), password.view());
            const auto entry =
                digitalsignatures::store::utils::StoreUtils::getPrivateKeyEntry(*store, std::nullopt, password.view());

            const auto toSign = platform::base64::decode(SIGNED_ATTRIBUTES);
            const auto signature = entry->getValue()->sign(platform::SignatureScheme::SHA256_RSA, toSign);
            std::cout << "Assinatura : " << identityText(signature) << '\n'
                      << "Assinatura Base64 : " << platform::base64::encode(signature, Layout::UrlSafe) << '\n'
                      << "Texto em Base64 : " << platform::base64::encode(SAMPLE_TEXT, Layout::UrlSafe) << '\n';
            const auto reverted = platform::base64::decode(REVERT);
            std::cout << "Revert : " << std::string(reverted.begin(), reverted.end()) << '\n';
            const bool same = platform::base64::decode(URL_SAFE_FORM) == platform::base64::decode(STANDARD_FORM);
            std::cout << "Resultado comparacao : " << (same ? "true" : "false") << '\n'
                      << "Texto Exemplo : " << platform::base64::encode(SAMPLE_WORD, Layout::Standard) << '\n'
                      << "Digest : "
                      << platform::base64::encode(platform::digest(platform::DigestAlgorithm::SHA256, bytesOf(DIGEST_TEXT)),
                                                  Layout::Standard)
                      << std::endl;

            auto parameters = std::make_shared<digitalsignatures::sign::PKCS7SignatureParameters>();
            parameters->setCryptAlg("SHA256WITHRSA");
            const digitalsignatures::sign::impl::BouncyCastlePKCS7Signer signer(parameters);
            const auto bytesToSign = signer.getBytesToSign(
                std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()), bytesOf("A"),
                *entry->getChain()->front());
            std::cout << "Byte array Size : " << bytesToSign.size() << '\n'
                      << "Digest to Sign : " << platform::base64::encode(bytesToSign, Layout::Standard) << std::endl;
            return same ? platform::EXIT_DONE : 1;
        });
}
