#include "digitalsignatures/io/FileMimeTypeFilter.hpp"

#include <algorithm>
#include <ios>

#include "digitalsignatures/ExecutionException.hpp"
#include "digitalsignatures/util/FileUtils.hpp"

namespace digitalsignatures::io {

bool FileMimeTypeFilter::accept(const std::filesystem::path& folder, std::string_view name) const {
    if (types_.empty()) return true;
    const std::filesystem::path entry = std::filesystem::absolute(folder) / name;
    std::error_code ec;
    if (std::filesystem::is_directory(entry, ec)) return true;
    std::optional<std::string> type;
    try {
        type = util::FileUtils::getType(entry);
    } catch (const std::ios_base::failure&) {
        throw ExecutionException(std::current_exception());
    }
    return type && std::find(types_.begin(), types_.end(), *type) != types_.end();
}

}  // namespace digitalsignatures::io
