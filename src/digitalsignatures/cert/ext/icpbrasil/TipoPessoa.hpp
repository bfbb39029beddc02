/*
 * Lists the kinds of certificate holder and gives each constant its text through a specialisation
 * of platform::EnumRows.
 */
#pragma once
#include <array>
#include <string_view>

#include "platform/EnumTable.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

// The kind of holder of an ICP-Brasil certificate.
enum class TipoPessoa { PESSOA_FISICA, PESSOA_JURIDICA, DESCONHECIDO };

struct TipoPessoaRow {
    TipoPessoa value;
    std::string_view name;
};

}  // namespace digitalsignatures::cert::ext::icpbrasil

template <>
struct platform::EnumRows<digitalsignatures::cert::ext::icpbrasil::TipoPessoa> {
    using E = digitalsignatures::cert::ext::icpbrasil::TipoPessoa;
    // DESCONHECIDO has a row like the other two, so it too has a text; the count 3 must grow with
    // an added row.
    static constexpr std::array<digitalsignatures::cert::ext::icpbrasil::TipoPessoaRow, 3> rows{{
        {E::PESSOA_FISICA, "PESSOA_FISICA"},
        {E::PESSOA_JURIDICA, "PESSOA_JURIDICA"},
        {E::DESCONHECIDO, "DESCONHECIDO"},
    }};
};
