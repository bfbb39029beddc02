#pragma once
#include "digitalsignatures/util/DigesterPasswordEncoder.hpp"

namespace digitalsignatures::util {

// Base64 of the SHA-1 of the password: 28 characters.
class SHA1PasswordEncoder final : public DigesterPasswordEncoder {
public:
    SHA1PasswordEncoder() : DigesterPasswordEncoder(digest::DigestType::SHA_1) {}
};

}  // namespace digitalsignatures::util
