#pragma once
// `openssl ocsp` as the OCSP responder of tests, run once per request
// (`-reqin`/`-respout`) behind a loopback server: `openssl ocsp -port`
// listens on every interface.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testenv {

struct OpensslOcspResponder {
    std::filesystem::path index;      // the CA's `openssl ca` database
    std::filesystem::path ca;         // the CA whose certificates it answers for
    std::filesystem::path signer;     // the certificate that signs the replies
    std::filesystem::path signerKey;
    // Minutes until the reply's next update (-nmin); absent: no next update.
    std::optional<int> validMinutes;
    std::string options;  // more options, e.g. "-resp_no_certs"

    // The DER reply to one DER request. Throws when openssl fails.
    std::vector<std::uint8_t> respond(const std::vector<std::uint8_t>& request) const;
};

}  // namespace testenv
