/*
 * Turns configuration text into settings, and the objects on a PKCS#11 token into key store
 * entries. The constructor parses the text; load() opens the module, picks the slot, compares the
 * token with the expected one before any PIN is sent, logs in, and pairs certificates with private
 * keys by CKA_ID. Later calls answer from the list built then. session_ doubles as the loaded
 * flag, which is why load() clears it first and sets it last.
 */
#include "platform/keystore/pkcs11/Pkcs11KeyStore.hpp"

#include <algorithm>
#include <charconv>
#include <set>

#include "platform/X509Certificate.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "platform/keystore/pkcs11/Pkcs11PrivateKey.hpp"
#include "platform/pkcs11/Pkcs11Error.hpp"
#include "platform/Ascii.hpp"
#include "platform/codec/Hex.hpp"

namespace platform {

namespace {

unsigned long parseNumber(std::string_view key, std::string_view value) {
    unsigned long n = 0;
    int base = 10;
    // "0x1F" gives 31, while "010" gives 10, as a leading zero does not mean octal. A bare "0x" is
    // too short for the prefix and fails below as a decimal number.
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        value.remove_prefix(2);
        base = 16;
    }
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n, base);
    // The whole value must be used up, so "12a" is refused, as are a minus sign, an empty value
    // and a number too large for unsigned long.
    if (ec != std::errc{} || end != value.data() + value.size() || value.empty())
        throw KeyStoreError("Invalid value for " + std::string(key) + ": " + std::string(value));
    return n;
}

}  // namespace

Pkcs11Config Pkcs11Config::parse(std::string_view text) {
    Pkcs11Config config;
    std::set<std::string, std::less<>> seen;
    bool inBlock = false;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a newline leaves the text empty, which ends the loop.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        line = ascii::trim(line);
        if (inBlock) {
            // Braces are not counted: the first line with a "}" closes the block, and whatever
            // else stands on that line is dropped.
            if (line.find('}') != std::string_view::npos) inBlock = false;
            continue;
        }
        if (line.empty() || line.front() == '#') continue;
        // Only the first "=" separates, so a value may contain others.
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || ascii::trim(line.substr(0, eq)).empty())
            throw KeyStoreError("Invalid configuration line " + std::to_string(lineNo) + ": " + std::string(line));
        const std::string key(ascii::trim(line.substr(0, eq)));
        std::string_view value = ascii::trim(line.substr(eq + 1));
        if (!value.empty() && value.front() == '{') {
            // A block closed on its own line, such as "{ a }", leaves the state unchanged. Block
            // values are skipped before the keyword is looked at, so they set nothing, even for a
            // known one.
            inBlock = value.find('}') == std::string_view::npos;
            continue;
        }
        // The size test keeps a value that is a single quote mark from counting as both its
        // opening and its closing quote.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        const bool known = key == "name" || key == "library" || key == "slotListIndex" || key == "slot" ||
                           key == "nssSecmodDirectory";
        if (!known) continue;
        // Unknown keywords have already been passed over, so they may repeat.
        if (!seen.insert(key).second) throw KeyStoreError("Duplicate keyword: " + key);
        if (key == "name") {
            config.name = value;
        } else if (key == "library") {
            config.library = value;
        } else if (key == "nssSecmodDirectory") {
            // Quotes are already off at this point, so the prefix is also found inside a quoted
            // value.
            if (value.starts_with("sql:")) value.remove_prefix(4);
            if (value.empty()) throw KeyStoreError("Invalid value for nssSecmodDirectory: (empty)");
            config.nssSecmodDirectory = std::string(value);
        } else if (key == "slotListIndex") {
            config.slotListIndex = parseNumber(key, value);
        } else {
            config.slot = parseNumber(key, value);
        }
    }
    if (inBlock) throw KeyStoreError("Unterminated { in configuration");
    // Either source is enough for the parser; Pkcs11KeyStore's constructor is stricter and insists
    // on a module.
    if (config.library.empty() && !config.nssSecmodDirectory) throw KeyStoreError("Missing keyword: library");
    if (config.slotListIndex && config.slot)
        throw KeyStoreError("Only one of slot and slotListIndex may be given");
    return config;
}

CK_SLOT_ID Pkcs11Config::slotOn(const pkcs11::Pkcs11Module& module) const {
    if (slot) return *slot;
    // Positions count only slots with a token present, so they shift when a token is inserted or
    // removed. With two such slots, index 1 is the last and 2 throws; with none, even the default
    // 0 throws.
    const auto slots = module.slots(true);
    const auto index = slotListIndex.value_or(0);
    if (index >= slots.size())
        throw KeyStoreError("No token at slot list index " + std::to_string(index) + " of " + library);
    return slots[index];
}

Pkcs11KeyStore::Pkcs11KeyStore(std::string_view configText, std::optional<TokenIdentity> expected,
                               PasswordSource pinSource)
    : config_(Pkcs11Config::parse(configText)), expected_(std::move(expected)), pinSource_(std::move(pinSource)) {
    // An NSS database is opened by its own store, not as a module here.
    if (config_.library.empty()) throw KeyStoreError("Missing keyword: library");
}

Pkcs11KeyStore::~Pkcs11KeyStore() = default;

void Pkcs11KeyStore::load(const Secret* pin) {
    // The old session goes first, so a load that fails further down leaves the store unloaded.
    session_.reset();
    entries_.clear();

    auto module = pkcs11::Pkcs11Module::load(config_.library);
    const CK_SLOT_ID slot = config_.slotOn(*module);
    if (expected_) {
        // The PIN goes only to the token an earlier look found in this slot.
        const auto info = module->tokenInfo(slot);
        // The serial is a fixed-width, blank-padded field without a terminating zero, so its size
        // has to be passed along.
        const auto serial = pkcs11::paddedText(info.serialNumber, sizeof info.serialNumber);
        // Both must agree: the same token in another slot is refused, and so is another token in
        // the same slot.
        if (slot != expected_->slotId || serial != expected_->serial)
            throw KeyStoreError("The token in slot " + std::to_string(slot) + " is not the one found before (serial " +
                            serial + ", expected slot " + std::to_string(expected_->slotId) + " serial " +
                            expected_->serial + ")");
    }

    auto token = std::make_shared<Pkcs11TokenSession>(pkcs11::Pkcs11Session(module, slot), pinSource_);
    auto& session = token->session;
    // Without a PIN there is no login, and a token normally hides private objects until then, so
    // certificates may be listed without their keys.
    if (pin != nullptr) session.login(*pin);

    CK_OBJECT_CLASS keyClass = CKO_PRIVATE_KEY;
    // The template points at the local variable, which must live until the search is done.
    CK_ATTRIBUTE keyTemplate{CKA_CLASS, &keyClass, sizeof keyClass};
    struct KeyObject {
        CK_OBJECT_HANDLE handle;
        std::vector<std::uint8_t> id;
        CK_KEY_TYPE type;
        bool alwaysAuthenticate;
    };
    // Keys are collected before certificates so that each certificate can look for its partner in
    // this list.
    std::vector<KeyObject> keys;
    for (auto handle : session.findObjects({&keyTemplate, 1})) {
        auto id = session.attribute(handle, CKA_ID);
        if (!id) continue;  // without an id no certificate can be paired with it
        // A token that does not report these attributes is taken to hold an RSA key that needs no
        // PIN for each use.
        keys.push_back({handle, std::move(*id), session.ulongAttribute(handle, CKA_KEY_TYPE).value_or(CKK_RSA),
                        session.boolAttribute(handle, CKA_ALWAYS_AUTHENTICATE).value_or(false)});
    }

    CK_OBJECT_CLASS certClass = CKO_CERTIFICATE;
    CK_CERTIFICATE_TYPE certType = CKC_X_509;
    CK_ATTRIBUTE certTemplate[] = {{CKA_CLASS, &certClass, sizeof certClass},
                                   {CKA_CERTIFICATE_TYPE, &certType, sizeof certType}};
    std::set<std::string, std::less<>> used;
    for (auto handle : session.findObjects(certTemplate)) {
        auto value = session.attribute(handle, CKA_VALUE);
        if (!value) continue;
        std::shared_ptr<const X509Certificate> certificate;
        try {
            certificate = X509Certificate::fromDer(*value);
        } catch (const std::exception&) {
            continue;  // not a certificate we can read; not an entry
        }
        auto id = session.attribute(handle, CKA_ID);
        auto label = session.attribute(handle, CKA_LABEL);
        std::string base = label ? std::string(label->begin(), label->end()) : std::string();
        // The fallbacks run from the label to the hex id to a fixed word, so an alias is never
        // empty.
        if (base.empty() && id) base = hex::encode(*id);
        if (base.empty()) base = "certificate";
        std::string alias = base;
        // Two labels "Sign" become "Sign" and "Sign (1)". Each candidate is checked against all
        // aliases given so far, so if "Sign (1)" was already a label, the number moves on to 2.
        for (int n = 1; used.count(alias) != 0; ++n) alias = base + " (" + std::to_string(n) + ")";
        used.insert(alias);

        Entry e{alias, std::move(certificate), std::nullopt, CKK_RSA, false};
        // An empty id identifies nothing; comparing it would pair the certificate with an
        // unrelated key whose id is empty too.
        if (id && !id->empty()) {
            // If several keys carry the same id, the first the token listed is used.
            auto k = std::find_if(keys.begin(), keys.end(), [&](const KeyObject& ko) { return ko.id == *id; });
            if (k != keys.end()) {
                e.key = k->handle;
                e.keyType = k->type;
                e.alwaysAuthenticate = k->alwaysAuthenticate;
            }
        }
        entries_.push_back(std::move(e));
    }
    // Set only once all entries are in place: after an earlier throw entries_ may be half filled,
    // but requireLoaded() keeps it out of reach.
    session_ = std::move(token);
}

void Pkcs11KeyStore::requireLoaded() const {
    if (!session_) throw KeyStoreError("Key store not loaded");
}

const Pkcs11KeyStore::Entry& Pkcs11KeyStore::entry(std::string_view alias) const {
    requireLoaded();
    // An unknown alias yields this shared empty entry, so callers read a null certificate or an
    // absent key without a check of their own.
    static const Entry none{};
    for (const auto& e : entries_)
        if (e.alias == alias) return e;
    return none;
}

CK_SLOT_ID Pkcs11KeyStore::slotId() const {
    requireLoaded();
    return session_->session.slot();
}

std::size_t Pkcs11KeyStore::size() const {
    requireLoaded();
    return entries_.size();
}

std::vector<std::string> Pkcs11KeyStore::aliases() const {
    requireLoaded();
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.alias);
    return out;
}

std::shared_ptr<const X509Certificate> Pkcs11KeyStore::getCertificate(std::string_view alias) const {
    return entry(alias).certificate;
}

bool Pkcs11KeyStore::isKeyEntry(std::string_view alias) const { return entry(alias).key.has_value(); }

std::shared_ptr<const PrivateKey> Pkcs11KeyStore::getKey(std::string_view alias, const Secret*) const {
    const auto& e = entry(alias);
    if (!e.key) return nullptr;
    // The key gets the object's handle, not key material, and shares the session because the
    // handle is of use only while that is open.
    return std::make_shared<Pkcs11PrivateKey>(session_, *e.key, e.keyType, e.alwaysAuthenticate);
}

}  // namespace platform
