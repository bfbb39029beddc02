#pragma once
#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "digitalsignatures/util/CheckFacade.hpp"

namespace digitalsignatures::util {

// The library's argument checks: a failure raises AssertionFailedException
// whose message is the check's key.
class Assert final : public CheckFacade<Assert> {
public:
    class AssertionFailedExceptionBuilder final : public ValueExceptionBuilder {
    public:
        std::exception_ptr newException(const std::string& key) const override;
    };

    // The one shared checker, built at first use.
    static const ValueChecker& valueChecker();

    template <class E>
    static void validEnum(std::optional<std::string_view> value, std::string_view name) {
        valueChecker().validEnum<E>(value, name);
    }
};

}  // namespace digitalsignatures::util
