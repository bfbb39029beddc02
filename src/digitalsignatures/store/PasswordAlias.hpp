#pragma once
#include <optional>
#include <string_view>

#include "digitalsignatures/Alias.hpp"
#include "platform/Secret.hpp"

namespace digitalsignatures::store {

// An alias that also carries the password of its entry's key. Stores take
// the key password from here; any other Alias supplies none. The password
// is held wiped-on-release and never printed (toString is the name).
class PasswordAlias : public Alias {
public:
    // The name is checked as Alias checks it; the password is not checked.
    PasswordAlias(std::optional<std::string_view> name, std::optional<std::string_view> password);

    std::optional<std::string_view> getPassword() const;
    void setPassword(std::optional<std::string_view> password);

private:
    std::optional<platform::Secret> password_;
};

}  // namespace digitalsignatures::store
