#pragma once
// Key text: the library's Base64 of a key's encoded form (raw bytes of a
// secret key, PKCS#8, X.509), nothing around it.
#include <cstdint>
#include <istream>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>

#include "digitalsignatures/crypt/KeyType.hpp"
#include "digitalsignatures/util/Base64Utils.hpp"
#include "digitalsignatures/util/IOUtils.hpp"
#include "platform/FileWriter.hpp"
#include "platform/IoError.hpp"
#include "platform/Secret.hpp"
#include "platform/keys/SecretKey.hpp"

namespace digitalsignatures::crypt::detail {

// One write of the key text; a failed write is platform::IoError.
inline void writeKeyText(std::ostream& out, std::span<const std::uint8_t> encoded) {
    const platform::Secret text(util::Base64Utils::toBase64(encoded));
    platform::writeStream(out, text.bytes(), "key text");
}

// The key bytes of the rest of the stream (read to its end: one short read
// must not cut a key), for the caller to wipe; a read failure is
// platform::IoError.
inline std::vector<std::uint8_t> readKeyText(std::istream& in) {
    const platform::Secret text(util::IOUtils::toByteArray(in));
    return util::Base64Utils::fromBase64(text.bytes());
}

// A secret key of the type's algorithm; empty key bytes are refused as the
// platform refuses them, std::invalid_argument "Empty key".
inline platform::SecretKey secretKeyOf(std::span<const std::uint8_t> bytes, KeyType type) {
    if (bytes.empty()) throw std::invalid_argument("Empty key");
    return platform::SecretKey(std::string(getAlgorithm(type)), bytes);
}

}  // namespace digitalsignatures::crypt::detail
