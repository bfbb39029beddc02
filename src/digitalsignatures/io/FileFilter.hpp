#pragma once
#include <filesystem>
#include <vector>

namespace digitalsignatures::io {

// Decides, entry by entry, what a directory listing keeps; given the entry.
class FileFilter {
public:
    virtual ~FileFilter() = default;
    virtual bool accept(const std::filesystem::path& file) const = 0;
};

// The entries of a folder that the filter keeps, ordered by name. Listing
// failures throw std::filesystem::filesystem_error.
std::vector<std::filesystem::path> listFiles(const std::filesystem::path& folder, const FileFilter& filter);

}  // namespace digitalsignatures::io
