#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace digitalsignatures::util {

// The fixed table of MIME types and the file-name extensions that belong to
// them. Lookups walk the table in type order, so when two types list one
// extension ("rtf") the type that sorts first answers.
class MimeUtils final {
public:
    MimeUtils() = delete;

    struct Entry {
        std::string_view type;
        std::array<std::string_view, 4> extensions;  // stored order, no dot
        std::uint8_t count;
        std::uint8_t preferred;  // index of the extension getExtension answers
        std::span<const std::string_view> list() const { return {extensions.data(), count}; }
    };

    // The type that lists exactly this extension (case counts, no dot
    // removed); absent when none does.
    static std::optional<std::string> getMimeType(std::optional<std::string_view> extension);
    // One extension of the type (its letters in any case); absent when the
    // table lacks the type or the type has none.
    static std::optional<std::string> getExtension(std::optional<std::string_view> mimeType);

    // The whole table, ordered by type (ordinal, upper case before lower).
    static std::span<const Entry> entries();
};

}  // namespace digitalsignatures::util
