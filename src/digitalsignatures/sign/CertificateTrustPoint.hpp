/*
 * Joins a trusted certificate with four optional conditions on the paths that start from it.
 * parse() takes the certificate by position and the conditions by tag number through getTag, and
 * hands each tagged element to the member's own parse(). The object stores the conditions but does
 * not apply them to a path.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/AcceptablePolicySet.hpp"
#include "digitalsignatures/sign/NameConstraints.hpp"
#include "digitalsignatures/sign/PathLenConstraint.hpp"
#include "digitalsignatures/sign/PolicyConstraints.hpp"
#include "platform/X509Certificate.hpp"

namespace digitalsignatures::sign {

// A trusted certificate and the conditions on the paths below it.
class CertificateTrustPoint : public ASN1Object {
public:
    // The order gives the tag numbers: 0 is pathLenConstraint and 3 is policyConstraints.
    enum class TAG { pathLenConstraint, acceptablePolicySet, nameConstraints, policyConstraints };
    static constexpr int value(TAG tag) { return static_cast<int>(tag); }
    // The 4 must equal the number of constants; a tag such as [4] gives absent here and makes
    // parse() fail.
    static std::optional<TAG> getTag(int value) { return tagOf<TAG, 4>(value); }

    CertificateTrustPoint() = default;

    // A certificate that does not decode is reported on standard error and
    // left absent; the rest is read.
    void parse(const platform::der::Element& element) override;

    const std::optional<AcceptablePolicySet>& getAcceptablePolicySet() const { return acceptablePolicySet; }
    const std::optional<NameConstraints>& getNameConstraints() const { return nameConstraints; }
    const std::optional<PathLenConstraint>& getPathLenConstraint() const { return pathLenConstraint; }
    const std::optional<PolicyConstraints>& getPolicyConstraints() const { return policyConstraints; }
    // Can be empty even after parse() has returned normally, so callers must test it before use.
    const platform::X509CertificatePtr& getTrustpoint() const { return trustpoint; }
    void setAcceptablePolicySet(std::optional<AcceptablePolicySet> v) { acceptablePolicySet = std::move(v); }
    void setNameConstraints(std::optional<NameConstraints> v) { nameConstraints = std::move(v); }
    void setPathLenConstraint(std::optional<PathLenConstraint> v) { pathLenConstraint = std::move(v); }
    void setPolicyConstraints(std::optional<PolicyConstraints> v) { policyConstraints = std::move(v); }
    void setTrustpoint(platform::X509CertificatePtr v) { trustpoint = std::move(v); }

private:
    platform::X509CertificatePtr trustpoint;
    // An absent condition means that its tag was not encoded or that nothing has set it; parse()
    // supplies no default.
    std::optional<PathLenConstraint> pathLenConstraint;
    std::optional<AcceptablePolicySet> acceptablePolicySet;
    std::optional<NameConstraints> nameConstraints;
    std::optional<PolicyConstraints> policyConstraints;
};

}  // namespace digitalsignatures::sign
