/*
 * Models a commitment type as three optional parts that start absent and can be set one by one.
 * When parse runs, it fills the identifier by position and the field of application by tag number,
 * using getTag to turn the number into a constant.
 */
#pragma once
#include <optional>
#include <string>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/CommitmentTypeIdentifier.hpp"
#include "digitalsignatures/sign/FieldOfApplication.hpp"

namespace digitalsignatures::sign {

// A commitment type a rule applies to.
class CommitmentType : public ASN1Object {
public:
    // The order fixes the tag numbers, since value() is a plain cast: fieldOfApplication is 0 and
    // semantics is 1. Reordering the constants would change which component parse reads.
    enum class TAG { fieldOfApplication, semantics };
    static constexpr int value(TAG tag) { return static_cast<int>(tag); }
    // The 2 is the number of TAG constants and has to grow with the enum.
    static std::optional<TAG> getTag(int value) { return tagOf<TAG, 2>(value); }

    CommitmentType() = default;

    void parse(const platform::der::Element& element) override;

    const std::optional<CommitmentTypeIdentifier>& getIdentifier() const { return identifier; }
    const std::optional<FieldOfApplication>& getFieldOfApplication() const { return fieldOfApplication; }
    // Recognised in the encoding but not read.
    const std::optional<std::string>& getSemantics() const { return semantics; }
    void setIdentifier(std::optional<CommitmentTypeIdentifier> v) { identifier = std::move(v); }
    void setFieldOfApplication(std::optional<FieldOfApplication> v) { fieldOfApplication = std::move(v); }
    void setSemantics(std::optional<std::string> v) { semantics = std::move(v); }

private:
    std::optional<CommitmentTypeIdentifier> identifier;
    std::optional<FieldOfApplication> fieldOfApplication;
    std::optional<std::string> semantics;
};

}  // namespace digitalsignatures::sign
