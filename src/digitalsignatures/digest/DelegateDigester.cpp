/*
 * Returns the wrapped digester's result as it is, giving decorators a base call to build on.
 */
#include "digitalsignatures/digest/DelegateDigester.hpp"

#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::digest {

DelegateDigester::DelegateDigester(DigesterPtr digester) : digester_(std::move(digester)) {
    // Tests the member because the parameter has been moved from.
    util::Assert::notNull(digester_, "digester");
}

std::vector<std::uint8_t> DelegateDigester::digest(std::span<const std::uint8_t> data) const {
    return digester_->digest(data);
}

}  // namespace digitalsignatures::digest
