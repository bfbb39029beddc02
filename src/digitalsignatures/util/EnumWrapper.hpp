#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/EnumTable.hpp"

namespace digitalsignatures::util {

namespace detail {
// Case mapping by the rules of the default locale.
std::string toLowerCase(std::string_view text);
std::string toUpperCase(std::string_view text);
}  // namespace detail

// One enumeration constant under its name in three letter cases.
template <class E>
class EnumWrapper {
public:
    explicit EnumWrapper(E wrapped) noexcept : wrapped_(wrapped) {}

    E wrapped() const noexcept { return wrapped_; }
    std::string_view getName() const { return platform::enums::name(wrapped_); }
    std::string getLowerName() const { return detail::toLowerCase(getName()); }
    std::string getUpperName() const { return detail::toUpperCase(getName()); }
    std::size_t getOrdinal() const { return platform::enums::ordinal(wrapped_); }

private:
    E wrapped_;
};

}  // namespace digitalsignatures::util
