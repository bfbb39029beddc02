/*
 * Answers which MIME type lists a file extension and which extension stands for a type, from one
 * constant table. Both lookups scan it from the front and stop at the first match, so the order
 * that the static_assert checks at compile time is part of the result.
 */
#include "digitalsignatures/util/MimeUtils.hpp"

namespace digitalsignatures::util {

namespace {

constexpr MimeUtils::Entry kTable[] = {
#include "digitalsignatures/util/MimeTypes.inc"
};

// The comparison is strict, so a type entered twice fails the build just as a misplaced one does.
constexpr bool sortedByType() {
    for (std::size_t i = 1; i < std::size(kTable); ++i) {
        if (!(kTable[i - 1].type < kTable[i].type)) return false;
    }
    return true;
}
static_assert(sortedByType(), "the MIME table must stay in type order");

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::span<const MimeUtils::Entry> MimeUtils::entries() { return kTable; }

std::optional<std::string> MimeUtils::getMimeType(std::optional<std::string_view> extension) {
    if (!extension) return std::nullopt;
    for (const auto& entry : kTable) {
        for (auto ext : entry.list()) {
            if (ext == *extension) return std::string(entry.type);
        }
    }
    return std::nullopt;
}

std::optional<std::string> MimeUtils::getExtension(std::optional<std::string_view> mimeType) {
    if (!mimeType) return std::nullopt;
    for (const auto& entry : kTable) {
        if (!equalsIgnoreAsciiCase(entry.type, *mimeType)) continue;
        // Without this check a type with no extensions would answer with an unused, empty array
        // slot.
        if (entry.count == 0) return std::nullopt;
        return std::string(entry.extensions[entry.preferred]);
    }
    return std::nullopt;
}

}  // namespace digitalsignatures::util
