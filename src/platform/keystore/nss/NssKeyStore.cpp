/*
 * Reads certificates and private keys from an NSS shared database through a slot opened by each
 * load. load() takes the process-wide NSS runtime, opens the slot, logs in if given a password,
 * and builds a sorted entry list; lookups use that list, and key searches go back to the slot.
 * Ownership runs one way: a key holds the Context and the Context holds the runtime, so the slot
 * closes after its last user and NSS shuts down after its last slot. A login needed later comes
 * back through askPassword() to the Context passed as its argument.
 */
#include "platform/keystore/nss/NssKeyStore.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include <cert.h>
#include <cryptohi.h>
#include <keyhi.h>
#include <nss.h>
#include <pk11pub.h>
#include <prerror.h>
#include <secerr.h>
#include <secmod.h>

#include "platform/CDeleter.hpp"
#include "platform/DigestAlgorithm.hpp"
#include "platform/Exception.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "platform/Narrow.hpp"

namespace platform {

namespace {

// NSPR keeps one last error per thread, so this has to run before another NSS call can replace it.
// The text falls back to "error", and the symbolic name is added when there is one.
std::string nssReason() {
    PRErrorCode code = PR_GetError();
    const char* text = PR_ErrorToString(code, PR_LANGUAGE_I_DEFAULT);
    std::string out = (text && *text) ? text : "error";
    if (const char* name = PR_ErrorToName(code)) out += std::string(" (") + name + ")";
    return out;
}

// The message is complete before the throw unwinds the caller, so NSS calls made by destructors on
// the way out cannot change the reported reason.
[[noreturn]] void nssFail(std::string_view function) {
    throw KeyStoreError(std::string(function) + " failed: " + nssReason());
}

using CertPtr = std::unique_ptr<CERTCertificate, CDeleter<CERT_DestroyCertificate>>;
using CertListPtr = std::unique_ptr<CERTCertList, CDeleter<CERT_DestroyCertList>>;
using PrivateKeyPtr = std::unique_ptr<SECKEYPrivateKey, CDeleter<SECKEY_DestroyPrivateKey>>;

// A SECItem whose data NSS allocated; freed with it.
struct OwnedItem {
    SECItem item{siBuffer, nullptr, 0};
    OwnedItem() = default;
    OwnedItem(const OwnedItem&) = delete;
    OwnedItem& operator=(const OwnedItem&) = delete;
    // PR_FALSE frees the data but not the SECItem itself, which is a member here and not a heap
    // object.
    ~OwnedItem() { SECITEM_FreeItem(&item, PR_FALSE); }
    std::vector<std::uint8_t> bytes() const { return {item.data, item.data + item.len}; }
};

// NSS itself, initialised without a database of its own while any store or
// key needs it; each store opens its database beside it.
class NssRuntime {
public:
    static std::shared_ptr<NssRuntime> acquire();
    ~NssRuntime() {
        // The same lock as in acquire(), so shutting down one context never overlaps the
        // initialisation of another.
        std::lock_guard lock(mutex());
        NSS_ShutdownContext(handle_);
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    NSSInitContext* handle_ = nullptr;
};

char* askPassword(PK11SlotInfo* slot, PRBool retry, void* arg);

std::shared_ptr<NssRuntime> NssRuntime::acquire() {
    // Weak, so that this cache does not itself keep NSS running: once the last store and key are
    // gone the pointer expires, and the next call initialises NSS again.
    static std::weak_ptr<NssRuntime> current;
    std::lock_guard lock(mutex());
    if (auto runtime = current.lock()) return runtime;
    NSSInitContext* handle =
        NSS_InitContext("", "", "", "", nullptr,
                        NSS_INIT_READONLY | NSS_INIT_NOCERTDB | NSS_INIT_NOMODDB | NSS_INIT_FORCEOPEN |
                            NSS_INIT_NOROOTINIT | NSS_INIT_OPTIMIZESPACE);
    if (handle == nullptr) nssFail("NSS_InitContext");
    // The function is NSS's one for the process; what it asks is per store
    // (the argument NSS passes back is the store's context).
    PK11_SetPasswordFunc(&askPassword);
    // Created only after the handle has been checked. Were a runtime destroyed inside this
    // function, its destructor would wait for the mutex already held here.
    std::shared_ptr<NssRuntime> runtime(new NssRuntime);
    runtime->handle_ = handle;
    current = runtime;
    return runtime;
}

// NSS names certificates "Token Name:nickname".
std::string aliasOf(const CERTCertificate* cert, std::string_view token) {
    std::string nick = cert->nickname ? cert->nickname : "";
    // A certificate without a nickname goes by its subject name.
    if (nick.empty() && cert->subjectName) nick = cert->subjectName;
    // With token "talvor-3", "talvor-3:Work" becomes "Work", while "talvor-30:Work" stays whole
    // because the character after the token name is not a colon. The token name changes with every
    // load, so a prefix left in place would make aliases unstable.
    if (!token.empty() && nick.size() > token.size() && nick.compare(0, token.size(), token) == 0 &&
        nick[token.size()] == ':') {
        nick.erase(0, token.size() + 1);
    }
    return nick;
}

}  // namespace

struct NssKeyStore::Context {
    static constexpr int MAX_ATTEMPTS = 3;

    // Members are destroyed after the destructor's body, so NSS is still initialised while the
    // slot is being closed.
    std::shared_ptr<NssRuntime> runtime;
    PK11SlotInfo* slot = nullptr;
    PasswordSource passwords;
    std::mutex mutex;
    int attempts = 0;  // passwords asked for the current login

    Context(std::shared_ptr<NssRuntime> r, PK11SlotInfo* s, PasswordSource p)
        : runtime(std::move(r)), slot(s), passwords(std::move(p)) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context() {
        // The database is closed while the slot reference is still held; only then is the
        // reference given back.
        SECMOD_CloseUserDB(slot);
        PK11_FreeSlot(slot);
    }

    // What NSS asks when a key of this slot needs the login; a null answer
    // ends the login attempt.
    char* password(bool retry) {
        // Held while the password source runs, so the source must not itself start a login on this
        // same slot.
        std::lock_guard lock(mutex);
        // A first question sets the count to 1 and retries raise it to 2 and 3; the fourth makes
        // it 4, above MAX_ATTEMPTS, and gets null. Without this limit a source that repeats a
        // wrong password would be asked again and again.
        attempts = retry ? attempts + 1 : 1;
        if (!passwords || attempts > MAX_ATTEMPTS) return nullptr;
        std::optional<Secret> answer = passwords();
        if (!answer) return nullptr;
        const auto text = answer->view();
        char* out = static_cast<char*>(PORT_Alloc(text.size() + 1));  // NSS wipes and frees it
        if (out == nullptr) return nullptr;
        std::memcpy(out, text.data(), text.size());
        out[text.size()] = '\0';
        return out;
    }
};

namespace {

char* askPassword(PK11SlotInfo*, PRBool retry, void* arg) {
    // The argument is the context pointer that load(), isKeyEntry() and getKey() hand to NSS; a
    // call made without one has no store to ask and gets no password.
    if (arg == nullptr) return nullptr;
    return static_cast<NssKeyStore::Context*>(arg)->password(retry == PR_TRUE);
}

// Shares the Context because NSS keeps its raw pointer in the key as the password argument:
// signing may still ask for a login after the store has been reloaded or destroyed.
class NssPrivateKey final : public PrivateKey {
public:
    NssPrivateKey(std::shared_ptr<NssKeyStore::Context> context, PrivateKeyPtr key)
        : context_(std::move(context)), key_(std::move(key)) {}

    std::string algorithm() const override {
        switch (SECKEY_GetPrivateKeyType(key_.get())) {
            case rsaKey: return "RSA";
            case ecKey: return "EC";
            case dsaKey: return "DSA";
            default: return "UNKNOWN";
        }
    }

    // Digests are taken here and the key signs the result with its plain
    // mechanism, as a token key does: NSS's signature policy refuses
    // MD5withRSA (and may refuse SHA-1) while the caller named the scheme.
    std::vector<std::uint8_t> sign(SignatureScheme scheme, std::span<const std::uint8_t> data) const override {
        // Checked first, so a scheme meant for another kind of key is turned away before anything
        // is hashed or signed.
        requireKeyAlgorithm(scheme, algorithm());
        const auto d = digestOf(scheme);
        // A scheme without a digest of its own signs the caller's bytes directly, once
        // requireRawInput() has accepted their size.
        if (!d) {
            requireRawInput(scheme, data.size());
            return signAsItStands(scheme, data);
        }
        std::vector<std::uint8_t> block = digest(*d, data);
        // PK11_Sign only pads for RSA and does not say which hash was used, so the digest is
        // wrapped in a DigestInfo first. For SHA-256 that is 19 bytes of header before the 32 of
        // the digest. DSA and EC keys sign the bare digest.
        if (keyAlgorithmOf(scheme) == "RSA") block = digestInfo(*d, block);
        return signAsItStands(scheme, block);
    }

private:
    // The bytes signed as given (PKCS#1 v1.5 type 1 for RSA); DSA and ECDSA
    // come out of NSS as r || s and are DER encoded, as their identifiers
    // expect.
    std::vector<std::uint8_t> signAsItStands(SignatureScheme scheme, std::span<const std::uint8_t> data) const {
        const int length = PK11_SignatureLen(key_.get());
        if (length <= 0) nssFail("PK11_SignatureLen");
        // Sized for the longest signature the key can give; PK11_Sign then sets out.len to the
        // real length and the buffer is cut to it.
        std::vector<std::uint8_t> sig(static_cast<std::size_t>(length));
        SECItem out{siBuffer, sig.data(), narrow<unsigned>(sig.size(), "signature")};
        // SECItem has no const form; the cast is for its type only, as PK11_Sign just reads the
        // input.
        SECItem in{siBuffer, const_cast<unsigned char*>(data.data()), narrow<unsigned>(data.size(), "data to sign")};
        if (PK11_Sign(key_.get(), &out, &in) != SECSuccess) nssFail("PK11_Sign");
        sig.resize(out.len);
        if (keyAlgorithmOf(scheme) == "RSA") return sig;
        OwnedItem der;
        // The length tells NSS where r ends and s begins: a P-256 signature of 64 bytes is split
        // into two integers of 32 bytes, which become a DER SEQUENCE.
        if (DSAU_EncodeDerSigWithLen(&der.item, &out, out.len) != SECSuccess) nssFail("DSAU_EncodeDerSigWithLen");
        return der.bytes();
    }

    std::shared_ptr<NssKeyStore::Context> context_;  // declared first: outlives the key
    PrivateKeyPtr key_;
};

}  // namespace

// The DER copy serves sorting and getCertificate(); the NSS handle is what the private key search
// needs.
struct NssKeyStore::Entry {
    std::string alias;
    std::vector<std::uint8_t> der;
    CertPtr cert;
};

NssKeyStore::NssKeyStore(std::optional<std::filesystem::path> databaseDir, PasswordSource passwords)
    : dir_(databaseDir ? *databaseDir : defaultDatabaseDir()), passwords_(std::move(passwords)) {}

NssKeyStore::~NssKeyStore() {
    entries_.clear();  // their certificates go before the slot
}

std::filesystem::path NssKeyStore::defaultDatabaseDir() {
    const char* home = std::getenv("HOME");
    // With HOME unset or empty the result is /.pki/nssdb.
    return std::filesystem::path(home && *home ? home : "/") / ".pki" / "nssdb";
}

void NssKeyStore::load(const Secret* password) {
    // Certificates are released before the slot they came from. Clearing everything first also
    // means that a load that throws leaves the store unloaded, not showing its former entries.
    entries_.clear();
    context_.reset();
    loaded_ = false;
    std::error_code ec;
    // The error_code form does not throw, so a folder that cannot be examined counts as one
    // without a database.
    if (!std::filesystem::is_regular_file(dir_ / "cert9.db", ec)) {
        // context_ stays null here. That is enough, since with no entries isKeyEntry() and
        // getKey() return before they use it.
        loaded_ = true;  // no database: an empty store
        return;
    }

    auto runtime = NssRuntime::acquire();
    // Every opening is a slot of its own, named apart from the others.
    static std::atomic<unsigned> openings{0};
    const std::string token = "talvor-" + std::to_string(++openings);
    std::string dir = dir_.string();
    // The path stands between single quotes in the parameter string, where a quote of its own
    // would end the value early and turn the rest into further parameters.
    if (dir.find('\'') != std::string::npos) throw KeyStoreError("Unsupported database folder name: " + dir);
    const std::string params = "configdir='sql:" + dir + "' tokenDescription='" + token + "' flags=readOnly";
    PK11SlotInfo* slot = SECMOD_OpenUserDB(params.c_str());
    if (slot == nullptr) nssFail("SECMOD_OpenUserDB");
    // From here the Context owns the slot, so each later throw closes it.
    auto context = std::make_shared<Context>(std::move(runtime), slot, passwords_);

    // A password given for a database that needs no login is not checked.
    if (password != nullptr && PK11_NeedLogin(slot) && !PK11_IsLoggedIn(slot, context.get())) {
        if (PK11_CheckUserPassword(slot, password->c_str()) != SECSuccess) nssFail("PK11_CheckUserPassword");
    }

    CertListPtr list(PK11_ListCertsInSlot(slot));
    if (!list) nssFail("PK11_ListCertsInSlot");
    std::vector<Entry> entries;
    for (CERTCertListNode* node = CERT_LIST_HEAD(list.get()); !CERT_LIST_END(node, list.get());
         node = CERT_LIST_NEXT(node)) {
        CERTCertificate* cert = node->cert;
        // The entry takes its own reference to the certificate and copies the DER bytes, since the
        // list releases its nodes when this function ends.
        entries.push_back({aliasOf(cert, token),
                           std::vector<std::uint8_t>(cert->derCert.data, cert->derCert.data + cert->derCert.len),
                           CertPtr(CERT_DupCertificate(cert))});
    }
    // Certificates that share an alias are ordered by their DER bytes, so each gets the same
    // number on every load, whatever order NSS lists them in.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return std::tie(a.alias, a.der) < std::tie(b.alias, b.der); });
    std::map<std::string, int> seen;
    for (Entry& e : entries) {
        // Counts by the alias before numbering: three entries named "Work" become "Work", "Work
        // (1)" and "Work (2)".
        int n = seen[e.alias]++;
        if (n > 0) e.alias += " (" + std::to_string(n) + ")";
    }
    context_ = std::move(context);
    entries_ = std::move(entries);
    loaded_ = true;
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

// The pointer is good until the next load(), which rebuilds the vector.
const NssKeyStore::Entry* NssKeyStore::entry(std::string_view alias) const {
    requireLoaded();
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.alias == alias; });
    return it == entries_.end() ? nullptr : &*it;
}

std::shared_ptr<const X509Certificate> NssKeyStore::getCertificate(std::string_view alias) const {
    const Entry* e = entry(alias);
    // Built from the stored DER bytes, so it needs neither the slot nor a login.
    return e ? X509Certificate::fromDer(e->der) : nullptr;
}

bool NssKeyStore::isKeyEntry(std::string_view alias) const {
    const Entry* e = entry(alias);
    if (e == nullptr) return false;
    // The key must be in this store's own slot, not merely somewhere in the process.
    return PrivateKeyPtr(PK11_FindPrivateKeyFromCert(context_->slot, e->cert.get(), context_.get())) != nullptr;
}

std::shared_ptr<const PrivateKey> NssKeyStore::getKey(std::string_view alias, const Secret* /*password*/) const {
    const Entry* e = entry(alias);
    if (e == nullptr) return nullptr;
    PrivateKeyPtr key(PK11_FindPrivateKeyFromCert(context_->slot, e->cert.get(), context_.get()));
    // An entry without a key and a search that failed, for instance on a refused login, both come
    // back as null.
    if (!key) return nullptr;
    return std::make_shared<NssPrivateKey>(context_, std::move(key));
}

}  // namespace platform
