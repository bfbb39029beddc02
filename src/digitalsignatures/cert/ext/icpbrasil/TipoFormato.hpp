/*
 * Lists the certificate formats and pairs each constant with its text in a compile-time table
 * looked up by the enum type.
 */
#pragma once
#include <array>
#include <string_view>

#include "platform/EnumTable.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

// The ICP-Brasil certificate format; A3 and A4 keys live on hardware.
enum class TipoFormato { A1, A2, A3, A4, DESCONHECIDO };

struct TipoFormatoRow {
    TipoFormato value;
    std::string_view name;
};

}  // namespace digitalsignatures::cert::ext::icpbrasil

template <>
struct platform::EnumRows<digitalsignatures::cert::ext::icpbrasil::TipoFormato> {
    using E = digitalsignatures::cert::ext::icpbrasil::TipoFormato;
    // The array size is written out, so a new constant needs both its own row and a larger count.
    static constexpr std::array<digitalsignatures::cert::ext::icpbrasil::TipoFormatoRow, 5> rows{{
        {E::A1, "A1"},
        {E::A2, "A2"},
        {E::A3, "A3"},
        {E::A4, "A4"},
        {E::DESCONHECIDO, "DESCONHECIDO"},
    }};
};
