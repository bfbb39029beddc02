/*
 * Keeps an optional password beside the alias name.
 */
#include "digitalsignatures/store/PasswordAlias.hpp"

namespace digitalsignatures::store {

PasswordAlias::PasswordAlias(std::optional<std::string_view> name, std::optional<std::string_view> password)
    : Alias(name) {
    setPassword(password);
}

// The view ends with the next setPassword() or with this object.
std::optional<std::string_view> PasswordAlias::getPassword() const {
    if (!password_) return std::nullopt;
    return password_->view();
}

void PasswordAlias::setPassword(std::optional<std::string_view> password) {
    if (password) {
        // The old secret is destroyed first, so never pass a view obtained from getPassword().
        password_.emplace(*password);
    } else {
        password_.reset();
    }
}

}  // namespace digitalsignatures::store
