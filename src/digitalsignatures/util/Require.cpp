/*
 * Supplies the shared checker behind the Require checks, which owns a builder that wraps a failed
 * check's key in a RequiredException and returns it as a pointer without throwing it.
 */
#include "digitalsignatures/util/Require.hpp"

namespace digitalsignatures::util {

std::exception_ptr Require::RequiredExceptionBuilder::newException(const std::string& key) const {
    return std::make_exception_ptr(RequiredException(key));
}

const ValueChecker& Require::valueChecker() {
    static const ValueChecker checker(std::make_unique<RequiredExceptionBuilder>());
    return checker;
}

}  // namespace digitalsignatures::util
