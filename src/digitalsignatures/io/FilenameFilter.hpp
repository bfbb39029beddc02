#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

namespace digitalsignatures::io {

// Decides, entry by entry, what a directory listing keeps; given the folder
// and the entry's name.
class FilenameFilter {
public:
    virtual ~FilenameFilter() = default;
    virtual bool accept(const std::filesystem::path& folder, std::string_view name) const = 0;
};

// The entries of a folder that the filter keeps, ordered by name.
std::vector<std::filesystem::path> listFiles(const std::filesystem::path& folder, const FilenameFilter& filter);

}  // namespace digitalsignatures::io
