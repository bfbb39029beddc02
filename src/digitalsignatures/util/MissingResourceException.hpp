#pragma once
#include <string>

#include "platform/Exception.hpp"

namespace digitalsignatures::util {

// A message table or a key in it that is not there.
class MissingResourceException : public platform::Exception {
public:
    MissingResourceException(std::string message, std::string className, std::string key)
        : platform::Exception(std::move(message)), className_(std::move(className)), key_(std::move(key)) {}

    const std::string& getClassName() const noexcept { return className_; }
    const std::string& getKey() const noexcept { return key_; }

private:
    std::string className_;
    std::string key_;
};

}  // namespace digitalsignatures::util
