// TalvorHostExtension: the private-key lookup behind "sign".
#include <charconv>
#include <cstdlib>

#include "digitalsignatures/extension/TalvorHostExtension.hpp"
#include "digitalsignatures/extension/Utils.hpp"
#include "platform/Exception.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/Ascii.hpp"

namespace digitalsignatures::extension {

namespace {

// Replaces the "inexistente" reason once a certificate with the wanted serial has turned up, so
// the page can tell a missing certificate from one whose key could not be reached.
constexpr std::string_view KEY_INACCESSIBLE = "Chave privada do certificado inacess\xC3\x83\xC2\xADvel";
constexpr std::string_view ICP_POLICY_PREFIX = "2.16.76.1.2.";
// The arrow and the dash as the log has always stored them.
constexpr std::string_view ARROW = " \xC3\xA2\xE2\x80\xA0\xE2\x80\x99 ";
constexpr std::string_view DASH = "\xC3\xA2\xE2\x82\xAC\xE2\x80\x9D";

// Reads the number up to the first dot, or the whole text when there is no dot: "3.5" gives 3.
// Throws on an empty, non-numeric or overflowing number; isHardwareCertificate catches that and
// answers software.
int policyType(std::string_view arcs) {
    std::string_view number = arcs.substr(0, arcs.find('.'));
    int n = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    // from_chars stops at the first non-digit and still reports success, so "3a" would pass as 3
    // without the check that it reached the end.
    if (ec != std::errc() || end != number.data() + number.size() || number.empty())
        throw platform::Exception("For input string: \"" + std::string(number) + "\"");
    return n;
}

}  // namespace

// Goes through the store's aliases and returns the first key it can get. A match without a
// reachable key does not end the search, so another entry with the same serial still gets its
// turn. The reason is filled before the outcome is known and is not cleared on success; it means
// something only when nullptr comes back.
std::shared_ptr<const pkcs11::CertificatePrivateKey> TalvorHostExtension::getPrivateKey(const std::string& serial,
                                                                                        bool hardToken,
                                                                                        ReasonHolder& reason) {
    // Both sides of the comparison go through normalizeSerial; changing one without the other
    // would make every lookup miss.
    const std::string wanted = normalizeSerial(serial);
    reason.set("Serial " + serial + " de certificado inexistente");
    const char* force = std::getenv("TALVOR_FORCE_PKCS11");
    Utils::log(std::string("TALVOR_FORCE_PKCS11 env variable: ") + (force ? force : "null"));
    // The value "true" in any letter case turns this on; an unset variable or another value leaves
    // the choice of path to the certificate's type.
    const bool forced = force && platform::ascii::equalsIgnoreCase(force, "true");
    if (!keyStore) throw platform::Exception("No certificate store on this system");

    for (const std::string& alias : keyStore->aliases()) {
        Utils::log("Verifying certificate with alias : " + alias);
        std::shared_ptr<const platform::X509Certificate> certificate;
        try {
            certificate = keyStore->getCertificate(alias);
        } catch (const std::exception& e) {
            // One certificate that cannot be decoded must not hide the others.
            Utils::log("Cert : " + alias + " cannot be read " + platform::messageOf(e));
        }
        // Reached with a null certificate both when the store returned none and when decoding
        // threw above, so both cases move on to the next alias.
        if (!certificate) {
            Utils::log("No certificate found for alias: " + alias);
            continue;
        }
        const std::string decimal = certificate->getSerialNumber().toDecimal();
        const std::string own = normalizeSerial(decimal);
        Utils::log("Comparing certificate serial : '" + own + "' (original: " + decimal +
                   ") with serial selected : '" + wanted + "'");
        if (!platform::ascii::equalsIgnoreCase(own, wanted)) continue;

        // Stays in place if the key turns out to be unreachable, even when later aliases do not
        // match.
        reason.set(std::string(KEY_INACCESSIBLE));
        const bool keyEntry = keyStore->isKeyEntry(alias);
        Utils::log(std::string("Certificate serial FOUND - Has private key: ") + (keyEntry ? "true" : "false"));
        const bool hardware = isHardwareCertificate(*certificate);
        Utils::log(std::string("Certificate type: ") + (hardware ? "A3/A4 (hardware)" : "A1/A2 (software)"));

        std::shared_ptr<const pkcs11::CertificatePrivateKey> found;
        // The token comes first for hardware certificates or when forced, and the store is the
        // fallback. An A3 certificate whose token lookup returns null is still tried in the store
        // if its alias is a key entry; an A1 certificate goes straight to the store.
        if (hardware || forced) found = getPrivateKeyFromPKCS11(*certificate);
        if (!found && keyEntry) found = getPrivateKeyFromCAPI(alias);
        if (found) return found;
    }

    // Second chance on macOS, after the main store gave no key. sign() passes the host's own
    // isHardToken as hardToken, so for its requests the two flags agree.
    if (isMac && isHardToken && hardToken) {
        // The token store is opened on first need and kept in the member. It can still be null
        // after the load, hence the second test.
        if (!osxKeyStore) loadOSXPKCS11Keystore();
        if (osxKeyStore) {
            for (const std::string& alias : osxKeyStore->aliases()) {
                auto certificate = osxKeyStore->getCertificate(alias);
                if (!certificate || !platform::ascii::equalsIgnoreCase(normalizeSerial(certificate->getSerialNumber().toDecimal()),
                                                           wanted))
                    continue;
                reason.set(std::string(KEY_INACCESSIBLE));
                // The reason is already narrowed here, so a certificate without a key entry is
                // reported as inaccessible and not as missing.
                if (!osxKeyStore->isKeyEntry(alias)) continue;
                return std::make_shared<pkcs11::CertificatePrivateKey>(osxKeyStore->getKey(alias, nullptr));
            }
        }
    }
    return nullptr;
}

// Asks the store for the key in up to two passes. An exception in either pass is logged and
// swallowed, so a failure here returns nullptr and getPrivateKey goes on to its next alias.
std::shared_ptr<const pkcs11::CertificatePrivateKey> TalvorHostExtension::getPrivateKeyFromCAPI(
    const std::string& alias) {
    // The keychain wants a password for key reads; its value does not matter.
    const platform::Secret placeholder("KXQVZ");
    // Points at the local above, so it is valid for both passes below and must not be kept beyond
    // this call.
    const platform::Secret* password = isMac && !isWindows ? &placeholder : nullptr;
    try {
        if (auto key = keyStore->getKey(alias, password)) {
            Utils::log("Private key obtained via CAPI (getKey) for alias: " + alias);
            return std::make_shared<pkcs11::CertificatePrivateKey>(std::move(key));
        }
    } catch (const std::exception& e) {
        Utils::log("getKey() failed (may require PIN from token): " + platform::messageOf(e));
    }
    // Control arrives here after a null key and also after an exception.
    Utils::log("getKey() returned null, trying getEntry()...");
    try {
        // A store entry is a key entry, a certificate entry or nothing; only
        // a key entry carries a key.
        if (keyStore->isKeyEntry(alias)) {
            if (auto key = keyStore->getKey(alias, password)) {
                Utils::log("Private key obtained via CAPI (getEntry) for alias: " + alias);
                return std::make_shared<pkcs11::CertificatePrivateKey>(std::move(key));
            }
            Utils::log("getEntry() did not return PrivateKeyEntry. Entry type: null");
        } else {
            Utils::log(std::string("getEntry() did not return PrivateKeyEntry. Entry type: ") +
                       (keyStore->getCertificate(alias) ? "TrustedCertificateEntry" : "null"));
        }
    } catch (const std::exception& e) {
        Utils::log("getEntry() failed: " + platform::messageOf(e));
    }
    return nullptr;
}

// Returns nullptr for every kind of failure, which lets getPrivateKey fall back to the store.
std::shared_ptr<const pkcs11::CertificatePrivateKey> TalvorHostExtension::getPrivateKeyFromPKCS11(
    const platform::X509Certificate& certificate) {
    // On macOS token keys are reached through osxKeyStore at the end of getPrivateKey, not by this
    // path.
    if (isMac && !isWindows) return nullptr;
    std::shared_ptr<const pkcs11::CertificatePrivateKey> key;
    try {
        Utils::log("Attempting PKCS#11 for certificate: " + certificate.getSubjectName());
        key = tryGetPrivateKeyFromWindowsPKCS11Token(certificate);
    } catch (const std::exception& e) {
        // The token way never fails the lookup: the store way comes next.
        Utils::log("Token key lookup failed: " + platform::messageOf(e));
        key = nullptr;
    }
    if (key) return key;
    Utils::log("Failed to retrieve private key from hardware token.");
    return nullptr;
}

// The first policy identifier with the ICP prefix decides; later ones are not looked at. No
// extension, no matching identifier and any error all count as software, and then the token is not
// tried unless it is forced.
bool TalvorHostExtension::isHardwareCertificate(const platform::X509Certificate& certificate) {
    try {
        const auto ids = certificate.getPolicyIdentifiers();
        if (!ids) {
            Utils::log("No Certificate Policies extension found " + std::string(DASH) + " assuming software (A1)");
            return false;
        }

        // Collects the identifiers passed over, for the log line written when none of them
        // matched.
        std::string all;
        for (const std::string& oid : *ids) {
            if (!all.empty()) all += ", ";
            all += oid;
            if (!oid.starts_with(ICP_POLICY_PREFIX)) continue;
            const int n = policyType(std::string_view(oid).substr(ICP_POLICY_PREFIX.size()));
            // The last two digits decide, so 3 and 103 both count as hardware. For
            // "2.16.76.1.2.3.5" the part after the prefix is "3.5", policyType gives 3, and the
            // answer is true; "2.16.76.1.2.1.5" gives 1 and false.
            const bool hardware = n % 100 == 3 || n % 100 == 4;
            Utils::log("ICP-Brasil policy OID: " + oid + std::string(ARROW) + "type=" + std::to_string(n) +
                       std::string(ARROW) + (hardware ? "HARDWARE (A3/A4)" : "SOFTWARE (A1/A2)"));
            return hardware;
        }
        Utils::log("No ICP-Brasil policy OID found " + std::string(DASH) +
                   " assuming software (A1). All policy OIDs: [" + all + "]");
        return false;
    } catch (const std::exception& e) {
        Utils::log("Error detecting certificate type: " + platform::messageOf(e) + " " + std::string(DASH) +
                   " assuming software (A1)");
        return false;
    }
}

}  // namespace digitalsignatures::extension
