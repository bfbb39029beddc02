#pragma once
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "digitalsignatures/util/FileUtils.hpp"
#include "platform/IoError.hpp"

namespace digitalsignatures::util {

// A whole zip archive held in memory: its entry names, single entries, and
// extraction into a folder. Damaged archives, archives that name one entry
// twice, and I/O failures throw platform::IoError.
class ZipReader {
public:
    static constexpr char DIR_SEPARATOR = '/';

    // Reads the stream to its end; it stays open and the caller's.
    explicit ZipReader(std::istream& in);
    template <FilePath P>
    explicit ZipReader(const P& file) : ZipReader(readFile(file)) {}
    explicit ZipReader(std::string_view path) : ZipReader(readFile(std::filesystem::path(path))) {}

    // Entry names in archive order, folders (ending in '/') included.
    std::vector<std::string> getFiles() const { return files_; }
    // The content of the first file entry of that exact name; absent for
    // names the archive lacks and for folder entries.
    std::optional<std::vector<std::uint8_t>> getFile(std::string_view name) const;

    // Writes every entry below `directory` (created when missing), in archive
    // order; existing files are overwritten. An entry that would land outside
    // the folder ("..", absolute paths, '\', drive letters) or pass through a
    // link stops the extraction before anything is written for it; links are
    // never followed or made. With a cap, extraction stops once the inflated
    // bytes would pass it. A file whose entry fails is removed again.
    void unzip(const std::filesystem::path& directory,
               std::optional<std::uint64_t> maxInflatedBytes = std::nullopt) const;

private:
    explicit ZipReader(std::vector<std::uint8_t>&& bytes);
    static std::vector<std::uint8_t> readFile(const std::filesystem::path& file);
    void readMetadata();

    std::vector<std::uint8_t> bytes_;
    std::vector<std::string> files_;
};

}  // namespace digitalsignatures::util
