/*
 * Exposes a holder's secret key by reference, so unlike the key-pair accessors it cannot report
 * absence.
 */
#pragma once
#include "platform/keys/SecretKey.hpp"

namespace digitalsignatures::crypt {

class SecretKeySupport {
public:
    virtual ~SecretKeySupport() = default;
    virtual const platform::SecretKey& getSecretKey() const = 0;
};

}  // namespace digitalsignatures::crypt
