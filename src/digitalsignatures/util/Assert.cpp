/*
 * Supplies the exception and the shared checker behind the library's argument checks.
 */
#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::util {

std::exception_ptr Assert::AssertionFailedExceptionBuilder::newException(const std::string& key) const {
    return std::make_exception_ptr(AssertionFailedException(key));
}

const ValueChecker& Assert::valueChecker() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const ValueChecker checker(std::make_unique<AssertionFailedExceptionBuilder>());
    return checker;
}

}  // namespace digitalsignatures::util
