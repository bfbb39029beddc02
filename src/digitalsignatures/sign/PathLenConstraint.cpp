/*
 * Reads a path length from an INTEGER and stores it as a list of one.
 */
#include "digitalsignatures/sign/PathLenConstraint.hpp"

namespace digitalsignatures::sign {

void PathLenConstraint::parse(const platform::der::Element& element) {
    // A context tag is peeled off first, so both forms meet the same checks.
    const platform::der::Element value = element.isContext() ? element.inner() : element;
    const std::int32_t length = value.int32();
    // Zero passes. A negative value throws before the assignment, so the former constraint stays.
    if (length < 0) throw platform::der::DerError("negative path length constraint");
    // The braces matter: 3 gives the list {3}, while parentheses would give three zeros.
    pathLenConstraints = std::vector<std::int32_t>{length};
}

}  // namespace digitalsignatures::sign
