#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace digitalsignatures::util {

// The ICP-Brasil signature policy a signer names: its OID, URI and hash
// ("#" and lowercase hex) as the signature carries them.
class PoliticaICPBrasil {
public:
    const std::optional<std::string>& getHash() const { return hash_; }
    const std::optional<std::string>& getId() const { return id_; }
    // Derived from the id, whatever setName stored: the policy's
    // published name, or "N/A" for an id that is no AD-RB or AD-RT policy.
    std::string getName() const;
    const std::optional<std::string>& getUrlMachineCode() const { return urlMachineCode_; }
    void setHash(std::optional<std::string> v) { hash_ = std::move(v); }
    void setId(std::optional<std::string> v) { id_ = std::move(v); }
    void setName(std::optional<std::string> v) { name_ = std::move(v); }
    void setUrlMachineCode(std::optional<std::string> v) { urlMachineCode_ = std::move(v); }

    // Whether the id is an AD-RB or an AD-RT policy of any version.
    bool isReferenciaBasica() const;
    bool isReferenciaDeTempo() const;

private:
    std::optional<std::string> id_;
    std::optional<std::string> name_;
    std::optional<std::string> urlMachineCode_;
    std::optional<std::string> hash_;
};

}  // namespace digitalsignatures::util
