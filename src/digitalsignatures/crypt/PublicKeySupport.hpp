#pragma once
#include "platform/keys/PublicKey.hpp"

namespace digitalsignatures::crypt {

class PublicKeySupport {
public:
    virtual ~PublicKeySupport() = default;
    // Null when the holder has none.
    virtual platform::PublicKeyPtr getPublicKey() const = 0;
};

}  // namespace digitalsignatures::crypt
