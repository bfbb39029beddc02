#pragma once
#include <optional>
#include <vector>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/ObjectIdentifier.hpp"

namespace digitalsignatures::sign {

// The certificate policies a path from a trust point must hold.
class AcceptablePolicySet : public ASN1Object {
public:
    AcceptablePolicySet() = default;

    void parse(const platform::der::Element& element) override;

    const std::optional<std::vector<CertPolicyId>>& getCertPolicyIds() const { return certPolicyIds; }
    void setCertPolicyIds(std::optional<std::vector<CertPolicyId>> v) { certPolicyIds = std::move(v); }

private:
    std::optional<std::vector<CertPolicyId>> certPolicyIds;
};

}  // namespace digitalsignatures::sign
