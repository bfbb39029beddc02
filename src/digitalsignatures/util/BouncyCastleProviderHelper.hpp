#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Der.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/X509Certificate.hpp"

namespace digitalsignatures::util {

// Makes sure the cryptography library's algorithms are loaded before
// anything asks for them, and converts between certificate and name forms.
class BouncyCastleProviderHelper final {
public:
    BouncyCastleProviderHelper() = delete;

    // The name under which callers ask for the cryptography library.
    static constexpr std::string_view PROVIDER_NAME = "BC";

    // Loads the library's algorithm providers once per process (every
    // operation below does it first); later calls change nothing.
    static void ensureRegistered();

    // The certificate with the same DER encoding as the library's object.
    // Throws platform::CertificateParsingError.
    static platform::X509CertificatePtr getCertificate(const X509* certificate);
    // The first common-name value (DER order) of the name; without one, the
    // whole name as text: RDNs in DER order joined by ",", RFC 4514 escaping.
    static std::string getName(const X509_NAME* name);
    // The first DER object of the bytes (bytes after it are ignored); absent
    // for empty bytes. Throws platform::der::DerError on malformed bytes. The
    // element is a view: it must not outlive the bytes.
    static std::optional<platform::der::Element> toASN1Primitive(std::span<const std::uint8_t> bytes);
    template <class A>
    static std::optional<platform::der::Element> toASN1Primitive(const std::vector<std::uint8_t, A>&&) = delete;
    // A copy of the name (same DER encoding).
    static platform::ossl::X509NamePtr toX500Name(const X509_NAME* name);
    // A name of one RDN, CN=text (UTF8String, of any length, empty
    // included). Throws platform::CertificateError when the text is not
    // UTF-8.
    static platform::ossl::X509NamePtr toX500Principal(std::string_view commonName);
};

}  // namespace digitalsignatures::util
