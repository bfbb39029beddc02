#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace digitalsignatures::util {

// A set that keeps its elements in the order they were first inserted, each
// once (equality as the elements define it). Hashable elements are found in
// constant time, others by a scan.
template <class T>
class OrderedSet {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = const_iterator;

    OrderedSet() = default;
    OrderedSet(std::initializer_list<T> init) {
        for (const T& v : init) insert(v);
    }

    // True when the value was not there yet.
    bool insert(const T& value) {
        if (contains(value)) return false;
        if constexpr (kHashable) seen_.insert(value);
        items_.push_back(value);
        return true;
    }

    bool contains(const T& value) const {
        if constexpr (kHashable) {
            return seen_.count(value) != 0;
        } else {
            return std::find(items_.begin(), items_.end(), value) != items_.end();
        }
    }

    std::size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    const_iterator begin() const noexcept { return items_.begin(); }
    const_iterator end() const noexcept { return items_.end(); }

    // Same elements, in any order.
    friend bool operator==(const OrderedSet& a, const OrderedSet& b) {
        return a.size() == b.size() &&
               std::all_of(a.begin(), a.end(), [&](const T& v) { return b.contains(v); });
    }

private:
    static constexpr bool kHashable = requires(const T& v) { std::hash<T>{}(v); };
    struct NoIndex {};
    using Index = std::conditional_t<kHashable, std::unordered_set<T>, NoIndex>;

    std::vector<T> items_;
    [[no_unique_address]] Index seen_;
};

}  // namespace digitalsignatures::util
