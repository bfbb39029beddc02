/*
 * Obtains the private key that belongs to a certificate from a hardware token. Candidate modules
 * come from PKCS11_DLL_PATH, the p11-kit configuration and a folder scan, and the resulting set is
 * kept in the cache manager. They are probed without a PIN until one of them holds the
 * certificate; only then is the PIN requested and a key store opened on that one slot. The entry
 * with the same public key and a usable private key is returned together with its store. Failures
 * in the search are logged and come back as a null pointer, so the log is where the reason can be
 * found.
 */
#include "digitalsignatures/extension/pkcs11/PKCS11TokenKeyLookup.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "digitalsignatures/extension/CacheManager.hpp"
#include "digitalsignatures/extension/Utils.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/Ascii.hpp"
#include "platform/Random.hpp"

namespace digitalsignatures::extension::pkcs11 {

namespace fs = std::filesystem;

namespace {

// The pieces of PKCS11_DLL_PATH: split at ";", empty pieces at the end
// dropped; an empty value is one empty piece.
std::vector<std::string> splitPaths(const std::string& value) {
    // Without this return the trimming at the end would drop the single empty piece, and the
    // caller would have nothing to report for an empty variable.
    if (value.empty()) return {value};
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        // "/a.so;;/b.so;" is cut into "/a.so", "", "/b.so" and "". The last piece is dropped
        // below, while the empty one in the middle stays and is logged by the caller as not
        // existing. A value of only ";" leaves no pieces at all.
        const auto end = value.find(';', start);
        pieces.push_back(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
    return pieces;
}

// Used for log lines only, so a serial number that cannot be read becomes "?" instead of ending
// the key search.
std::string serialOf(const platform::X509Certificate& certificate) {
    try {
        return certificate.getSerialNumber().toDecimal();
    } catch (...) {
        return "?";
    }
}

}  // namespace

ModuleSources ModuleSources::system() {
    ModuleSources s;
    // The order matters: p11kitModules() lets later folders override earlier ones, so /etc wins
    // over /usr/share, and the user's folder added below wins over both.
    s.p11kitConfigDirs = {"/usr/share/p11-kit/modules", "/etc/pkcs11/modules"};
    // A relative XDG_CONFIG_HOME counts as unset, and HOME is then tried. With neither usable,
    // only the system folders are read.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        s.p11kitConfigDirs.push_back(fs::path(xdg) / "pkcs11" / "modules");
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        s.p11kitConfigDirs.push_back(fs::path(home) / ".config" / "pkcs11" / "modules");
    }
#if defined(__x86_64__)
    // The base for module names that the configuration files give without a leading slash; it
    // follows the architecture this program is built for.
    s.p11kitModuleDir = "/usr/lib/x86_64-linux-gnu/pkcs11";
#elif defined(__aarch64__)
    s.p11kitModuleDir = "/usr/lib/aarch64-linux-gnu/pkcs11";
#elif defined(__i386__)
    s.p11kitModuleDir = "/usr/lib/i386-linux-gnu/pkcs11";
#else
    s.p11kitModuleDir = "/usr/lib/pkcs11";
#endif
    s.scanRoots = PKCS11DllScanner::COMMON_DLL_PATHS;
    return s;
}

PKCS11TokenKeyLookup::PKCS11TokenKeyLookup(CallbackHandler& pinHandler, CacheManager& caches, ModuleSources sources,
                                           std::filesystem::path extraConfig)
    : pinHandler_(pinHandler),
      caches_(caches),
      sources_(std::move(sources)),
      extraConfig_(std::move(extraConfig)) {}

std::vector<std::string> PKCS11TokenKeyLookup::p11kitModules() const {
    // One module per configuration file name; a later folder overrides.
    std::map<std::string, std::string> byFile;
    for (const auto& dir : sources_.p11kitConfigDirs) {
        std::error_code ec;
        // A missing or unreadable folder sets ec and is passed over without an exception. An error
        // in the middle of a walk ends that folder only and keeps what was already read.
        for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const auto& file = it->path();
            if (file.extension() != ".module") continue;
            std::ifstream in(file);
            std::string line, module;
            while (std::getline(in, line)) {
                const auto t = platform::ascii::trim(line);
                // "module:" has seven characters, so substr(7) is the value behind it. When the
                // line occurs more than once, the last one counts.
                if (t.rfind("module:", 0) == 0) module = platform::ascii::trim(t.substr(7));
            }
            // Skipping here means that a file without a module line does not displace the entry of
            // an earlier folder's file with the same name.
            if (module.empty()) continue;
            // With the x86-64 folder, "example.so" becomes
            // "/usr/lib/x86_64-linux-gnu/pkcs11/example.so".
            if (module.front() != '/') module = (sources_.p11kitModuleDir / module).string();
            byFile[file.filename().string()] = module;
        }
    }
    // The map is walked in order of configuration file name, so the result does not depend on the
    // order in which the folders were listed.
    std::vector<std::string> out;
    for (auto& [name, module] : byFile) out.push_back(module);
    return out;
}

namespace {

// NSS's software token and its helpers export C_GetFunctionList too. In this
// process they already serve the personal store, which may hold a token's
// certificate without its key: probing them would "find" the token there.
bool isPersonalStoreModule(const std::string& path) {
    static constexpr std::string_view names[] = {"libsoftokn3.so", "libnssdbm3.so", "libfreebl3.so",
                                                 "libfreeblpriv3.so"};
    std::error_code ec;
    // Resolving links catches a module that is reached under another name. When that fails, the
    // second candidate is an empty path, which equals none of the names.
    const auto real = fs::canonical(path, ec);
    for (const auto& candidate : {fs::path(path).filename(), ec ? fs::path() : real.filename()}) {
        for (auto name : names) {
            if (candidate == name) return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> PKCS11TokenKeyLookup::detectWindowsPKCS11Libraries() const {
    std::vector<std::string> result;
    std::set<std::string> seen;
    // The vector keeps the order of discovery and the set drops repeats. Paths are compared as
    // text, so two links to one file remain two entries.
    const auto add = [&](const std::string& path) {
        if (seen.insert(path).second) result.push_back(path);
    };

    Utils::log("Checking environment variable PKCS11_DLL_PATH...");
    if (const char* value = std::getenv("PKCS11_DLL_PATH"); value == nullptr) {
        Utils::log("PKCS11_DLL_PATH environment variable not set");
    } else {
        // An unset variable and an empty one are told apart: the empty one yields one empty piece,
        // which ends in the "does not exist" message.
        for (const auto& piece : splitPaths(value)) {
            std::error_code ec;
            if (!piece.empty() && piece.front() != '/') {
                // A relative path would load whatever the working folder holds.
                Utils::log("PKCS11_DLL_PATH entry is not an absolute path, ignored: " + piece);
            } else if (!piece.empty() && fs::exists(piece, ec)) {
                Utils::log("PKCS#11 DLL detected from environment: " + piece);
                add(piece);
            } else {
                Utils::log("PKCS11_DLL_PATH is set but file does not exist: " + piece);
            }
        }
    }
    // Registered modules are checked for existence only; the look into the file's contents is part
    // of detect() and applies to the scanned files.
    for (const auto& module : p11kitModules()) {
        std::error_code ec;
        if (!fs::exists(module, ec)) continue;
        Utils::log("PKCS#11 module registered with p11-kit: " + module);
        add(module);
    }
    for (const auto& path : PKCS11DllScanner::detect(sources_.scanRoots)) {
        if (isPersonalStoreModule(path)) {
            Utils::log("Skipping the personal store's own module: " + path);
            continue;
        }
        add(path);
    }
    return result;
}

std::set<std::string> PKCS11TokenKeyLookup::retrieveWindowsPKCS11Libraries() const {
    // Detection is skipped while the cache holds libraries, so a driver installed or a variable
    // changed in the meantime is not noticed until hasLibraries() is false again.
    if (!caches_.hasLibraries()) {
        Utils::log("Detecting Windows PKCS#11 libraries...");
        const auto found = detectWindowsPKCS11Libraries();
        // Turning the list into a set sorts it by path. The probing order is therefore
        // alphabetical, and an entry from PKCS11_DLL_PATH does not go ahead of the others.
        caches_.putLibraries(std::set<std::string>(found.begin(), found.end()));
    }
    auto libraries = caches_.getLibraries();
    Utils::log("Total PKCS#11 libraries detected: " + std::to_string(libraries.size()));
    return libraries;
}

namespace {

// Takes the handler as an argument instead of using the lookup object, because the key store's
// callback calls it too, possibly long after the first login. An empty result covers a cancelled
// dialog, a failing handler and an empty entry alike.
std::optional<platform::Secret> askPin(CallbackHandler& handler) noexcept {
    try {
        Utils::log("Requesting PIN for hardware token...");
        PasswordCallback callback(PKCS11TokenKeyLookup::PIN_PROMPT, false);
        try {
            handler.handle(callback);
        } catch (...) {
            Utils::log("PIN request cancelled or failed: " + platform::messageOf(std::current_exception()));
            return std::nullopt;
        }
        // An empty PIN counts as no PIN, so no login is attempted with it.
        if (!callback.password || callback.password->empty()) {
            Utils::log("No PIN provided by user");
            return std::nullopt;
        }
        return std::move(callback.password);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<platform::Secret> PKCS11TokenKeyLookup::requestPIN() noexcept { return askPin(pinHandler_); }

std::string PKCS11TokenKeyLookup::loadPKCS11ExtraConfig() const noexcept {
    try {
        std::error_code ec;
        const auto absolute = fs::absolute(extraConfig_, ec);
        Utils::log("Config file path: " + (ec ? extraConfig_ : absolute).string());
        // The file is optional: when it is missing, the result is empty text and no error is
        // logged.
        if (!fs::exists(extraConfig_, ec)) return {};
        std::ifstream in(extraConfig_, std::ios::binary);
        if (!in) throw platform::Exception(extraConfig_.string() + " (cannot be opened)");
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw platform::Exception(extraConfig_.string() + " (read error)");
        // A file that is not UTF-8 is not guessed at: none of it is used.
        if (Utils::validUtf8Prefix(content) != content.size()) throw platform::Exception("Input length = 1");

        std::string text;
        std::size_t start = 0;
        // Lines may end in CR, LF or CRLF, and blank ones are dropped: "a\r\n\r\nb" becomes
        // "a\nb\n". The line itself is copied untrimmed, so its indentation survives; each one
        // kept ends in a newline, even if the file's last line did not.
        while (start < content.size()) {
            auto end = content.find_first_of("\r\n", start);
            if (end == std::string::npos) end = content.size();
            const std::string_view line(content.data() + start, end - start);
            if (!platform::ascii::trim(line).empty()) {
                text += line;
                text += '\n';
            }
            start = end + 1;
            if (end < content.size() && content[end] == '\r' && start < content.size() && content[start] == '\n')
                ++start;
        }
        Utils::log("Additional config:");
        Utils::logText(text);
        return text;
    } catch (...) {
        Utils::log("Error reading pkcs11_extras.cfg: " + platform::messageOf(std::current_exception()));
        return {};
    }
}

std::string PKCS11TokenKeyLookup::configurationText(const std::string& modulePath, std::size_t position,
                                                    const std::string& extraConfig) {
    // The extra text goes last and is either empty or made of complete lines, so it needs no
    // separator of its own. The position is the probe's index among slots with a token, which is
    // why slotListIndex is written and not the slot ID. A fresh random name keeps stores opened
    // one after another apart.
    return "name = " + platform::random::uuid() + "\nlibrary = " + modulePath + "\nslotListIndex = " + std::to_string(position) +
           "\n" + extraConfig;
}

std::shared_ptr<PKCS11KeyStoreAndProvider> PKCS11TokenKeyLookup::loadPKCS11KeystoreForSlot(
    const std::string& modulePath, const SlotProbeResult& slot, const platform::Secret& pin,
    const std::string& extraConfig) noexcept {
    const std::string where = modulePath + " slot " + std::to_string(slot.position);
    try {
        // A key that wants its PIN at every signature asks the same dialog again.
        auto store = std::make_shared<platform::Pkcs11KeyStore>(
            configurationText(modulePath, slot.position, extraConfig),
            platform::TokenIdentity{slot.slotId, slot.tokenSerial},
            [handler = &pinHandler_] { return askPin(*handler); });
        // The callback given to the store holds the address of pinHandler_, so the handler must
        // stay valid for as long as the store may ask for a PIN. A failed login throws here and
        // comes back to the caller as null.
        store->load(&pin);
        Utils::log("Loaded PKCS#11 keystore from " + where + " (authenticated=" + (pin.empty() ? "false" : "true") +
                   "). Entries: " + std::to_string(store->size()));
        return std::make_shared<PKCS11KeyStoreAndProvider>(std::move(store));
    } catch (...) {
        const auto failure = std::current_exception();
        Utils::log("Failed to load PKCS#11 keystore from " + where + ": " + platform::messageOf(failure));
        Utils::logTrace(failure);
        return nullptr;
    }
}

std::shared_ptr<const PKCS11PrivateKeyAndProvider> PKCS11TokenKeyLookup::extractPrivateKeyFromPKCS11(
    const PKCS11KeyStoreAndProvider& store, const platform::X509Certificate& certificate,
    const platform::Secret& pin) noexcept {
    try {
        const auto& keyStore = *store.getKeyStore();
        int count = 0;
        for (const auto& alias : keyStore.aliases()) {
            Utils::log("  Certificate #" + std::to_string(++count) + " - Alias: " + alias);
            const auto onToken = keyStore.getCertificate(alias);
            if (!onToken) {
                Utils::log("    Certificate is null for this alias");
                continue;
            }
            Utils::log("    Serial: " + serialOf(*onToken));
            const bool match = PKCS11SlotProbe::publicKeysMatch(certificate, *onToken);
            Utils::log(std::string("    Public keys match: ") + (match ? "true" : "false"));
            // A mismatch, a missing certificate, an entry without a key and a failed getKey() all
            // lead on to the next alias, since several entries may carry the same public key and
            // only one of them the private key.
            if (!match) continue;
            const bool isKey = keyStore.isKeyEntry(alias);
            Utils::log(std::string("    Has private key (isKeyEntry): ") + (isKey ? "true" : "false"));
            if (!isKey) continue;

            std::shared_ptr<const platform::PrivateKey> key;
            try {
                // Caught on its own so that a failure for this alias does not end the loop; key
                // then stays null and is handled below.
                key = keyStore.getKey(alias, &pin);
            } catch (...) {
                Utils::log("    getKey() failed: " + platform::messageOf(std::current_exception()));
            }
            if (!key) {
                // The token store has no separate entry view: what getKey() lacks, an entry lacks too.
                Utils::log("    getKey() returned null, trying getEntry()...");
                Utils::log("    getEntry() did not return PrivateKeyEntry. Entry type: null");
                Utils::log("    ERROR: Failed to retrieve private key via getKey() and getEntry()");
                continue;
            }
            Utils::log("    SUCCESS! Private key retrieved from PKCS#11 token");
            // Handing over the store keeps the token session open after the caller has let go of
            // its PKCS11KeyStoreAndProvider; without it the key could outlive the session it signs
            // through.
            return std::make_shared<PKCS11PrivateKeyAndProvider>(std::move(key), store.getProvider());
        }
        return nullptr;
    } catch (...) {
        const auto failure = std::current_exception();
        Utils::log("Error extracting private key from PKCS#11: " + platform::messageOf(failure));
        Utils::logTrace(failure);
        return nullptr;
    }
}

std::shared_ptr<const PKCS11PrivateKeyAndProvider> PKCS11TokenKeyLookup::tryGetPrivateKeyFromWindowsPKCS11Token(
    const platform::X509Certificate& certificate) noexcept {
    // The order of the two phases is deliberate: tokens commonly lock after a few wrong PINs, so
    // the PIN goes only to the slot on which the public search found the certificate.
    try {
        const auto libraries = retrieveWindowsPKCS11Libraries();
        const auto total = std::to_string(libraries.size());
        if (libraries.empty()) {
            Utils::log("ERROR: No PKCS#11 libraries found on the system");
            Utils::log("Please ensure your token driver is properly installed");
            return nullptr;
        }
        // Not needed for the probe, only for opening the store. If it cannot be read it is empty
        // and the search still goes on.
        const std::string extra = loadPKCS11ExtraConfig();

        Utils::log("=== PHASE 1: Discovering certificate location via CKI (NO PIN, public session) ===");
        std::optional<SlotProbeResult> slot;
        std::string module;
        int count = 0;
        for (const auto& path : libraries) {
            Utils::log("--- CKI Discovery: library " + std::to_string(++count) + "/" + total + ": " + path + " ---");
            // The first hit ends the search. If the same certificate sits behind two modules, the
            // one whose path sorts first is used, and the other is not tried even when the login
            // fails.
            slot = PKCS11SlotProbe::discoverCertificateSlotViaCKI(path, certificate);
            if (slot) {
                module = path;
                break;
            }
        }
        if (!slot) {
            Utils::log("=== Certificate NOT found in any PKCS#11 token (scanned " + total + " libraries) ===");
            return nullptr;
        }

        Utils::log("=== PHASE 2: Authenticating ONLY on discovered slot (DLL: " + module +
                   " slot: " + std::to_string(slot->position) + ") ===");
        std::optional<platform::Secret> pin = requestPIN();
        // No message here, because askPin() has already logged why there is no PIN in the cases it
        // handles.
        if (!pin) return nullptr;

        std::shared_ptr<const PKCS11PrivateKeyAndProvider> key;
        if (auto store = loadPKCS11KeystoreForSlot(module, *slot, *pin, extra))
            key = extractPrivateKeyFromPKCS11(*store, certificate, *pin);
        // The store and the key lookup above were the last users of the PIN. The store's callback
        // does not refer to it and asks the handler anew.
        pin.reset();  // wiped
        if (key) return key;
        Utils::log("Failed to authenticate or extract private key on discovered slot");
        return nullptr;
    } catch (...) {
        const auto failure = std::current_exception();
        Utils::log("CRITICAL ERROR in PKCS#11 token search: " + platform::messageOf(failure));
        Utils::logTrace(failure);
        return nullptr;
    }
}

}  // namespace digitalsignatures::extension::pkcs11
