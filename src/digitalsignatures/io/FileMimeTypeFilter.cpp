/*
 * Judges an entry by its content type, asked for last because an empty list and folders are
 * settled without it.
 */
#include "digitalsignatures/io/FileMimeTypeFilter.hpp"

#include <algorithm>
#include <ios>

#include "digitalsignatures/ExecutionException.hpp"
#include "digitalsignatures/util/FileUtils.hpp"
#include "platform/IoError.hpp"

namespace digitalsignatures::io {

bool FileMimeTypeFilter::accept(const std::filesystem::path& folder, std::string_view name) const {
    if (types_.empty()) return true;
    const std::filesystem::path entry = std::filesystem::absolute(folder) / name;
    std::error_code ec;
    if (std::filesystem::is_directory(entry, ec)) return true;
    std::optional<std::string> type;
    try {
        type = util::FileUtils::getType(entry);
    } catch (const platform::IoError&) {
        // Carries the caught exception along as the cause; exceptions other than IoError pass
        // through unwrapped.
        throw ExecutionException(std::current_exception());
    }
    // An entry without a known type is dropped.
    return type && std::find(types_.begin(), types_.end(), *type) != types_.end();
}

}  // namespace digitalsignatures::io
