#pragma once
#include <string>
#include <string_view>

namespace digitalsignatures::util {

// Turns a password into the text that is stored in its place.
class PasswordEncoder {
public:
    virtual ~PasswordEncoder() = default;
    virtual std::string encode(std::string_view password) const = 0;
};

}  // namespace digitalsignatures::util
