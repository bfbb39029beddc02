#pragma once
#include <exception>
#include <string>

namespace digitalsignatures::util {

// Makes the failure a ValueChecker raises for a failed check's key. It only
// builds the exception; the checker throws it.
class ValueExceptionBuilder {
public:
    virtual ~ValueExceptionBuilder() = default;
    virtual std::exception_ptr newException(const std::string& key) const = 0;
};

}  // namespace digitalsignatures::util
