#pragma once
// Conversions between one-pass sources (any input range), collections,
// linked lists, insertion-ordered sets and arrays (std::vector). Everything
// returned is new and owned by the caller, except toList of a list, which is
// that list.
#include <iterator>
#include <list>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "digitalsignatures/util/OrderedSet.hpp"

namespace digitalsignatures::util {

class CollectionUtils {
public:
    CollectionUtils() = delete;

    // Adds every remaining element of the source to the collection, in order.
    template <std::ranges::input_range R, class C>
    static void copyEnumerationToCollection(R&& source, C& collection) {
        for (auto&& element : source) add(collection, std::forward<decltype(element)>(element));
    }

    // Elements of type T in iteration order; each must convert to T.
    template <class T, std::ranges::input_range C>
        requires std::convertible_to<std::ranges::range_reference_t<C>, T>
    static std::vector<T> toArray(C&& collection) {
        std::vector<T> out;
        if constexpr (std::ranges::sized_range<C>) out.reserve(std::ranges::size(collection));
        for (auto&& element : collection) out.push_back(static_cast<T>(element));
        return out;
    }

    template <std::ranges::input_range R>
    static std::list<std::ranges::range_value_t<R>> toCollection(R&& source) {
        std::list<std::ranges::range_value_t<R>> out;
        copyEnumerationToCollection(std::forward<R>(source), out);
        return out;
    }

    // A list is handed back as it is; anything else is copied into a new list.
    template <class T, class A>
    static std::list<T, A>& toList(std::list<T, A>& list) noexcept {
        return list;
    }
    template <class T, class A>
    static const std::list<T, A>& toList(const std::list<T, A>& list) noexcept {
        return list;
    }
    template <class T, class A>
    static std::list<T, A> toList(std::list<T, A>&& list) noexcept {
        return std::move(list);
    }
    template <std::ranges::input_range R>
        requires(!std::is_same_v<std::remove_cvref_t<R>, std::list<std::ranges::range_value_t<R>>>)
    static std::list<std::ranges::range_value_t<R>> toList(R&& source) {
        return toCollection(std::forward<R>(source));
    }

    template <std::ranges::input_range R>
    static OrderedSet<std::ranges::range_value_t<R>> toSet(R&& source) {
        OrderedSet<std::ranges::range_value_t<R>> out;
        copyEnumerationToCollection(std::forward<R>(source), out);
        return out;
    }

private:
    template <class C, class V>
    static void add(C& collection, V&& value) {
        if constexpr (requires { collection.push_back(std::forward<V>(value)); }) {
            collection.push_back(std::forward<V>(value));
        } else {
            collection.insert(std::forward<V>(value));
        }
    }
};

}  // namespace digitalsignatures::util
