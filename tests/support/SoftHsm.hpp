#pragma once
#include <filesystem>
#include <string>

#include "support/TestEnv.hpp"

namespace testenv {

// How SoftHsm::keyCert makes its key.
struct KeyOptions {
    std::string algorithm = "rsa";  // "rsa", "ec" or "dsa" (2048 bits, 256-bit subgroup)
    bool alwaysAuthenticate = false;
};

// A SoftHSM2 token set of one test: its own folder and SOFTHSM2_CONF
// (exported for the process). The module registry is reset first, so that a
// process that already initialised the module for another set starts this
// one afresh.
class SoftHsm {
public:
    static constexpr const char* SYSTEM_MODULE = "/usr/lib/softhsm/libsofthsm2.so";
    static constexpr const char* A3_POLICY = "2.16.76.1.2.3.1";

    SoftHsm();
    ~SoftHsm();

    const std::filesystem::path& dir() const { return dir_.path(); }
    std::string module() const { return SYSTEM_MODULE; }

    void token(const std::string& label, const std::string& pin) const;
    // A key and its certificate under the label NAME; files NAME.key.pem,
    // NAME.cert.pem and NAME.cert.der stay in dir().
    void keyCert(const std::string& label, const std::string& pin, const std::string& name,
                 const std::string& policy = A3_POLICY, const KeyOptions& options = {}) const;
    // As keyCert, but only the certificate goes on the token.
    void certOnly(const std::string& label, const std::string& pin, const std::string& name) const;
    // NAME's certificate only, on another token.
    void cert(const std::string& label, const std::string& pin, const std::string& name) const;
    void junk(const std::string& label, const std::string& pin, int count) const;
    // An existing key (PKCS#8 PEM) and its certificate (PEM) under the label
    // NAME, as a token issued with them would hold them.
    void importKeyCert(const std::string& label, const std::string& pin, const std::string& name,
                       const std::filesystem::path& keyPem, const std::filesystem::path& certPem) const;

    std::filesystem::path certDer(const std::string& name) const { return dir() / (name + ".cert.der"); }
    std::filesystem::path certPem(const std::string& name) const { return dir() / (name + ".cert.pem"); }
    std::filesystem::path keyPem(const std::string& name) const { return dir() / (name + ".key.pem"); }

private:
    void script(const std::string& args) const;

    TempDir dir_;
};

}  // namespace testenv
