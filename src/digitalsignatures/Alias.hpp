#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace digitalsignatures {

// The name of a key-store entry or signer. Built only from a name that is not
// blank, kept untrimmed. Aliases have no equality of their own: callers that
// need the name compare getName().
class Alias {
public:
    // Throws util::AssertionFailedException "Objeto sem Conteudo" for an
    // absent or blank name.
    explicit Alias(std::optional<std::string_view> name);
    virtual ~Alias() = default;

    // The name, or "null" once setName has made it absent.
    virtual std::string toString() const;
    virtual const std::optional<std::string>& getName() const;
    // Replaces the name without any check.
    virtual void setName(std::optional<std::string> name);

private:
    std::optional<std::string> name_;
};

inline std::ostream& operator<<(std::ostream& os, const Alias& alias) { return os << alias.toString(); }

}  // namespace digitalsignatures
