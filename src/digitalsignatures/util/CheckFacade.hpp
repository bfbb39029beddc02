/*
 * Gives a facade class a set of static check functions that hold no state and decide nothing
 * themselves. Each call fetches the checker from Owner::valueChecker() and passes its arguments
 * on, so what counts as a failure, and what happens then, is settled by that checker alone. The
 * name argument travels along with the value in every check.
 */
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

#include "digitalsignatures/util/ValueChecker.hpp"

namespace digitalsignatures::util {

// The static checks shared by Assert and Require, forwarded unchanged to the
// facade's one checker (Owner::valueChecker()).
template <class Owner>
class CheckFacade {
public:
    // Owner appears only inside the function bodies, which are instantiated when called. A class
    // can therefore derive from CheckFacade of itself while still incomplete; using Owner's
    // members in a signature here would break that.
    CheckFacade() = delete;

    // Value and limits have separate type parameters, so a call may mix types, such as a long
    // value with int bounds, without a cast.
    template <class V, class L, class H>
    static void between(V value, L min, H max, std::string_view name) {
        Owner::valueChecker().between(value, min, max, name);
    }
    template <class V, class E>
    static void equals(const V& value, const E& expected, std::string_view name) {
        Owner::valueChecker().equals(value, expected, name);
    }
    template <class V, class L>
    static void greaterOrEqual(V value, L limit, std::string_view name) {
        Owner::valueChecker().greaterOrEqual(value, limit, name);
    }
    template <class V, class L>
    static void greaterThan(V value, L limit, std::string_view name) {
        Owner::valueChecker().greaterThan(value, limit, name);
    }
    // Callers list Types explicitly and V is deduced from the value. The word template in the body
    // is required because the checker's type depends on Owner.
    template <class... Types, class V>
    static void instanceOf(const V& value, std::string_view name) {
        Owner::valueChecker().template instanceOf<Types...>(value, name);
    }
    template <class V>
    static void isArray(const V& value, std::string_view name) {
        Owner::valueChecker().isArray(value, name);
    }
    // An absent path is passed on as it is, leaving its treatment to the checker.
    static void isDirectory(const std::optional<std::filesystem::path>& path, std::string_view name) {
        Owner::valueChecker().isDirectory(path, name);
    }
    static void isFile(const std::optional<std::filesystem::path>& path, std::string_view name) {
        Owner::valueChecker().isFile(path, name);
    }
    template <class V, class L>
    static void lessOrEqual(V value, L limit, std::string_view name) {
        Owner::valueChecker().lessOrEqual(value, limit, name);
    }
    template <class V, class L>
    static void lessThan(V value, L limit, std::string_view name) {
        Owner::valueChecker().lessThan(value, limit, name);
    }
    template <class V>
    static void notEmpty(const V& value, std::string_view name) {
        Owner::valueChecker().notEmpty(value, name);
    }
    template <class V>
    static void notNull(const V& value, std::string_view name) {
        Owner::valueChecker().notNull(value, name);
    }
    static void validRegex(std::optional<std::string_view> value, std::optional<std::string_view> pattern,
                           std::string_view name) {
        Owner::valueChecker().validRegex(value, pattern, name);
    }
};

}  // namespace digitalsignatures::util
