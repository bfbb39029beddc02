#pragma once
#include <chrono>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <unicode/locid.h>

#include "digitalsignatures/util/MessageTable.hpp"

namespace digitalsignatures::util {

// One argument of a message: a text, a truth value, a number, a point in time
// or nothing (shown as "null").
class MessageArgument {
public:
    using Date = std::chrono::system_clock::time_point;
    using Value = std::variant<std::monostate, std::string, bool, std::int64_t, std::uint64_t, double, Date>;

    MessageArgument(std::nullptr_t) {}
    MessageArgument(std::nullopt_t) {}
    MessageArgument(const char* text) {
        if (text != nullptr) value_ = std::string(text);
    }
    MessageArgument(std::string_view text) : value_(std::string(text)) {}
    MessageArgument(const std::string& text) : value_(text) {}
    MessageArgument(bool flag) : value_(flag) {}
    MessageArgument(char c) : value_(std::string(1, c)) {}
    template <std::signed_integral I>
        requires(!std::is_same_v<I, char>)
    MessageArgument(I number) : value_(static_cast<std::int64_t>(number)) {}
    template <std::unsigned_integral I>
        requires(!std::is_same_v<I, bool> && !std::is_same_v<I, char>)
    MessageArgument(I number) : value_(static_cast<std::uint64_t>(number)) {}
    MessageArgument(double number) : value_(number) {}
    MessageArgument(Date date) : value_(date) {}
    template <class T>
    MessageArgument(const std::optional<T>& value) {
        if (value) value_ = MessageArgument(*value).value_;
    }

    const Value& value() const noexcept { return value_; }

private:
    Value value_;
};

// A message table that stands for another and formats its patterns with
// arguments as the Java platform's message formats do: "{0}" placeholders,
// "{0,number}" and the other typed forms in the default locale (numbers
// through NumberUtils' decimal patterns, dates through DateUtils' date
// patterns), quotes as in "it''s" or "'{literal}'" (a lone quote quotes the
// rest), "null" for an absent argument, and "{n}" for a placeholder without
// an argument.
class MessageBundle final : public MessageTable {
public:
    // The table of the base name for the default locale.
    static MessageBundle getMessageBundle(std::string_view baseName);
    static MessageBundle getMessageBundle(std::string_view baseName, const icu::Locale& locale);
    // The same with the tables that a given loader finds.
    static MessageBundle getMessageBundle(std::string_view baseName, const icu::Locale& locale,
                                          const platform::ResourceLoader& loader);
    // Raises AssertionFailedException "error.notNull" for no table.
    static MessageBundle getMessageBundle(std::shared_ptr<const MessageTable> resource);

    const std::shared_ptr<const MessageTable>& resource() const noexcept { return resource_; }

    std::vector<std::string> getKeys() const override;

    // The key's pattern, formatted also when there are no arguments.
    // MissingResourceException for a key the table lacks;
    // std::invalid_argument for a pattern that does not parse.
    template <class... A>
    std::string getString(std::string_view key, const A&... arguments) const {
        return format(MessageTable::getString(key), {MessageArgument(arguments)...});
    }

    // Formats a pattern by the same rules.
    static std::string format(std::string_view pattern, const std::vector<MessageArgument>& arguments);

protected:
    std::optional<std::string> handleGetObject(std::string_view key) const override;

private:
    explicit MessageBundle(std::shared_ptr<const MessageTable> resource) : resource_(std::move(resource)) {}

    std::shared_ptr<const MessageTable> resource_;
};

}  // namespace digitalsignatures::util
