#pragma once
// Console program: verifies a PKCS#7 package against trust anchors, or signs
// content into an attached SignedData whose signature carries a time stamp.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "digitalsignatures/store/JCAStore.hpp"
#include "digitalsignatures/store/StoreEntry.hpp"
#include "platform/CertPath.hpp"
#include "platform/Secret.hpp"
#include "platform/X509Certificate.hpp"

namespace digitalsignatures::applet {

class TestPKCS7 {
public:
    static int main(int argc, const char* const* argv);

    void setAlias(std::string alias) { alias_ = std::move(alias); }
    void setKeystoreLocation(std::string location) { keystoreLocation_ = std::move(location); }
    void setPassword(std::string_view password) { password_ = platform::Secret(password); }
    void setKeyPassword(std::string_view password) { keyPassword_ = platform::Secret(password); }
    void setTsaUrl(std::string url) { tsaUrl_ = std::move(url); }

    // The JKS store at the location, opened with the password.
    void initKeystore();
    // The alias's key entry (key and chain), fetched once.
    const store::PrivateKeyEntry& getPrivateKey();
    void initalizePrivateKey();

    // An attached SignedData over the content: SHA-1, SHA1withRSA,
    // contentType, signingTime and messageDigest signed, the signature value
    // time-stamped. A missing token fails.
    std::vector<std::uint8_t> sign(std::span<const std::uint8_t> content);
    // The same package built by signing first and stamping the finished
    // SignerInfo, then read back and encoded again.
    std::vector<std::uint8_t> signOldWay(std::span<const std::uint8_t> content);
    // The encoded token for a SHA-1 digest, from the time-stamp address.
    std::vector<std::uint8_t> timestamp(std::span<const std::uint8_t> digest) const;

    // True when the package has signers and every one verifies with its
    // certificate, a signing-certificate attribute it carries names that
    // certificate, and the certificate chains to the anchors. Prints why on
    // standard error when not.
    static bool verifyPKCS7Data(std::span<const std::uint8_t> pkcs7, const platform::TrustAnchors& anchors);

private:
    std::string alias_;
    std::optional<platform::Secret> password_;
    std::optional<platform::Secret> keyPassword_;
    std::shared_ptr<store::JCAStore> keystore_;
    std::string keystoreLocation_;
    std::string tsaUrl_;
    std::shared_ptr<const store::PrivateKeyEntry> privateKey_;
};

}  // namespace digitalsignatures::applet
