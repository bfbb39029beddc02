#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/ObjectIdentifier.hpp"

namespace digitalsignatures::sign {

// Who issued a policy: the first GeneralName of its GeneralNames.
class PolicyIssuerName : public ASN1Object {
public:
    // One attribute of a directory name; the value is absent when it is
    // neither a UTF8String nor a PrintableString.
    using IssuerNames = std::vector<std::pair<ObjectIdentifier, std::optional<std::string>>>;

    PolicyIssuerName() = default;

    // The element must be a plain SEQUENCE (GeneralNames).
    void parse(const platform::der::Element& element) override;

    // A directoryName, one entry per RDN in the order of the encoding (a
    // repeated attribute type gives two entries).
    const std::optional<IssuerNames>& getIssuerNames() const { return issuerNames; }
    // A name of one of the string choices (rfc822Name, dNSName, URI ...).
    const std::optional<std::string>& getIssuerName() const { return issuerName; }
    void setIssuerNames(std::optional<IssuerNames> v) { issuerNames = std::move(v); }
    void setIssuerName(std::optional<std::string> v) { issuerName = std::move(v); }

    // The string name, else "OID=value" pairs joined by ","; absent when
    // there is neither.
    std::optional<std::string> toString() const;

private:
    std::optional<IssuerNames> issuerNames;
    std::optional<std::string> issuerName;
};

}  // namespace digitalsignatures::sign
