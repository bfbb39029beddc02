#include "digitalsignatures/crypt/KeyPairType.hpp"

namespace digitalsignatures::crypt {

namespace {

// Algorithm names are ASCII, so ASCII folding is the whole rule (and does not
// vary with the locale).
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::optional<KeyPairType> getKeyPairType(std::optional<std::string_view> name) {
    if (!name) return std::nullopt;
    for (const auto& row : platform::EnumRows<KeyPairType>::rows) {
        if (equalsIgnoreCase(row.algorithm, *name)) return row.value;
    }
    return std::nullopt;
}

}  // namespace digitalsignatures::crypt
