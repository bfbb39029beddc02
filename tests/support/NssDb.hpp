#pragma once
// A real NSS shared database made with certutil / pk12util, and extra
// ICP-Brasil-like certificates made with tests/fixtures/make-icp-pki.sh, for
// tests of the personal store.
#include <filesystem>
#include <string>

namespace testenv {

// A new, empty database (no password) in `dir`, created if missing.
void nssCreate(const std::filesystem::path& dir);
// Imports a PKCS#12 file (key, certificate, chain) under its friendly name.
void nssImportP12(const std::filesystem::path& dir, const std::filesystem::path& p12,
                  const std::string& password = "123456");
// Imports a certificate without a key under `nickname`.
void nssImportCert(const std::filesystem::path& dir, const std::string& nickname,
                   const std::filesystem::path& pem);

// A private, writable copy of the shared ICP-Brasil-like set, made at first
// use and kept for the process.
const std::filesystem::path& icpOwnCopy();
// One more RSA end-entity certificate in that copy (the script's "leaf"
// mode); returns the folder holding NAME.pem/.der/.key/.p12. `serialHex`
// empty: a random one; `start`/`end` empty: now, ten years.
std::filesystem::path icpRsaLeaf(const std::string& name, const std::string& subject, const std::string& san,
                                 const std::string& policies, const std::string& serialHex = "",
                                 const std::string& start = "", const std::string& end = "");
// A PKCS#12 of NAME's key and certificate from that copy under another
// friendly name (an alias with accents or a colon).
std::filesystem::path icpP12As(const std::string& name, const std::string& friendlyName);

std::string shellQuote(const std::string& text);

}  // namespace testenv
