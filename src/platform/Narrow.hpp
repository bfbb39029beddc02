#pragma once
// Sizes handed to C libraries that count in int or unsigned.
#include <concepts>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Exception.hpp"

namespace platform {

// A size or count that does not fit the parameter of the C call it is meant for.
class SizeOverflowError : public Exception {
public:
    using Exception::Exception;
};

// n as a T, or SizeOverflowError naming `what` when T cannot hold it.
template <std::integral T, std::integral N>
constexpr T narrow(N n, std::string_view what) {
    if (!std::in_range<T>(n)) {
        throw SizeOverflowError(std::string(what) + " of " + std::to_string(n) + " exceeds the limit of " +
                                std::to_string(std::numeric_limits<T>::max()));
    }
    return static_cast<T>(n);
}

}  // namespace platform
