#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "digitalsignatures/sign/ASN1Object.hpp"

namespace digitalsignatures::sign {

// The most certificates a path below a trust point may hold.
class PathLenConstraint : public ASN1Object {
public:
    PathLenConstraint() = default;

    // An INTEGER (0..MAX), plain or inside its context tag.
    void parse(const platform::der::Element& element) override;

    // The constraint as one value.
    const std::optional<std::vector<std::int32_t>>& getPathLenConstraints() const { return pathLenConstraints; }
    void setPathLenConstraints(std::optional<std::vector<std::int32_t>> v) { pathLenConstraints = std::move(v); }

private:
    std::optional<std::vector<std::int32_t>> pathLenConstraints;
};

}  // namespace digitalsignatures::sign
