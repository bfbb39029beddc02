/*
 * Finds out which slot of a PKCS#11 module holds a given certificate, without logging in. The
 * module is loaded, its slots with a token are listed, and each gets a session in turn whose
 * certificate objects are compared by public key until the first match. Pkcs11Error is caught next
 * to the call that raised it, so the log can name that call. A slot that cannot be opened or
 * searched, or an object that cannot be read, is passed over; a failure to load the module or list
 * its slots ends the probe with an empty result.
 */
#include "digitalsignatures/extension/pkcs11/PKCS11SlotProbe.hpp"

#include "digitalsignatures/extension/Utils.hpp"
#include "platform/pkcs11/Pkcs11Error.hpp"
#include "platform/pkcs11/Pkcs11Module.hpp"

namespace digitalsignatures::extension::pkcs11 {

using platform::pkcs11::Pkcs11Error;
using platform::pkcs11::Pkcs11Module;
using platform::pkcs11::Pkcs11ObjectSearch;
using platform::pkcs11::Pkcs11Session;
using platform::pkcs11::rvHex;

std::optional<SlotProbeResult> PKCS11SlotProbe::discoverCertificateSlotViaCKI(
    const std::string& modulePath, const platform::X509Certificate& certificate) {
    try {
        std::shared_ptr<Pkcs11Module> module;
        try {
            module = Pkcs11Module::load(modulePath);
        } catch (const Pkcs11Error& e) {
            // Loading raises a call failure only for C_Initialize.
            Utils::log("  C_Initialize failed: 0x" + rvHex(e.rv()));
            return std::nullopt;
        }

        CK_ULONG count = 0;
        try {
            count = module->slotCount(true);
        } catch (const Pkcs11Error& e) {
            Utils::log("  C_GetSlotList (count) failed: 0x" + rvHex(e.rv()));
            return std::nullopt;
        }
        if (count == 0) {
            Utils::log("  No slots with token present");
            return std::nullopt;
        }
        std::vector<CK_SLOT_ID> slots;
        try {
            // The position returned later is an index into this list, not a slot ID: with IDs [0,
            // 3], a match in slot 3 gives position 1 and slotId 3.
            slots = module->slotList(true, count);
        } catch (const Pkcs11Error& e) {
            Utils::log("  C_GetSlotList (list) failed: 0x" + rvHex(e.rv()));
            return std::nullopt;
        }

        std::string list = "[";
        for (std::size_t i = 0; i < slots.size(); ++i) list += (i ? ", " : "") + std::to_string(slots[i]);
        Utils::log("  Slots found: " + list + "]");

        for (std::size_t i = 0; i < slots.size(); ++i) {
            const auto id = std::to_string(slots[i]);
            Utils::log("  Checking slot " + std::to_string(i) + " (ID: " + id + ")...");
            // Declared inside the loop, so one slot's session object is destroyed before the next
            // slot is opened.
            std::optional<Pkcs11Session> session;
            try {
                session.emplace(module, slots[i]);
            } catch (const Pkcs11Error& e) {
                // An empty or unusable slot (a spare uninitialised one) does not end the probe.
                Utils::log("    C_OpenSession failed: 0x" + rvHex(e.rv()));
                continue;
            }
            if (findCertificateInPublicSession(*session, certificate)) {
                Utils::log("    Certificate FOUND in slot " + std::to_string(i) + " (ID: " + id + ")");
                const auto info = module->tokenInfo(slots[i]);
                // The serial number is a fixed-width field padded with blanks and has no
                // terminating null, so its size is passed along.
                return SlotProbeResult{i, slots[i],
                                       platform::pkcs11::paddedText(info.serialNumber, sizeof info.serialNumber)};
            }
            Utils::log("    Certificate not in this slot");
        }
        return std::nullopt;
    } catch (...) {
        // What the inner handlers do not catch also becomes "not found", which lets the caller go
        // on to its next library.
        const auto failure = std::current_exception();
        Utils::log("  CKI discovery failed for " + modulePath + ": " + platform::messageOf(failure));
        Utils::logTrace(failure);
        return std::nullopt;
    }
}

bool PKCS11SlotProbe::findCertificateInPublicSession(const Pkcs11Session& session,
                                                     const platform::X509Certificate& certificate) {
    CK_OBJECT_CLASS certClass = CKO_CERTIFICATE;
    // The template only points at certClass, so both must stay alive while the search is started.
    CK_ATTRIBUTE tmpl{CKA_CLASS, &certClass, sizeof certClass};
    std::vector<CK_OBJECT_HANDLE> handles;
    {
        // The enclosing block ends the search object's life before the attribute reads begin; only
        // the handles are kept.
        std::optional<Pkcs11ObjectSearch> search;
        try {
            search.emplace(session, std::span(&tmpl, 1));
        } catch (const Pkcs11Error& e) {
            Utils::log("    C_FindObjectsInit failed: 0x" + rvHex(e.rv()));
            return false;
        }
        try {
            // However many objects the token holds: no certificate is left out.
            handles = search->all();
        } catch (const Pkcs11Error& e) {
            Utils::log("    C_FindObjects failed: 0x" + rvHex(e.rv()));
            return false;
        }
    }
    Utils::log("    Found " + std::to_string(handles.size()) + " certificate object(s) in public session");

    for (std::size_t k = 0; k < handles.size(); ++k) {
        const auto value = getAttributeValueViaCKI(session, handles[k], CKA_VALUE);
        // An object without a readable value is skipped, as is one that does not parse below, so a
        // bad entry does not hide a good one behind it.
        if (!value) continue;
        platform::X509CertificatePtr found;
        try {
            found = platform::X509Certificate::fromDer(*value);
        } catch (const std::exception& e) {
            Utils::log("    Could not parse certificate object #" + std::to_string(k + 1) + ": " +
                       platform::messageOf(e));
            continue;
        }
        // Comparing keys instead of whole certificates also accepts another certificate issued for
        // the same key, such as a renewed one.
        if (publicKeysMatch(certificate, *found)) {
            Utils::log("    Public key MATCH at object #" + std::to_string(k + 1) + ": " + found->getSubjectName());
            return true;
        }
    }
    return false;
}

std::optional<std::vector<std::uint8_t>> PKCS11SlotProbe::getAttributeValueViaCKI(const Pkcs11Session& session,
                                                                                 CK_OBJECT_HANDLE object,
                                                                                 CK_ATTRIBUTE_TYPE type) {
    CK_ULONG length = 0;
    try {
        length = session.attributeLength(object, type);
    } catch (const Pkcs11Error& e) {
        Utils::log("      C_GetAttributeValue (size) failed: 0x" + rvHex(e.rv()));
        return std::nullopt;
    }
    // CK_UNAVAILABLE_INFORMATION has all its bits set; taken as a length it would ask for an
    // impossibly large buffer.
    if (length == 0 || length == CK_UNAVAILABLE_INFORMATION) return std::nullopt;
    try {
        return session.attributeValue(object, type, length);
    } catch (const Pkcs11Error& e) {
        Utils::log("      C_GetAttributeValue (value) failed: 0x" + rvHex(e.rv()));
        return std::nullopt;
    }
}

bool PKCS11SlotProbe::publicKeysMatch(const platform::X509Certificate& a,
                                      const platform::X509Certificate& b) noexcept {
    try {
        // The encodings are compared byte for byte, so the algorithm identifier has to agree as
        // well as the key itself.
        return a.getPublicKeyEncoded() == b.getPublicKeyEncoded();
    } catch (...) {
        Utils::log("Error comparing public keys: " + platform::messageOf(std::current_exception()));
        return false;
    }
}

}  // namespace digitalsignatures::extension::pkcs11
