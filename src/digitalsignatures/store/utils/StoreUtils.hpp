#pragma once
#include <span>

#include "digitalsignatures/store/Store.hpp"

namespace digitalsignatures::store::utils {

class StoreUtils {
public:
    StoreUtils() = delete;

    // For each alias in turn, the first of its private key, certificate,
    // public key and secret key that `from` holds goes to `to`; an alias
    // with none is passed over. The alias object travels with the entry, so
    // a PasswordAlias unlocks the key in `from` and protects it in `to`
    // with the same password. Failures stop the copy; what was copied stays.
    // Throws util::AssertionFailedException "error.notNull" for no store,
    // "Objeto sem Conteudo" for no aliases.
    static void copy(const StorePtr& from, const StorePtr& to, std::span<const AliasPtr> aliases);
};

}  // namespace digitalsignatures::store::utils
