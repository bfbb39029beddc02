#pragma once
#include "digitalsignatures/digest/AsStringDigester.hpp"
#include "digitalsignatures/digest/DigestType.hpp"
#include "digitalsignatures/util/PasswordEncoder.hpp"

namespace digitalsignatures::util {

// A password as the Base64 text of the unsalted digest of its UTF-8 bytes.
// Stored hashes are compared with this text, so the form never changes
// (no salt, no iterations).
class DigesterPasswordEncoder : public PasswordEncoder {
public:
    explicit DigesterPasswordEncoder(digest::DigestType type);

    // A blank password fails the argument check ("Objeto sem Conteudo").
    std::string encode(std::string_view password) const override;

private:
    digest::AsStringDigester digester_;
};

}  // namespace digitalsignatures::util
