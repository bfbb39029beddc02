#pragma once
// The greatest or least of a list of values, absent ones skipped; among equal
// values the earliest wins.
#include <initializer_list>
#include <optional>
#include <span>

namespace digitalsignatures::util {

class ComparatorUtils {
public:
    static constexpr int COMPARE_TO_BEFORE = -1;
    static constexpr int COMPARE_TO_EQUALS = 0;
    static constexpr int COMPARE_TO_AFTER = 1;

    ComparatorUtils() = delete;

    template <typename T>
    static std::optional<T> max(std::span<const std::optional<T>> values) {
        return compare(COMPARE_TO_AFTER, values);
    }
    template <typename T>
    static std::optional<T> max(std::initializer_list<std::optional<T>> values) {
        return compare(COMPARE_TO_AFTER, std::span<const std::optional<T>>(values.begin(), values.size()));
    }
    template <typename T>
    static std::optional<T> min(std::span<const std::optional<T>> values) {
        return compare(COMPARE_TO_BEFORE, values);
    }
    template <typename T>
    static std::optional<T> min(std::initializer_list<std::optional<T>> values) {
        return compare(COMPARE_TO_BEFORE, std::span<const std::optional<T>>(values.begin(), values.size()));
    }

private:
    // Outcomes are taken by sign only, so kinds whose comparison answers with
    // any negative or positive number (texts) order correctly too.
    template <typename T>
    static std::optional<T> compare(int outcome, std::span<const std::optional<T>> values) {
        const std::optional<T>* winner = nullptr;
        for (const auto& value : values) {
            if (!value) continue;
            if (winner == nullptr) {
                winner = &value;
                continue;
            }
            int order = *value < **winner ? COMPARE_TO_BEFORE : (**winner < *value ? COMPARE_TO_AFTER : COMPARE_TO_EQUALS);
            if (order == outcome) winner = &value;
        }
        if (winner == nullptr) return std::nullopt;
        return *winner;
    }
};

}  // namespace digitalsignatures::util
