#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/X509Certificate.hpp"
#include "platform/keystore/PrivateKey.hpp"

namespace digitalsignatures::cert {

// A private key with the alias of its key-store entry and its certificate
// chain (the key's certificate first, then its issuers). Key and
// certificates are shared with whoever made the holder.
class PrivateKeyHolder {
public:
    using Chain = std::vector<platform::X509CertificatePtr>;

    PrivateKeyHolder(std::shared_ptr<const platform::PrivateKey> privateKey, Chain chain, std::string alias)
        : privateKey_(std::move(privateKey)), alias_(std::move(alias)), chain_(std::move(chain)) {}

    const std::string& getAlias() const { return alias_; }
    const Chain& getChain() const { return chain_; }
    const std::shared_ptr<const platform::PrivateKey>& getPrivateKey() const { return privateKey_; }
    void setAlias(std::string alias) { alias_ = std::move(alias); }

private:
    std::shared_ptr<const platform::PrivateKey> privateKey_;
    std::string alias_;
    Chain chain_;
};

}  // namespace digitalsignatures::cert
