#pragma once
#include <string_view>

#include "digitalsignatures/cert/ExtendedKeyUsageType.hpp"
#include "digitalsignatures/cert/KeyUsageType.hpp"

namespace digitalsignatures::cert::impl {

struct BouncyCastleCertificateHelper {
    BouncyCastleCertificateHelper() = delete;

    // The number of the value's bit in the key-usage extension (0 to 8).
    static constexpr int toKeyUsage(KeyUsageType type) { return platform::enums::row(type).bit; }
    // The value's purpose identifier, dotted.
    static constexpr std::string_view toExtendedKeyUsage(ExtendedKeyUsageType type) {
        return platform::enums::row(type).oid;
    }
};

}  // namespace digitalsignatures::cert::impl
