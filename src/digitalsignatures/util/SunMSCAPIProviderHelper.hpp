#pragma once
#include <string_view>

namespace digitalsignatures::util {

// The name of the Windows CryptoAPI provider. This system has no CryptoAPI
// provider to register; the key-store seam is where one would plug in.
struct SunMSCAPIProviderHelper final {
    SunMSCAPIProviderHelper() = delete;
    static constexpr std::string_view PROVIDER_NAME = "SunMSCAPI";
};

}  // namespace digitalsignatures::util
