/*
 * Checks on disk whether an entry is of the wanted kind.
 */
#include "digitalsignatures/io/FileTypeFilter.hpp"

namespace digitalsignatures::io {

bool FileTypeFilter::accept(const std::filesystem::path& file) const {
    std::error_code ec;
    // With the error code, an unreadable entry is dropped instead of throwing.
    if (type_ == FileType::FILE) return std::filesystem::is_regular_file(file, ec);
    if (type_ == FileType::DIRECTORY) return std::filesystem::is_directory(file, ec);
    return false;
}

}  // namespace digitalsignatures::io
