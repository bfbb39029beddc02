/*
 * Holds a name that must have content at construction but that setName can later clear, so callers
 * of getName must handle an absent one.
 */
#include "digitalsignatures/Alias.hpp"

#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures {

Alias::Alias(std::optional<std::string_view> name) {
    util::Assert::notEmpty(name, "name");
    name_.emplace(*name);
}

std::string Alias::toString() const { return name_.value_or("null"); }

const std::optional<std::string>& Alias::getName() const { return name_; }

void Alias::setName(std::optional<std::string> name) { name_ = std::move(name); }

}  // namespace digitalsignatures
