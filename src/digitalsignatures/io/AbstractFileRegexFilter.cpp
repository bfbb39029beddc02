/*
 * Settles one entry by the cheapest test first: a blank expression, then the folder check on disk,
 * then the search in the name.
 */
#include "digitalsignatures/io/AbstractFileRegexFilter.hpp"

#include "platform/Regex.hpp"

namespace digitalsignatures::io {

bool AbstractFileRegexFilter::accept(const std::filesystem::path& folder, std::string_view name) const {
    bool blank = true;
    if (filter_) {
        for (char c : *filter_) {
            if (static_cast<unsigned char>(c) > 0x20) blank = false;
        }
    }
    if (blank) return true;
    std::error_code ec;
    // An entry whose status cannot be read counts as no folder and is judged by name.
    if (std::filesystem::is_directory(std::filesystem::absolute(folder) / name, ec)) return true;
    return platform::Regex(*filter_).find(name);
}

}  // namespace digitalsignatures::io
