#pragma once
#include <string>
#include <unordered_map>

#include "digitalsignatures/cert/PrivateKeyHolder.hpp"
#include "digitalsignatures/store/Store.hpp"

namespace digitalsignatures::store {

// A Store in memory: one map per kind of entry, keyed by the alias name. A
// name may stand in several maps at once (a certificate and a key), at most
// once in each. Only names are kept: the password of a PasswordAlias given
// to add() is not.
class MapStore : public Store {
public:
    using CertificateMap = std::unordered_map<std::string, CertificatePtr>;
    using PrivateKeyMap = std::unordered_map<std::string, cert::PrivateKeyHolder>;
    using PublicKeyMap = std::unordered_map<std::string, PublicKeyPtr>;
    using SecretKeyMap = std::unordered_map<std::string, SecretKeyPtr>;

    // Replaces what the name held in that kind's map.
    bool add(const StoreEntryPtr& entry) override;
    // Certificates' names, then private, public and secret keys'; a name in
    // several maps is listed once for each.
    std::vector<AliasPtr> aliases() const override;
    StoreEntryPtr get(const AliasPtr& alias, StoreEntryType type) const override;
    // Drops the name from every map; true whether or not it was there.
    bool remove(const AliasPtr& alias) override;
    // A new "JKS" store holding every entry; keys are set without a key
    // password (the empty one). Public and secret keys cannot go there
    // (StoreException).
    std::shared_ptr<platform::KeyStore> toKeyStore() override;

    // The live maps.
    CertificateMap& getCertificateMap() { return certificates_; }
    PrivateKeyMap& getPrivateKeyMap() { return privateKeys_; }
    PublicKeyMap& getPublicKeyMap() { return publicKeys_; }
    SecretKeyMap& getSecretKeyMap() { return secretKeys_; }

private:
    CertificateMap certificates_;
    PrivateKeyMap privateKeys_;
    PublicKeyMap publicKeys_;
    SecretKeyMap secretKeys_;
};

}  // namespace digitalsignatures::store
