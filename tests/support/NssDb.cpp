/*
 * Puts together shell commands for certutil, pk12util, openssl and the fixture script, and throws
 * with the command's output when one exits with a nonzero status. The functions that make
 * certificates share one copy of the PKI folder, so what one call writes there is available to
 * later calls; icpP12As relies on this, as it reads the key and certificate files of the name it
 * is given.
 */
#include "support/NssDb.hpp"

#include <memory>
#include <mutex>
#include <stdexcept>

#include "support/IcpPki.hpp"
#include "support/TestEnv.hpp"

namespace testenv {

namespace fs = std::filesystem;

std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and a new one opened: it's becomes 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

namespace {

void runOrThrow(const std::string& command) {
    auto r = run(command);
    if (r.status != 0) throw std::runtime_error(command + " failed: " + r.output);
}

// The sql: prefix selects the SQLite form of the NSS database and has to be part of the same shell
// word as the path.
std::string db(const fs::path& dir) { return shellQuote("sql:" + dir.string()); }

}  // namespace

void nssCreate(const fs::path& dir) {
    fs::create_directories(dir);
    runOrThrow("certutil -N -d " + db(dir) + " --empty-password");
}

void nssImportP12(const fs::path& dir, const fs::path& p12, const std::string& password) {
    // The empty -K password matches the database made by nssCreate, so pk12util does not stop to
    // ask for one; -W is the password of the PKCS#12 file.
    runOrThrow("pk12util -i " + shellQuote(p12.string()) + " -d " + db(dir) + " -W " + shellQuote(password) +
               " -K ''");
}

void nssImportCert(const fs::path& dir, const std::string& nickname, const fs::path& pem) {
    // The bare commas are three empty trust fields: the certificate is stored without being made a
    // trusted root.
    runOrThrow("certutil -A -d " + db(dir) + " -n " + shellQuote(nickname) + " -t ,, -i " +
               shellQuote(pem.string()));
}

const fs::path& icpOwnCopy() {
    // A function-local static is initialised once even when threads arrive together, and it keeps
    // the folder alive until the process exits.
    static const std::unique_ptr<TempDir> own = [] {
        auto copy = std::make_unique<TempDir>();
        fs::copy(icpPki(), copy->path(), fs::copy_options::recursive);
        return copy;
    }();
    return own->path();
}

fs::path icpRsaLeaf(const std::string& name, const std::string& subject, const std::string& san,
                    const std::string& policies, const std::string& serialHex, const std::string& start,
                    const std::string& end) {
    static std::mutex lock;
    // Calls from several threads run the script one after another, because they all write into the
    // same folder.
    std::lock_guard guard(lock);
    const fs::path& dir = icpOwnCopy();
    // The script takes the serial last, after the dates, unlike this function's parameters.
    // Quoting turns an empty value into '', which keeps its place in the argument list.
    runOrThrow("bash " + shellQuote((fixturesDir() / "make-icp-pki.sh").string()) + " " + shellQuote(dir.string()) +
               " leaf " + shellQuote(name) + " " + shellQuote(subject) + " " + shellQuote(san) + " " +
               shellQuote(policies) + " " + shellQuote(start) + " " + shellQuote(end) + " " + shellQuote(serialHex));
    return dir;
}

fs::path icpP12As(const std::string& name, const std::string& friendlyName) {
    const fs::path& dir = icpOwnCopy();
    // Hashing the alias keeps accents and colons out of the file name while giving different
    // aliases different names in practice.
    const fs::path out = dir / (name + "-as-" + std::to_string(std::hash<std::string>{}(friendlyName)) + ".p12");
    runOrThrow("openssl pkcs12 -export -inkey " + shellQuote((dir / (name + ".key")).string()) + " -in " +
               shellQuote((dir / (name + ".pem")).string()) + " -name " + shellQuote(friendlyName) +
               " -passout pass:123456 -out " + shellQuote(out.string()));
    return out;
}

}  // namespace testenv
