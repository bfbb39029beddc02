#pragma once
#include <array>
#include <string_view>

#include "platform/EnumTable.hpp"

namespace digitalsignatures::store {

// The platform key-store types a JCAStore opens by name.
enum class KeyStoreType { JKS, JCEKS, PKCS11, PKCS12, WINDOWS_MY, WINDOWS_ROOT };

struct KeyStoreTypeRow {
    KeyStoreType value;
    std::string_view name;
    std::string_view type;
};

}  // namespace digitalsignatures::store

template <>
struct platform::EnumRows<digitalsignatures::store::KeyStoreType> {
    using T = digitalsignatures::store::KeyStoreType;
    static constexpr std::array<digitalsignatures::store::KeyStoreTypeRow, 6> rows{{
        {T::JKS, "JKS", "JKS"},
        {T::JCEKS, "JCEKS", "JCEKS"},
        {T::PKCS11, "PKCS11", "PKCS11"},
        {T::PKCS12, "PKCS12", "PKCS12"},
        {T::WINDOWS_MY, "WINDOWS_MY", "Windows-MY"},
        {T::WINDOWS_ROOT, "WINDOWS_ROOT", "Windows-ROOT"},
    }};
};

namespace digitalsignatures::store {

// The name the platform opens such a store by.
constexpr std::string_view getType(KeyStoreType type) { return platform::enums::row(type).type; }

}  // namespace digitalsignatures::store
