#include "platform/keystore/nss/NssKeyStore.hpp"

#include <algorithm>
#include <cctype>
#include <tuple>
#include <cstdlib>
#include <map>

#include <cert.h>
#include <cryptohi.h>
#include <keyhi.h>
#include <nss.h>
#include <pk11pub.h>
#include <prerror.h>
#include <secerr.h>

#include "platform/Exception.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "platform/Narrow.hpp"

namespace platform {

namespace {

std::string nssReason() {
    PRErrorCode code = PR_GetError();
    const char* text = PR_ErrorToString(code, PR_LANGUAGE_I_DEFAULT);
    std::string out = (text && *text) ? text : "error";
    if (const char* name = PR_ErrorToName(code)) out += std::string(" (") + name + ")";
    return out;
}

[[noreturn]] void nssFail(std::string_view function) {
    throw Exception(std::string(function) + " failed: " + nssReason());
}

struct CertDeleter {
    void operator()(CERTCertificate* c) const noexcept { CERT_DestroyCertificate(c); }
};
using CertPtr = std::unique_ptr<CERTCertificate, CertDeleter>;

struct CertListDeleter {
    void operator()(CERTCertList* l) const noexcept { CERT_DestroyCertList(l); }
};

// NSS names certificates on other tokens "Token Name:nickname", and those of
// its own database too when the nickname holds a ":" (as "NAME:CPF" does).
std::string aliasOf(const CERTCertificate* cert) {
    std::string nick = cert->nickname ? cert->nickname : "";
    if (nick.empty() && cert->subjectName) nick = cert->subjectName;
    if (cert->slot != nullptr) {
        std::string token = PK11_GetTokenName(cert->slot);
        if (!token.empty() && nick.size() > token.size() && nick.compare(0, token.size(), token) == 0 &&
            nick[token.size()] == ':') {
            nick.erase(0, token.size() + 1);
        }
    }
    return nick;
}

}  // namespace

struct NssKeyStore::Context {
    NSSInitContext* handle = nullptr;
    ~Context() {
        if (handle != nullptr) NSS_ShutdownContext(handle);
    }
};

namespace {

// A SECItem whose data NSS allocated; freed with it.
struct OwnedItem {
    SECItem item{siBuffer, nullptr, 0};
    OwnedItem() = default;
    OwnedItem(const OwnedItem&) = delete;
    OwnedItem& operator=(const OwnedItem&) = delete;
    ~OwnedItem() { SECITEM_FreeItem(&item, PR_FALSE); }
    std::vector<std::uint8_t> bytes() const { return {item.data, item.data + item.len}; }
};

SECOidTag signatureTag(SignatureScheme scheme) {
    switch (scheme) {
        case SignatureScheme::MD5_RSA: return SEC_OID_PKCS1_MD5_WITH_RSA_ENCRYPTION;
        case SignatureScheme::SHA1_RSA: return SEC_OID_PKCS1_SHA1_WITH_RSA_ENCRYPTION;
        case SignatureScheme::SHA256_RSA: return SEC_OID_PKCS1_SHA256_WITH_RSA_ENCRYPTION;
        case SignatureScheme::SHA512_RSA: return SEC_OID_PKCS1_SHA512_WITH_RSA_ENCRYPTION;
        case SignatureScheme::SHA1_DSA: return SEC_OID_ANSIX9_DSA_SIGNATURE_WITH_SHA1_DIGEST;
        case SignatureScheme::SHA1_ECDSA: return SEC_OID_ANSIX962_ECDSA_SHA1_SIGNATURE;
        case SignatureScheme::SHA256_ECDSA: return SEC_OID_ANSIX962_ECDSA_SHA256_SIGNATURE;
        case SignatureScheme::SHA512_ECDSA: return SEC_OID_ANSIX962_ECDSA_SHA512_SIGNATURE;
        default: break;
    }
    throw Exception(std::string(algorithmName(scheme)) + " Signature not available");
}

class NssPrivateKey final : public PrivateKey {
public:
    NssPrivateKey(std::shared_ptr<NssKeyStore::Context> context, SECKEYPrivateKey* key)
        : context_(std::move(context)), key_(key) {}
    ~NssPrivateKey() override { SECKEY_DestroyPrivateKey(key_); }
    NssPrivateKey(const NssPrivateKey&) = delete;
    NssPrivateKey& operator=(const NssPrivateKey&) = delete;

    std::string algorithm() const override {
        switch (SECKEY_GetPrivateKeyType(key_)) {
            case rsaKey: return "RSA";
            case ecKey: return "EC";
            case dsaKey: return "DSA";
            default: return "UNKNOWN";
        }
    }

    std::vector<std::uint8_t> sign(SignatureScheme scheme, std::span<const std::uint8_t> data) const override {
        requireKeyAlgorithm(scheme, algorithm());
        if (!digestOf(scheme)) return signAsItStands(scheme, data);
        OwnedItem out;
        if (SEC_SignData(&out.item, data.data(), narrow<int>(data.size(), "data to sign"), key_, signatureTag(scheme)) !=
            SECSuccess) {
            nssFail("SEC_SignData");
        }
        return out.bytes();
    }

private:
    // The NONE rows: the bytes signed as given; DSA and ECDSA come out of NSS
    // as r || s and are DER encoded, as their identifiers expect.
    std::vector<std::uint8_t> signAsItStands(SignatureScheme scheme, std::span<const std::uint8_t> data) const {
        const int length = PK11_SignatureLen(key_);
        if (length <= 0) nssFail("PK11_SignatureLen");
        std::vector<std::uint8_t> sig(static_cast<std::size_t>(length));
        SECItem out{siBuffer, sig.data(), narrow<unsigned>(sig.size(), "signature")};
        SECItem in{siBuffer, const_cast<unsigned char*>(data.data()), narrow<unsigned>(data.size(), "data to sign")};
        if (PK11_Sign(key_, &out, &in) != SECSuccess) nssFail("PK11_Sign");
        sig.resize(out.len);
        if (scheme == SignatureScheme::NONE_RSA) return sig;
        OwnedItem der;
        if (DSAU_EncodeDerSigWithLen(&der.item, &out, out.len) != SECSuccess) nssFail("DSAU_EncodeDerSigWithLen");
        return der.bytes();
    }

    std::shared_ptr<NssKeyStore::Context> context_;
    SECKEYPrivateKey* key_;
};

}  // namespace

NssKeyStore::NssKeyStore(std::optional<std::filesystem::path> databaseDir)
    : dir_(databaseDir ? *databaseDir : defaultDatabaseDir()) {}

NssKeyStore::~NssKeyStore() = default;

std::filesystem::path NssKeyStore::defaultDatabaseDir() {
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".pki" / "nssdb";
}

void NssKeyStore::load(const Secret* /*password*/) {
    entries_.clear();
    context_.reset();
    loaded_ = true;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dir_ / "cert9.db", ec)) return;  // no database: empty store

    auto context = std::make_shared<Context>();
    std::string config = "sql:" + dir_.string();
    context->handle = NSS_InitContext(config.c_str(), "", "", "", nullptr,
                                      NSS_INIT_READONLY | NSS_INIT_NOROOTINIT | NSS_INIT_OPTIMIZESPACE);
    if (context->handle == nullptr) {
        loaded_ = false;
        nssFail("NSS_InitContext");
    }
    std::unique_ptr<CERTCertList, CertListDeleter> list(PK11_ListCerts(PK11CertListUnique, nullptr));
    if (!list) {
        loaded_ = false;
        nssFail("PK11_ListCerts");
    }
    for (CERTCertListNode* node = CERT_LIST_HEAD(list.get()); !CERT_LIST_END(node, list.get());
         node = CERT_LIST_NEXT(node)) {
        const CERTCertificate* cert = node->cert;
        entries_.push_back({aliasOf(cert), std::vector<std::uint8_t>(cert->derCert.data, cert->derCert.data + cert->derCert.len), nullptr});
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return std::tie(a.alias, a.der) < std::tie(b.alias, b.der); });
    std::map<std::string, int> seen;
    for (Entry& e : entries_) {
        int n = seen[e.alias]++;
        if (n > 0) e.alias += " (" + std::to_string(n) + ")";
    }
    context_ = std::move(context);
}

void NssKeyStore::requireLoaded() const {
    if (!loaded_) throw KeyStoreError("Keystore not loaded");
}

std::size_t NssKeyStore::size() const {
    requireLoaded();
    return entries_.size();
}

std::vector<std::string> NssKeyStore::aliases() const {
    requireLoaded();
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.push_back(e.alias);
    return out;
}

const NssKeyStore::Entry& NssKeyStore::entry(std::string_view alias) const {
    static const Entry none{};
    requireLoaded();
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.alias == alias; });
    return it == entries_.end() ? none : *it;
}

std::shared_ptr<const X509Certificate> NssKeyStore::getCertificate(std::string_view alias) const {
    const Entry& e = entry(alias);
    if (e.der.empty()) return nullptr;
    return X509Certificate::fromDer(e.der);
}

namespace {

CertPtr findCert(const std::vector<std::uint8_t>& der) {
    SECItem item{siBuffer, const_cast<unsigned char*>(der.data()), narrow<unsigned>(der.size(), "certificate DER")};
    return CertPtr(CERT_FindCertByDERCert(CERT_GetDefaultCertDB(), &item));
}

}  // namespace

bool NssKeyStore::isKeyEntry(std::string_view alias) const {
    const Entry& e = entry(alias);
    if (e.der.empty()) return false;
    CertPtr cert = findCert(e.der);
    if (!cert) return false;
    PK11SlotInfo* slot = PK11_KeyForCertExists(cert.get(), nullptr, nullptr);
    if (slot == nullptr) return false;
    PK11_FreeSlot(slot);
    return true;
}

std::shared_ptr<const PrivateKey> NssKeyStore::getKey(std::string_view alias, const Secret* /*password*/) const {
    const Entry& e = entry(alias);
    if (e.der.empty()) return nullptr;
    CertPtr cert = findCert(e.der);
    if (!cert) return nullptr;
    SECKEYPrivateKey* key = PK11_FindKeyByAnyCert(cert.get(), nullptr);
    if (key == nullptr) return nullptr;
    return std::make_shared<NssPrivateKey>(context_, key);
}

}  // namespace platform
