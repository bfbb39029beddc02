#pragma once
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "digitalsignatures/store/JCAStore.hpp"
#include "digitalsignatures/store/Store.hpp"
#include "digitalsignatures/store/StoreEntry.hpp"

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

    // A store of that type read from the file. A file that cannot be opened
    // is platform::IoError; the store's own failures as JCAStore reports them.
    static std::shared_ptr<JCAStore> readFile(KeyStoreType type, const std::string& path,
                                              std::optional<std::string_view> password);
    // The private-key entry under the alias (the store's first alias when
    // none is named), its key unlocked with the password. A store without
    // such an entry, or a key without its certificate, is StoreException
    // "PrivateKey not found ".
    static std::shared_ptr<const PrivateKeyEntry> getPrivateKeyEntry(const Store& store,
                                                                     std::optional<std::string_view> alias,
                                                                     std::optional<std::string_view> password);
};

}  // namespace digitalsignatures::store::utils
