/*
 * Joins a filter for one kind of entry with the table that ties its enum values to their names.
 * The wanted kind can be changed between listings.
 */
#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "digitalsignatures/io/FileFilter.hpp"
#include "platform/EnumTable.hpp"

namespace digitalsignatures::io {

// Keeps regular files, or folders (links followed).
class FileTypeFilter : public FileFilter {
public:
    enum class FileType { DIRECTORY, FILE };

    explicit FileTypeFilter(std::optional<FileType> type) : type_(type) {}

    // Without a type nothing is kept.
    bool accept(const std::filesystem::path& file) const override;
    std::optional<FileType> getType() const noexcept { return type_; }
    void setType(std::optional<FileType> type) noexcept { type_ = type; }

private:
    std::optional<FileType> type_;
};

// Defined ahead of the table, whose array needs the complete type.
struct FileTypeRow {
    FileTypeFilter::FileType value;
    std::string_view name;
};

}  // namespace digitalsignatures::io

// Has to be seen before EnumRows is first used for this type.
template <>
struct platform::EnumRows<digitalsignatures::io::FileTypeFilter::FileType> {
    using T = digitalsignatures::io::FileTypeFilter::FileType;
    // A new enum value needs a row and a larger array size here, and a branch in accept, which
    // keeps nothing for values it does not test.
    static constexpr std::array<digitalsignatures::io::FileTypeRow, 2> rows{{
        {T::DIRECTORY, "DIRECTORY"},
        {T::FILE, "FILE"},
    }};
};
