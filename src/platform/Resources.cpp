/*
 * Looks up files in the compiled-in table by scanning it until the null name. Leading slashes are
 * dropped from what the caller passes, so table names must be stored without them. The span from
 * find points into the table itself, while bytes and text build on find and return copies.
 */
#include "platform/Resources.hpp"

#include "platform/ResourceTable.hpp"

namespace platform {

namespace {

std::string_view normalise(std::string_view name) {
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    return name;
}

}  // namespace

std::optional<std::span<const std::uint8_t>> Resources::find(std::string_view name) {
    name = normalise(name);
    for (const detail::ResourceEntry* e = detail::kResources; e->name != nullptr; ++e) {
        if (name == e->name) {
            return std::span<const std::uint8_t>(e->data, e->size);
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> Resources::bytes(std::string_view name) {
    auto found = find(name);
    if (!found) return std::nullopt;
    return std::vector<std::uint8_t>(found->begin(), found->end());
}

std::optional<std::string> Resources::text(std::string_view name) {
    auto found = find(name);
    if (!found) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(found->data()), found->size());
}

std::vector<std::string> Resources::list(std::string_view prefix) {
    prefix = normalise(prefix);
    std::vector<std::string> names;
    for (const detail::ResourceEntry* e = detail::kResources; e->name != nullptr; ++e) {
        // Compares characters, not path segments: "a/b" also takes "a/bc.txt", whereas "a/b/" does
        // not. An empty prefix takes every name, and the result keeps the table's order.
        if (std::string_view(e->name).starts_with(prefix)) names.emplace_back(e->name);
    }
    return names;
}

}  // namespace platform
