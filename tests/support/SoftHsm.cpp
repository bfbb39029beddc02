/*
 * Manages a SoftHSM token folder by running softhsm.sh, with one subcommand for each kind of
 * object and the folder as its first argument. The constructor prepares the folder and points the
 * process at its configuration; the other methods then add to it, and each throws with the
 * script's output when the script fails.
 */
#include "support/SoftHsm.hpp"

#include <cstdlib>
#include <stdexcept>

#include "platform/pkcs11/Pkcs11Module.hpp"

namespace testenv {

SoftHsm::SoftHsm() {
    // The folder is initialised before its configuration is exported. The variable belongs to the
    // whole process, so the instance constructed last decides which token set is used.
    script("init " + dir().string());
    ::setenv("SOFTHSM2_CONF", (dir() / "softhsm2.conf").c_str(), 1);
    // Comes after the export, so that a module loaded from here on starts with the new
    // configuration.
    platform::pkcs11::Pkcs11Module::resetForTests();
}

SoftHsm::~SoftHsm() = default;

// The arguments are joined into one shell line as they are. Labels, PINs and names must therefore
// be single plain words: "my token" would arrive as two arguments and shift the ones after it.
void SoftHsm::script(const std::string& args) const {
    const auto result = run("bash " + (fixturesDir() / "pkcs11" / "softhsm.sh").string() + " " + args);
    if (result.status != 0) throw std::runtime_error("softhsm.sh " + args + ": " + result.output);
}

void SoftHsm::token(const std::string& label, const std::string& pin) const {
    script("token " + dir().string() + " " + label + " " + pin);
}

void SoftHsm::keyCert(const std::string& label, const std::string& pin, const std::string& name,
                      const std::string& policy, const KeyOptions& options) const {
    // The word "always" is a trailing optional argument, passed only when the key is to ask for
    // the PIN at each use.
    script("keycert " + dir().string() + " " + label + " " + pin + " " + name + " " + policy + " " +
           options.algorithm + (options.alwaysAuthenticate ? " always" : ""));
}

void SoftHsm::certOnly(const std::string& label, const std::string& pin, const std::string& name) const {
    script("certonly " + dir().string() + " " + label + " " + pin + " " + name);
}

void SoftHsm::cert(const std::string& label, const std::string& pin, const std::string& name) const {
    script("cert " + dir().string() + " " + label + " " + pin + " " + name);
}

void SoftHsm::junk(const std::string& label, const std::string& pin, int count) const {
    script("junk " + dir().string() + " " + label + " " + pin + " " + std::to_string(count));
}

void SoftHsm::importKeyCert(const std::string& label, const std::string& pin, const std::string& name,
                            const std::filesystem::path& keyPem, const std::filesystem::path& certPem) const {
    // These two paths come from the caller, so they are quoted to allow spaces; they must not
    // contain a single quote themselves.
    script("import " + dir().string() + " " + label + " " + pin + " " + name + " '" + keyPem.string() + "' '" +
           certPem.string() + "'");
}

}  // namespace testenv
