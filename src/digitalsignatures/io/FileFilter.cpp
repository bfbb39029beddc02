/*
 * Both listings share one template and differ in what the filter is handed: the entry's path, or
 * the folder and the bare name.
 */
#include "digitalsignatures/io/FileFilter.hpp"

#include <algorithm>

#include "digitalsignatures/io/FilenameFilter.hpp"

namespace digitalsignatures::io {

namespace {
template <class Keep>
std::vector<std::filesystem::path> list(const std::filesystem::path& folder, Keep keep) {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (keep(entry.path())) out.push_back(entry.path());
    }
    // The directory iterator promises no order.
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

std::vector<std::filesystem::path> listFiles(const std::filesystem::path& folder, const FileFilter& filter) {
    return list(folder, [&](const std::filesystem::path& p) { return filter.accept(p); });
}

std::vector<std::filesystem::path> listFiles(const std::filesystem::path& folder, const FilenameFilter& filter) {
    // The name is a view into a temporary, valid until accept returns, so a filter must not keep
    // it.
    return list(folder, [&](const std::filesystem::path& p) { return filter.accept(folder, p.filename().native()); });
}

}  // namespace digitalsignatures::io
