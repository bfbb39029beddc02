#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <p11-kit/pkcs11.h>

#include "platform/X509Certificate.hpp"
#include "platform/pkcs11/Pkcs11Session.hpp"

namespace digitalsignatures::extension::pkcs11 {

// Where a probe found the certificate: the slot's position among the slots
// with a token present, and what identifies that token, so that the login
// later goes to the very same token.
struct SlotProbeResult {
    std::size_t position;
    CK_SLOT_ID slotId;
    std::string tokenSerial;
};

// Looks for a certificate on every token of one module without a PIN: a
// public read-only session per slot, the certificate objects compared by
// public key. Every step is written to the host log.
class PKCS11SlotProbe {
public:
    PKCS11SlotProbe() = delete;

    // Absent when the module does not hold the certificate or cannot be
    // probed. Never fails. Leaves the module initialised for its other users.
    static std::optional<SlotProbeResult> discoverCertificateSlotViaCKI(const std::string& modulePath,
                                                                        const platform::X509Certificate& certificate);

    // True when a certificate object of the session carries the same public key.
    static bool findCertificateInPublicSession(const platform::pkcs11::Pkcs11Session& session,
                                               const platform::X509Certificate& certificate);

    // The attribute's bytes by the two-call read; absent when unavailable.
    static std::optional<std::vector<std::uint8_t>> getAttributeValueViaCKI(
        const platform::pkcs11::Pkcs11Session& session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type);

    // Same SubjectPublicKeyInfo. Never fails.
    static bool publicKeysMatch(const platform::X509Certificate& a, const platform::X509Certificate& b) noexcept;
};

}  // namespace digitalsignatures::extension::pkcs11
