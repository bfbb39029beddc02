/*
 * Lists the key usages and maps each to its name and its bit in the X.509 extension, through a
 * table for the platform's enum helpers.
 */
#pragma once
#include <array>
#include <string_view>

#include "platform/EnumTable.hpp"

namespace digitalsignatures::cert {

// The nine key-usage bits of an X.509 certificate, in alphabetical order;
// `bit` is the bit's number in the extension.
enum class KeyUsageType {
    CRL_SIGN,
    DATA_ENCIPHERMENT,
    DECIPHER_ONLY,
    DIGITAL_SIGNATURE,
    ENCIPHER_ONLY,
    KEY_AGREEMENT,
    KEY_CERT_SIGN,
    KEY_ENCIPHERMENT,
    NON_REPUDIATION,
};

struct KeyUsageTypeRow {
    KeyUsageType value;
    std::string_view name;
    // Not the enumerator's own number: DIGITAL_SIGNATURE is the fourth enumerator, with value 3,
    // yet its bit is 0. Casting the enum to int would therefore select the wrong usage.
    int bit;
};

}  // namespace digitalsignatures::cert

template <>
struct platform::EnumRows<digitalsignatures::cert::KeyUsageType> {
    using K = digitalsignatures::cert::KeyUsageType;
    static constexpr std::array<digitalsignatures::cert::KeyUsageTypeRow, 9> rows{{
        {K::CRL_SIGN, "CRL_SIGN", 6},
        {K::DATA_ENCIPHERMENT, "DATA_ENCIPHERMENT", 3},
        {K::DECIPHER_ONLY, "DECIPHER_ONLY", 8},
        {K::DIGITAL_SIGNATURE, "DIGITAL_SIGNATURE", 0},
        {K::ENCIPHER_ONLY, "ENCIPHER_ONLY", 7},
        {K::KEY_AGREEMENT, "KEY_AGREEMENT", 4},
        {K::KEY_CERT_SIGN, "KEY_CERT_SIGN", 5},
        {K::KEY_ENCIPHERMENT, "KEY_ENCIPHERMENT", 2},
        {K::NON_REPUDIATION, "NON_REPUDIATION", 1},
    }};
};
