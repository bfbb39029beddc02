#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "digitalsignatures/util/detail/TextForm.hpp"

namespace digitalsignatures::util {

// A mutable key/value pair; either side may be absent.
template <class K = std::string, class V = std::string>
class Entry {
public:
    static constexpr std::string_view BEGIN_ENTRY = "[";
    static constexpr std::string_view END_ENTRY = "]";
    static constexpr std::string_view VALUE_SEPARATOR = "=";

    Entry() = default;
    Entry(std::optional<K> key, std::optional<V> value) : key_(std::move(key)), value_(std::move(value)) {}

    const std::optional<K>& getKey() const noexcept { return key_; }
    const std::optional<V>& getValue() const noexcept { return value_; }

    // Both return the object just stored.
    const std::optional<K>& setKey(std::optional<K> key) {
        key_ = std::move(key);
        return key_;
    }
    const std::optional<V>& setValue(std::optional<V> value) {
        value_ = std::move(value);
        return value_;
    }

    // An absent side equals only an absent side.
    friend bool operator==(const Entry&, const Entry&) = default;

    // Key hash ^ value hash, an absent side counting 0 (so two empty entries
    // hash alike, as they are equal).
    std::size_t hashCode() const {
        std::size_t h = 0;
        if (key_) h ^= std::hash<K>{}(*key_);
        if (value_) h ^= std::hash<V>{}(*value_);
        return h;
    }

    // Entry[key]=value, "null" for an absent side.
    std::string toString() const {
        std::string out = "Entry";
        out += BEGIN_ENTRY;
        out += detail::textForm(key_);
        out += END_ENTRY;
        out += VALUE_SEPARATOR;
        out += detail::textForm(value_);
        return out;
    }

private:
    std::optional<K> key_;
    std::optional<V> value_;
};

}  // namespace digitalsignatures::util

template <class K, class V>
struct std::hash<digitalsignatures::util::Entry<K, V>> {
    std::size_t operator()(const digitalsignatures::util::Entry<K, V>& e) const { return e.hashCode(); }
};
