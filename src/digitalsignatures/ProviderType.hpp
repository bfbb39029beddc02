/*
 * Pairs each provider enumerator with two strings in a compile-time table, which getType reads
 * through the generic enum helpers. For example, getType(BOUNCY_CASTLE) yields "BC".
 */
#pragma once
#include <array>
#include <string_view>

#include "platform/EnumTable.hpp"

namespace digitalsignatures {

// Registered names of cryptography providers, for a provider lookup by name.
enum class ProviderType { PLATFORM_DEFAULT, PLATFORM_TLS, PLATFORM_CIPHERS, WINDOWS_CRYPTOAPI, BOUNCY_CASTLE };

struct ProviderTypeRow {
    ProviderType value;
    std::string_view name;
    std::string_view type;
};

}  // namespace digitalsignatures

template <>
struct platform::EnumRows<digitalsignatures::ProviderType> {
    using P = digitalsignatures::ProviderType;
    // Keep the size equal to the number of enumerators: a sixth row would not compile, and a
    // missing one would leave a zeroed row that repeats PLATFORM_DEFAULT with empty strings.
    static constexpr std::array<digitalsignatures::ProviderTypeRow, 5> rows{{
        {P::PLATFORM_DEFAULT, "PLATFORM_DEFAULT", "Platform"},
        {P::PLATFORM_TLS, "PLATFORM_TLS", "PlatformTLS"},
        {P::PLATFORM_CIPHERS, "PLATFORM_CIPHERS", "PlatformCiphers"},
        {P::WINDOWS_CRYPTOAPI, "WINDOWS_CRYPTOAPI", "WindowsCryptoAPI"},
        {P::BOUNCY_CASTLE, "BOUNCY_CASTLE", "BC"},
    }};
};

namespace digitalsignatures {

constexpr std::string_view getType(ProviderType provider) { return platform::enums::row(provider).type; }

}  // namespace digitalsignatures
