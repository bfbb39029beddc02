#pragma once
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "digitalsignatures/DelegateException.hpp"

namespace digitalsignatures {

// For states that should not occur. Unlike its siblings it insists on a
// message that is not blank and on a cause where one is taken (raising
// util::AssertionFailedException otherwise).
class ImprobableException : public DelegateException {
public:
    explicit ImprobableException(std::optional<std::string_view> message);
    ImprobableException(std::optional<std::string_view> message, std::exception_ptr cause);
    explicit ImprobableException(std::exception_ptr cause);
};

}  // namespace digitalsignatures
