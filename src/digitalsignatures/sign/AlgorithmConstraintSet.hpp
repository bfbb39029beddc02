/*
 * Holds five independent sets of algorithm constraints, one for each context tag from 0 to 4.
 * parse() maps a tag number to a TAG constant through getTag and fills the member of the same
 * name; the setters can fill or clear the members without any decoding.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/AlgorithmConstraints.hpp"

namespace digitalsignatures::sign {

// Algorithm constraints by the certificate or signature they apply to.
class AlgorithmConstraintSet : public ASN1Object {
public:
    // The position of a constant is its encoded tag number, so reordering or inserting constants
    // changes which member an encoded element fills.
    enum class TAG {
        signerAlgorithmConstraints,
        eeCertAlgorithmConstraints,
        caCertAlgorithmConstraints,
        aaCertAlgorithmConstraints,
        tsaCertAlgorithmConstraints,
    };
    static constexpr int value(TAG tag) { return static_cast<int>(tag); }
    // The 5 must match the number of constants: getTag(4) gives tsaCertAlgorithmConstraints, while
    // getTag(5) is absent, which parse() turns into a DerError.
    static std::optional<TAG> getTag(int value) { return tagOf<TAG, 5>(value); }

    AlgorithmConstraintSet() = default;

    void parse(const platform::der::Element& element) override;

    const std::optional<AlgorithmConstraints>& getSignerAlgorithmConstraints() const { return signerAlgorithmConstraints; }
    const std::optional<AlgorithmConstraints>& getEeCertAlgorithmConstraints() const { return eeCertAlgorithmConstraints; }
    const std::optional<AlgorithmConstraints>& getCaCertAlgorithmConstraints() const { return caCertAlgorithmConstraints; }
    const std::optional<AlgorithmConstraints>& getAaCertAlgorithmConstraints() const { return aaCertAlgorithmConstraints; }
    const std::optional<AlgorithmConstraints>& getTsaCertAlgorithmConstraints() const { return tsaCertAlgorithmConstraints; }
    void setSignerAlgorithmConstraints(std::optional<AlgorithmConstraints> v) { signerAlgorithmConstraints = std::move(v); }
    void setEeCertAlgorithmConstraints(std::optional<AlgorithmConstraints> v) { eeCertAlgorithmConstraints = std::move(v); }
    void setCaCertAlgorithmConstraints(std::optional<AlgorithmConstraints> v) { caCertAlgorithmConstraints = std::move(v); }
    void setAaCertAlgorithmConstraints(std::optional<AlgorithmConstraints> v) { aaCertAlgorithmConstraints = std::move(v); }
    void setTsaCertAlgorithmConstraints(std::optional<AlgorithmConstraints> v) { tsaCertAlgorithmConstraints = std::move(v); }

private:
    // A member stays absent when its tag does not occur, which differs from a present set whose
    // own list is absent because its SEQUENCE was empty.
    std::optional<AlgorithmConstraints> signerAlgorithmConstraints;
    std::optional<AlgorithmConstraints> eeCertAlgorithmConstraints;
    std::optional<AlgorithmConstraints> caCertAlgorithmConstraints;
    std::optional<AlgorithmConstraints> aaCertAlgorithmConstraints;
    std::optional<AlgorithmConstraints> tsaCertAlgorithmConstraints;
};

}  // namespace digitalsignatures::sign
