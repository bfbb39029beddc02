#pragma once
#include "digitalsignatures/util/DigesterPasswordEncoder.hpp"

namespace digitalsignatures::util {

// Base64 of the MD5 of the password: 24 characters.
class MD5PasswordEncoder final : public DigesterPasswordEncoder {
public:
    MD5PasswordEncoder() : DigesterPasswordEncoder(digest::DigestType::MD5) {}
};

}  // namespace digitalsignatures::util
