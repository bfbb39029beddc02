#pragma once
#include <filesystem>
#include <initializer_list>
#include <vector>
#include "platform/IoError.hpp"

namespace digitalsignatures::util {

// Collects files and folders and writes them into a new zip archive (DEFLATE,
// UTF-8 names). A file is stored under its own name; a folder's files under
// the folder's name and their path inside it ("D/S/b.txt"). Folder entries
// of their own are not written, so empty folders leave no trace.
class ZipWriter {
public:
    static constexpr char DIR_SEPARATOR = '/';

    // Appends the paths not yet present, in order.
    void add(std::initializer_list<std::filesystem::path> files) { add(std::vector<std::filesystem::path>(files)); }
    void add(const std::vector<std::filesystem::path>& files);
    std::vector<std::filesystem::path> getFiles() const { return files_; }

    // Writes the archive to a temporary file beside `target` and renames it
    // over the target, so a failed save leaves the target as it was. Files
    // are read now, not when added. Returns the added paths that are neither
    // file nor folder any more (they are left out). Failures throw
    // platform::IoError.
    [[nodiscard]] std::vector<std::filesystem::path> save(const std::filesystem::path& target) const;

private:
    std::vector<std::filesystem::path> files_;
};

}  // namespace digitalsignatures::util
