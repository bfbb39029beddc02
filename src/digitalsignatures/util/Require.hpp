#pragma once
#include "digitalsignatures/util/CheckFacade.hpp"
#include "digitalsignatures/util/RequiredException.hpp"

namespace digitalsignatures::util {

// The same checks as Assert, without validEnum; a failure raises
// RequiredException whose message is the check's key.
class Require final : public CheckFacade<Require> {
public:
    class RequiredExceptionBuilder final : public ValueExceptionBuilder {
    public:
        std::exception_ptr newException(const std::string& key) const override;
    };

    // The one shared checker, built at first use.
    static const ValueChecker& valueChecker();
};

}  // namespace digitalsignatures::util
