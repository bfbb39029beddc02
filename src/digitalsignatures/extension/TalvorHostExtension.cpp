#include "digitalsignatures/extension/TalvorHostExtension.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <openssl/crypto.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "digitalsignatures/extension/BlockedCommunicationException.hpp"
#include "digitalsignatures/extension/CacheManager.hpp"
#include "digitalsignatures/extension/HostIPC.hpp"
#include "digitalsignatures/extension/ModalPasswordCallbackHandler.hpp"
#include "digitalsignatures/extension/RequestReader.hpp"
#include "digitalsignatures/extension/Utils.hpp"
#include "digitalsignatures/extension/pkcs11/PKCS11TokenKeyLookup.hpp"
#include "digitalsignatures/util/PlainPropertiesReader.hpp"
#include "platform/Exception.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/PrivateFiles.hpp"
#include "platform/Resources.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "platform/keystore/KeyStoreFactory.hpp"
#include "platform/Ascii.hpp"

namespace digitalsignatures::extension {

// Replies keep the order in which they are written; requests are looked up
// by key, so they are read into the type with fast lookup.
using json = nlohmann::ordered_json;
using Request = nlohmann::json;

namespace {

// Sent when "sign" fails by an exception; the next text answers an unknown operation, and the last
// a failed hand-over to the primary. They are ready-made JSON and carry no id_operation.
constexpr std::string_view REPLY_INVALID = R"({"success":false,"message":"invalid"})";
constexpr std::string_view REPLY_INVALIDO = R"({"success":false,"message":"invalido"})";
constexpr std::string_view REPLY_IPC_ERROR = R"({"success":false,"message":"ipc_error"})";

std::string systemName() {
    struct utsname u{};
    // "unknown" matches no supported system, so a failed uname leaves the host without a personal
    // store.
    return ::uname(&u) == 0 ? u.sysname : "unknown";
}

// A database's primary password comes from the PIN dialog too.
platform::PasswordSource passwordsOf(CallbackHandler* handler) {
    if (handler == nullptr) return {};
    // Holds the bare pointer, so the handler must outlive any store that keeps this source; main()
    // declares the dialog before the host for that.
    return [handler]() -> std::optional<platform::Secret> {
        PasswordCallback callback(pkcs11::PKCS11TokenKeyLookup::PIN_PROMPT, false);
        try {
            handler->handle(callback);
        } catch (...) {
            Utils::log("PIN request cancelled or failed: " + platform::messageOf(std::current_exception()));
            return std::nullopt;
        }
        // An empty entry counts as no answer, the same as a cancelled dialog.
        if (!callback.password || callback.password->empty()) return std::nullopt;
        return std::move(callback.password);
    };
}

// The personal store stands behind the Windows store type here; no backend
// for the macOS keychain is built.
TalvorHostExtension::StoreOpener platformStores(CallbackHandler* passwords) {
    return [passwords](std::string_view type) {
        platform::keystore::StoreSettings settings;
        settings.passwords = passwordsOf(passwords);
        return platform::keystore::openKeyStore(type, std::move(settings));
    };
}

// Length as the extension's side counts characters: UTF-16 code units.
std::size_t utf16Length(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) {
        // Continuation bytes have the form 10xxxxxx and are skipped. The two bytes C3 A9 count 1;
        // a four-byte character starting with F0 counts 1 here and 1 below, so 2.
        if ((c & 0xC0) != 0x80) ++n;  // one per code point
        if (c >= 0xF0) ++n;           // a surrogate pair
    }
    return n;
}

// Writes compact JSON on one line. Invalid UTF-8, which an error message may contain, is replaced
// by U+FFFD; the default handling would throw and lose the reply.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Request values are read as JSON strings only.
std::string getString(const Request& request, const char* key) {
    // A missing key and a value of another type both throw. Inside sign() that becomes the
    // "invalid" reply; elsewhere it leaves process().
    auto it = request.find(key);
    if (it == request.end()) throw platform::Exception(std::string("JSONObject[\"") + key + "\"] not found.");
    if (!it->is_string()) throw platform::Exception(std::string("JSONObject[\"") + key + "\"] is not a string.");
    return it->get<std::string>();
}

std::optional<std::string> optString(const Request& request, const char* key) {
    // Absent gives nullopt, but a key that is present with null or a number still throws in
    // getString.
    if (!request.contains(key)) return std::nullopt;
    return getString(request, key);
}

// Compares with the JSON string "true" exactly. "TRUE" is false, and the JSON boolean true throws
// because it is not a string.
bool isTrue(const Request& request, const char* key) { return optString(request, key) == "true"; }

void putIdOperation(json& reply, const std::optional<std::string>& idOperation) {
    // The id goes back unchanged when the request carried one; an absent or empty id leaves the
    // field out.
    if (idOperation && !idOperation->empty()) reply["id_operation"] = *idOperation;
}

// A token key whose provider has been dropped from the provider list is
// registered again before use; wired in by the token path.
void reRegisterProvider(const pkcs11::CertificatePrivateKey&) {}

// Takes the key from the cache or looks it up, signs, and builds the reply. Exceptions do not
// leave this function, so a bad request costs one "invalid" reply and the host goes on.
std::string sign(TalvorHostExtension& host, const Request& request, const std::string& message) {
    try {
        const std::string serial = getString(request, "serial");
        const std::string contentBase64 = getString(request, "contentBase64");
        const std::optional<std::string> idOperation = optString(request, "id_operation");
        Utils::log("Consultando certificado com serial : " + serial);

        ReasonHolder reason;
        std::shared_ptr<const pkcs11::CertificatePrivateKey> entry;
        CacheManager& caches = host.caches();
        // A hit skips the store and token search, and with it the filling of reason.
        if (caches.containsCertificate(serial)) {
            Utils::log("Using cached certificate for serial : " + serial);
            entry = caches.getCertificate(serial);
            if (entry) reRegisterProvider(*entry);
        } else {
            entry = host.getPrivateKey(serial, host.isHardToken, reason);
        }

        // The entry may exist while its key does not, so both are tested before anything is
        // cached.
        if (!entry || !entry->getPrivateKey()) {
            Utils::log("Error getting private key for serial : " + serial);
            std::optional<std::string> text = reason.get();
            Utils::log(text.value_or("null"));
            json reply{{"success", false}};
            // getPrivateKey sets a reason as its first steps, so the text is absent only when the
            // entry came from the cache; the reply then has no message.
            if (text) reply["message"] = *text;
            putIdOperation(reply, idOperation);
            return dump(reply);
        }

        Utils::log("Certificado com serial : " + serial + " encontrado");
        Utils::log("Putting certificate in cache for serial : " + serial);
        // Cached before signing, so the next request for this serial skips the search. If the
        // signature fails, the entry is taken out again below.
        caches.putCertificate(serial, entry);

        const bool onlyEncrypt = isTrue(request, "onlyEncrypt");
        Utils::log(std::string("onlyEncrypt : ") + (onlyEncrypt ? "true" : "false"));
        const auto cryptAlg = TalvorHostExtension::parseCryptAlg(optString(request, "cryptAlg"));
        Utils::log("Using cryptAlg : " + std::string(TalvorHostExtension::cryptAlgName(cryptAlg)));

        const std::string signedContent = host.signHash(contentBase64, *entry, onlyEncrypt, cryptAlg);
        // A key that failed to sign is looked up afresh next time.
        if (signedContent.starts_with("ERRO : ")) caches.removeCertificate(serial);
        json reply{{"success", true}, {"signedContent", signedContent}};
        putIdOperation(reply, idOperation);
        std::string text = dump(reply);
        Utils::log("Sent Back from " + message + " return : " + text);
        return text;
    } catch (...) {
        Utils::log("Erro inesperado ao assinar");
        Utils::log(platform::messageOf(std::current_exception()));
        return std::string(REPLY_INVALID);
    }
}

void markHardware(TalvorHostExtension& host, const Request& request) {
    // Does nothing once the token store is open, so repeated hardware requests do not reload it.
    if (isTrue(request, "useHardware") && host.isMac && !host.osxKeyStore) {
        host.isHardToken = true;
        host.loadOSXPKCS11Keystore();
        Utils::log("Using hardware TOKEN");
    }
}

// Without serial and cpf this lists everything the loader accepts; with one of them it is a
// search. Only a KeyStoreError becomes a failure reply, while other exceptions pass through
// process() to its caller.
std::string list(TalvorHostExtension& host, const Request& request, const std::optional<std::string>& serial,
                 const std::optional<std::string>& cpf) {
    try {
        json certificates = json::array();
        markHardware(host, request);
        TalvorHostExtension::loadCertsFromKeystore(host.keyStore.get(), certificates, serial, cpf);
        // The token store is read only when the main store had nothing to
        // offer a filtered search.
        const bool filtered = serial || cpf;
        // An unfiltered request lists both stores. A search for one serial that the main store
        // answered skips the token store; the same search with no result there goes on to it.
        if (isTrue(request, "useHardware") && host.isMac && host.osxKeyStore && (!filtered || certificates.empty()))
            TalvorHostExtension::loadCertsFromKeystore(host.osxKeyStore.get(), certificates, serial, cpf);
        json reply{{"certificates", std::move(certificates)}, {"success", true}};
        std::string text = dump(reply);
        Utils::log("Sending : " + std::to_string(utf16Length(text)) + " size");
        return text;
    } catch (const platform::KeyStoreError& e) {
        std::string text = "Error Getting Certificates : " + platform::messageOf(e);
        Utils::log(text);
        return dump(json{{"success", false}, {"message", text}});
    }
}

std::mutex& dispatchLock() {
    // A function-local static is created on first use, and the language makes that creation
    // thread-safe.
    static std::mutex lock;
    return lock;
}

// The primary serves what secondaries hand over, until it lets go of the
// lock: a termination signal first lets the processor finish or hand back
// the request it serves.
void startForwardedRequestProcessor(std::unique_ptr<HostIPC>& ipc, TalvorHostExtension& host, CacheManager& caches) {
    if (!ipc) ipc = HostIPC::fromSettings();
    ipc->startProcessorThread(
        [&host](const std::string& request) { return TalvorHostExtension::process(host, request); });
    caches.onTermination([served = ipc.get()] { served->stopServing(HostIPC::STOP_GRACE_MS); });
    Utils::log(std::string(Utils::CHECK) + " IPC mode enabled for primary");
}

}  // namespace

TalvorHostExtension::TalvorHostExtension(Services services)
    : TalvorHostExtension(services, systemName(), platformStores(services.passwords)) {}

platform::SignatureScheme TalvorHostExtension::parseCryptAlg(const std::optional<std::string>& cryptAlg) {
    // SHA-256 is the default: an absent name, an unknown one and SIGN_ALG_SHA256 all end there.
    // Just the SHA-512 name, in any letter case, selects the other scheme.
    return cryptAlg && platform::ascii::equalsIgnoreCase(*cryptAlg, SIGN_ALG_SHA512) ? platform::SignatureScheme::SHA512_RSA
                                                                    : platform::SignatureScheme::SHA256_RSA;
}

std::string_view TalvorHostExtension::cryptAlgName(platform::SignatureScheme cryptAlg) {
    return cryptAlg == platform::SignatureScheme::SHA512_RSA ? SIGN_ALG_SHA512 : SIGN_ALG_SHA256;
}

TalvorHostExtension::TalvorHostExtension(Services services, std::string osName, StoreOpener openStore)
    : services_(std::move(services)) {
    Utils::log("os.name : " + osName);
    Utils::log("temp dir : " + platform::privateTempDir().string());
    openPersonalStore(osName, openStore);
}

// Sets at most one of the system flags, then opens and loads the matching store. A failure throws
// and so ends construction, which makes main() exit with 1.
void TalvorHostExtension::openPersonalStore(const std::string& osName, const StoreOpener& openStore) {
    const std::string name = platform::ascii::toUpper(osName);
    if (name.find("WINDOWS") != std::string::npos) {
        isWindows = true;
    } else if (name.find("MAC") != std::string::npos) {
        isMac = true;
    } else if (name.find("LINUX") != std::string::npos) {
        isLinux = true;
    }
    // An unknown system is no error here: keyStore stays null, and getPrivateKey throws later when
    // a signature is asked for.
    if (!isWindows && !isMac && !isLinux) {
        Utils::log("OS not supported.");
        return;
    }
    const std::string label = isMac ? "MACOS" : isLinux ? "Linux" : "Windows";
    try {
        Utils::log(label + " keystore initialized.");
        // Linux's personal store answers to the Windows store type.
        auto store = openStore(isMac ? KEY_STORE_TYPE_MAC : KEY_STORE_TYPE_WINDOWS);
        if (!store) throw platform::KeyStoreError("no key store");
        store->load(nullptr);
        Utils::log(label + " keystore loaded successfully. Total aliases: " + std::to_string(store->size()));
        // Assigned last, after loading and counting have worked, so keyStore does not hold a store
        // that failed to load.
        keyStore = std::move(store);
    } catch (...) {
        auto failure = std::current_exception();
        Utils::log("Error while setting up Keystore : " + platform::messageOf(failure));
        Utils::logTrace(failure);
        // The first failure travels along as the second argument, so that the cause is not lost
        // behind the general message.
        throw platform::Exception("Failed to initialize keystore", failure);
    }
}

// Build data is for the log alone: a missing or unreadable resource is logged and startup goes on.
void TalvorHostExtension::printVersionInfo() {
    auto text = platform::Resources::text("version.properties");
    if (!text) {
        Utils::log("Warning: version.properties not found. Build info unavailable.");
        return;
    }
    util::Properties props;
    try {
        props = util::PlainPropertiesReader::parse(*text);
    } catch (...) {
        Utils::log("Error reading version info: " + platform::messageOf(std::current_exception()));
        return;
    }
    // A key missing from the file shows as "UNKNOWN", so the block keeps its full set of lines.
    auto value = [&](const char* key) {
        auto it = props.find(key);
        return it == props.end() ? std::string("UNKNOWN") : it->second;
    };
    // 46 is the width of the title line below. Parentheses matter: with braces the string would
    // hold two characters, the one with code 46 and '='.
    const std::string rule(46, '=');
    Utils::log(rule);
    Utils::log("===        BUILD INFORMATION               ===");
    Utils::log(rule);
    Utils::log("Version:        " + value("version"));
    Utils::log("Build Time:     " + value("build.timestamp"));
    Utils::log("Build Number:   " + value("build.number"));
    Utils::log("Artifact ID:    " + value("artifact.id"));
    Utils::log("Group ID:       " + value("group.id"));
    Utils::log(rule);
}

// Both the message loop and the IPC callback come through here. The lock is held for the whole
// request, a PIN dialog included, so other requests wait until it is answered. Text that is no
// JSON, or a missing "operation", throws to the caller.
std::string TalvorHostExtension::process(TalvorHostExtension& host, const std::string& message) {
    std::lock_guard guard(dispatchLock());
    const Request request = RequestReader::read(message);
    if (!request.is_object()) throw platform::Exception("A JSONObject text must begin with '{'");

    // Needed for "sign", which does not call markHardware: the flag set here makes getPrivateKey
    // go on to the token store and open it. For the listing operations markHardware does the
    // loading.
    if (isTrue(request, "useHardware") && host.isMac && !host.osxKeyStore) {
        host.isHardToken = true;
        Utils::log("Using hardware TOKEN");
    }

    const std::string operation = getString(request, "operation");
    // The cryptography providers are loaded by the first request that uses
    // them: "version" never does, and a one-shot host need not pay for them.
    if (operation != "version") platform::ossl::ensureProviders();
    if (operation == "sign") return sign(host, request, message);
    if (operation == "listcerts") return list(host, request, std::nullopt, std::nullopt);
    // Reading the serial with getString makes a missing one throw; as an optional it would turn
    // the search into a full listing. The CPF search below works the same way.
    if (operation == "getCertBySerial") return list(host, request, getString(request, "serial"), std::nullopt);
    if (operation == "getCertByCPF") return list(host, request, std::nullopt, getString(request, "cpf"));
    if (operation == "version") {
        std::string text = dump(json{{"success", true}, {"version", VERSION}});
        Utils::log("Sending Version : " + std::to_string(utf16Length(text)));
        return text;
    }
    return std::string(REPLY_INVALIDO);
}

int TalvorHostExtension::main(int argc, const char* const* argv) {
    platform::ossl::initialize();
    // A gone browser shows as a failed write and then the end of input.
    std::signal(SIGPIPE, SIG_IGN);
    platform::SystemProperties::loadArguments(argc, argv);
    try {
        Utils::setUp();
        Utils::redirectConsole();
    } catch (...) {
        std::fprintf(stderr, "%s\n", Utils::describe(std::current_exception()).c_str());
        return 1;
    }

    Utils::log("Starting the NEW app HOST...");
    Utils::log(std::string("Runtime: GCC ") + __VERSION__ + " (C++20), " + OpenSSL_version(OPENSSL_VERSION));
    std::error_code ec;
    Utils::log("Working directory: " + std::filesystem::current_path(ec).string());
    printVersionInfo();

    // The process's services. Everything below that uses them goes first;
    // the caches go last, and their going releases the lock (the exit hook).
    CacheManager caches;
    ModalPasswordCallbackHandler dialog;
    pkcs11::PKCS11TokenKeyLookup tokens(dialog, caches);

    bool primary = false;
    try {
        primary = caches.acquireLock();
    } catch (...) {
        Utils::log("ERRO: " + platform::messageOf(std::current_exception()));
        return 1;
    }

    std::unique_ptr<TalvorHostExtension> host;
    try {
        host = std::make_unique<TalvorHostExtension>(Services{
            caches,
            [&tokens](const platform::X509Certificate& certificate) {
                return std::shared_ptr<const pkcs11::CertificatePrivateKey>(
                    tokens.tryGetPrivateKeyFromWindowsPKCS11Token(certificate));
            },
            &dialog});
    } catch (...) {
        std::string text = Utils::describe(std::current_exception());
        Utils::logText(text);
        std::fprintf(stderr, "%s\n", text.c_str());
        return 1;
    }
    // One exchange for the process's life: a secondary's forwarding, then
    // the processor once it is the primary.
    std::unique_ptr<HostIPC> ipc;  // goes before the host it serves
    try {
        Utils::log("Entering message loop, waiting for input...");
        if (primary) startForwardedRequestProcessor(ipc, *host, caches);
        const HostIPC::Takeover takeover{CacheManager::lockFile(), [&caches] { return caches.acquireLock(); }};
        const auto send = [](const std::string& reply) { Utils::sendMessage(reply); };
        for (;;) {
            Utils::log("Waiting to read message from STDIN...");
            const std::string message = Utils::readMessage(STDIN_FILENO);
            Utils::log("Host received " + message);
            if (primary) {
                Utils::sendMessage(process(*host, message));
                continue;
            }
            bool delivered = false, failed = false;
            try {
                if (!ipc) ipc = HostIPC::fromSettings();
                delivered = ipc->forward(message, takeover, send);
            } catch (...) {
                Utils::log("IPC error: " + platform::messageOf(std::current_exception()));
                failed = true;
            }
            if (failed) {
                Utils::sendMessage(REPLY_IPC_ERROR);
            } else if (!delivered) {
                Utils::sendMessage(process(*host, message));
            }
            // The primary has gone and this instance holds the lock now: it
            // serves the others' requests too, once its own reply is out.
            if (caches.holdsLock()) {
                primary = true;
                startForwardedRequestProcessor(ipc, *host, caches);
            }
        }
    } catch (const BlockedCommunicationException&) {
        Utils::log("Blocked communication");
    } catch (...) {
        Utils::log("Error : " + platform::messageOf(std::current_exception()));
    }
    // The request being served is finished, then the lock goes at once, so
    // that a secondary takes over before the rest of this process is undone.
    if (ipc) ipc->stopServing();
    caches.onTermination({});
    caches.release();
    return 0;
}

}  // namespace digitalsignatures::extension
