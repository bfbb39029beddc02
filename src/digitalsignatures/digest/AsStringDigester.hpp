#pragma once
#include <string>
#include <string_view>

#include "digitalsignatures/digest/DelegateDigester.hpp"

namespace digitalsignatures::digest {

// Text in, text out (UTF-8) around the wrapped digester: the result is its
// output bytes read as text, printable when it gives text (a HexDigester or
// Base64Digester does).
class AsStringDigester final : public DelegateDigester {
public:
    using DelegateDigester::DelegateDigester;

    // Blank text fails the argument check ("Objeto sem Conteudo").
    std::string digestAsString(std::string_view str) const;
    std::string digestAsString(std::span<const std::uint8_t> data) const;
};

}  // namespace digitalsignatures::digest
