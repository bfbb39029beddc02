#pragma once
#include <memory>

#include "digitalsignatures/timestamp/TimeStamp.hpp"
#include "platform/tsp/TimeStampToken.hpp"

namespace digitalsignatures::timestamp::impl {

class BouncyCastleTimeStampHelper {
public:
    BouncyCastleTimeStampHelper() = delete;

    // The token's values; null for a null token.
    static std::unique_ptr<TimeStamp> toTimeStamp(const platform::tsp::TimeStampToken* token);
};

}  // namespace digitalsignatures::timestamp::impl
