#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "digitalsignatures/cert/PrivateKeyHolder.hpp"
#include "digitalsignatures/store/Store.hpp"

namespace digitalsignatures::sign {

// What every signer of the package needs: the aliases of the private-key
// entries that sign, in signing order, and the store that holds them.
class SignatureParameters {
public:
    static constexpr std::string_view DEFAULT_ALIAS_NAME = "unnammed";

    SignatureParameters() = default;
    // Kept as given, unchecked.
    SignatureParameters(std::vector<store::AliasPtr> aliases, store::StorePtr store)
        : aliases_(std::move(aliases)), store_(std::move(store)) {}
    // A one-key in-memory store holding the holder's key and chain under the
    // holder's alias (taken over as it is, even empty).
    explicit SignatureParameters(const cert::PrivateKeyHolder& holder);
    virtual ~SignatureParameters() = default;

    virtual const std::vector<store::AliasPtr>& getAliases() const { return aliases_; }
    virtual const store::StorePtr& getStore() const { return store_; }

protected:
    SignatureParameters(const SignatureParameters&) = default;
    SignatureParameters& operator=(const SignatureParameters&) = default;

private:
    std::vector<store::AliasPtr> aliases_;
    store::StorePtr store_;
};

}  // namespace digitalsignatures::sign
