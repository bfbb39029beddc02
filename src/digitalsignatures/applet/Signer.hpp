#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BigInteger.hpp"
#include "platform/PropertiesTable.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/keystore/PrivateKey.hpp"

namespace digitalsignatures::applet {

// The property-configured signer a front end drives: it sets the
// properties, asks which passwords it must ask its user for, initialises
// the key store, lists the certificates that have keys and signs or
// co-signs content into CAdES packages.
class Signer {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Absent: no password given.
    using Password = std::optional<std::string_view>;
    using KeyCertificates = std::map<std::string, platform::X509CertificatePtr>;

    virtual ~Signer() = default;

    // `cms` with one more signer over `data`, the key of `alias`.
    virtual Bytes cosignAndGenerateCMSPackage(std::span<const std::uint8_t> cms, std::span<const std::uint8_t> data,
                                              std::string_view alias, Password password, bool useTimestamp,
                                              bool useTimestampForADRB) const = 0;
    // The certificate of every key entry, by alias.
    virtual KeyCertificates getAllKeyCertificates() const = 0;
    // Absent when the alias holds no private key.
    virtual std::shared_ptr<const platform::PrivateKey> getAssociatedPrivateKey(std::string_view alias,
                                                                                Password password) const = 0;
    // Absent when the alias holds no certificate.
    virtual platform::X509CertificatePtr getCertificate(std::string_view alias) const = 0;
    // Opens and loads the key store; until that succeeds the signer is not
    // initialised.
    virtual void initialize(Password password) = 0;
    virtual bool isInitialized() const = 0;
    virtual bool isKeyAccessNeeded() const = 0;
    virtual bool isKeyStorePasswordNeeded() const = 0;
    virtual void setProperties(const platform::PropertiesTable& properties) = 0;
    // A new attached package over `data`, signed with the key of `alias`.
    virtual Bytes signAndGenerateCMSPackage(std::span<const std::uint8_t> data, std::string_view alias,
                                            Password password, bool useTimestamp,
                                            bool useTimestampForADRB) const = 0;
    // Not offered: signing e-mail text is not built.
    virtual Bytes signPlainTextEmailSHA1(std::span<const std::uint8_t> text, std::string_view alias,
                                         Password password) const = 0;
    // The package with a time stamp on the signers whose certificate has
    // that serial number.
    virtual Bytes timestampPKCS7(std::span<const std::uint8_t> cms,
                                 const platform::BigInteger& serialNumber) const = 0;
};

}  // namespace digitalsignatures::applet
