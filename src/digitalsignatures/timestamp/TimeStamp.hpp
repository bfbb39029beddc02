#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/BigInteger.hpp"
#include "platform/DateText.hpp"
#include "platform/X509Certificate.hpp"

namespace digitalsignatures::timestamp {

// The values of one time stamp, filled by setters; nothing is checked.
class TimeStamp {
public:
    virtual ~TimeStamp() = default;

    virtual const std::vector<platform::X509CertificatePtr>& getCertificates() const { return certificates_; }
    // The TSTInfo encoding carried in the token; absent when it was not at hand.
    virtual const std::optional<std::vector<std::uint8_t>>& getContent() const { return content_; }
    virtual platform::DateValue getDate() const { return date_; }
    // The whole token (a ContentInfo holding a SignedData).
    virtual const std::vector<std::uint8_t>& getEncoded() const { return encoded_; }
    // The hashed message of the token's imprint.
    virtual const std::vector<std::uint8_t>& getHash() const { return hash_; }
    // Absent when the token has no nonce.
    virtual const std::optional<platform::BigInteger>& getNonce() const { return nonce_; }
    virtual const platform::BigInteger& getSerialNumber() const { return serialNumber_; }

    virtual void setCertificates(std::vector<platform::X509CertificatePtr> v) { certificates_ = std::move(v); }
    virtual void setContent(std::optional<std::vector<std::uint8_t>> v) { content_ = std::move(v); }
    virtual void setDate(platform::DateValue v) { date_ = v; }
    virtual void setEncoded(std::vector<std::uint8_t> v) { encoded_ = std::move(v); }
    virtual void setHash(std::vector<std::uint8_t> v) { hash_ = std::move(v); }
    virtual void setNonce(std::optional<platform::BigInteger> v) { nonce_ = std::move(v); }
    virtual void setSerialNumber(platform::BigInteger v) { serialNumber_ = std::move(v); }

private:
    std::optional<platform::BigInteger> nonce_;
    platform::BigInteger serialNumber_;
    platform::DateValue date_{};
    std::vector<std::uint8_t> encoded_;
    std::vector<std::uint8_t> hash_;
    std::optional<std::vector<std::uint8_t>> content_;
    std::vector<platform::X509CertificatePtr> certificates_;
};

}  // namespace digitalsignatures::timestamp
