#pragma once
// The ICP-Brasil-like PKI of tests/fixtures/make-icp-pki.sh, made once per
// ctest run (or once per build for a test binary run alone) under
// <build>/test-fixtures, shared by every test process, read only. See the script's header for the files (NAME.pem/.der/.key/.p12)
// and the certificates in the set.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testenv {

inline constexpr const char* kIcpP12Password = "123456";
inline constexpr const char* kIcpPersonCpf = "12345678909";
inline constexpr const char* kIcpCompanyCpf = "98765432100";

// The folder holding the set (made at first use; throws when the script
// fails). Copy a file out before changing it.
const std::filesystem::path& icpPki();

// Makes one more end-entity certificate signed by the set's issuing CA (the
// script's "leaf" mode) with a P-256 key, in a private copy of the set;
// returns its DER bytes. Empty san / policies leave the
// extension out.
std::vector<std::uint8_t> icpLeaf(const std::string& name, const std::string& subject, const std::string& san,
                                  const std::string& policies);

// Makes a time-stamping certificate NAME (RSA 2048, signed by the issuing
// CA, or self-signed, a self-made authority; the script's "tsa" mode) in the
// private copy of the set, once per process and arguments; returns the
// copy's folder (NAME.pem, NAME.key, NAME.der beside issuing.pem and
// root.pem).
std::filesystem::path icpTsa(const std::string& name,
                             const std::string& extendedKeyUsage = "critical,timeStamping",
                             bool selfSigned = false);

// The look-alikes of the set (the script's "forged" mode: lookalike,
// forged-person, forged-tsa, swap-person), made once per process in the
// private copy; returns the copy's folder.
std::filesystem::path icpForged();

// Certificates under the set's CAs that break a rule of their path or use
// (the script's "constraints" mode: no-bc-ca, no-certsign-ca, ee-certsign,
// pathlen0-ca and their leaves, critical-leaf, encipher-only), made once
// per process in the private copy; returns the copy's folder.
std::filesystem::path icpConstraints();

// The PKI of revocation tests (the script's "revocation" mode), made once
// per process and base URL in a folder of its own: certificates whose CRL,
// OCSP and issuer addresses lie below baseUrl, revoked entries, CRLs and the
// CA databases `openssl ocsp -index` reads. Returns the folder.
std::filesystem::path icpRevocationPki(const std::string& baseUrl);
// A new DER CRL of that set's CA ("rca" or "oca"), valid for `seconds`
// (0: one day).
std::vector<std::uint8_t> icpRevocationCrl(const std::filesystem::path& set, const std::string& ca, int seconds = 0);
// A new DER CRL of that set's CA with this update `from` and next update
// `to` seconds from now (negative: in the past).
std::vector<std::uint8_t> icpRevocationCrlBetween(const std::filesystem::path& set, const std::string& ca, long from,
                                                  long to);

// The DER bytes of NAME.der in the set.
std::vector<std::uint8_t> icpDer(const std::string& name);

}  // namespace testenv
