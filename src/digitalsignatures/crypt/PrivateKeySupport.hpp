#pragma once
#include "platform/keys/SoftwarePrivateKey.hpp"

namespace digitalsignatures::crypt {

class PrivateKeySupport {
public:
    virtual ~PrivateKeySupport() = default;
    // Null when the holder has none.
    virtual platform::SoftwarePrivateKeyPtr getPrivateKey() const = 0;
};

}  // namespace digitalsignatures::crypt
