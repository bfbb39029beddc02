#pragma once
#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "digitalsignatures/util/FileUtils.hpp"

namespace digitalsignatures::io {

// What is known of one file: name, path, parent, extension, MIME type (by the
// MIME table) and size. Records are equal, ordered and hashed by path alone.
class FileInfo {
public:
    // From a file, existing or not: an existing non-file fails the
    // "error.isFile" check. The path is made absolute; the parent is taken
    // from the path as given.
    template <util::FilePath P>
    explicit FileInfo(const P& file) {
        fromFile(file);
    }
    // From a path text, without touching the disk; a blank text fails the
    // "Objeto sem Conteudo" check. Size 0.
    explicit FileInfo(std::optional<std::string_view> src);
    // Exactly these values, unchecked.
    FileInfo(std::optional<std::string> name, std::optional<std::string> path, std::optional<std::string> parent,
             std::optional<std::string> extension, std::optional<std::string> mimeType, std::int64_t size);

    const std::optional<std::string>& getName() const noexcept { return name_; }
    const std::optional<std::string>& getPath() const noexcept { return path_; }
    const std::optional<std::string>& getParent() const noexcept { return parent_; }
    const std::optional<std::string>& getExtension() const noexcept { return extension_; }
    const std::optional<std::string>& getMimeType() const noexcept { return mimeType_; }
    std::int64_t getSize() const noexcept { return size_; }

    // Paths compared by UTF-16 code units: the difference at the first unit
    // that differs, else the difference in length. An absent path sorts first.
    int compareTo(const FileInfo& other) const;
    // The path's hash over its UTF-16 code units (h = 31h + c, wrapping); 0
    // for an absent path.
    std::int32_t hashCode() const;
    // The path ("null" when absent).
    std::string toString() const;

    friend bool operator==(const FileInfo& a, const FileInfo& b) { return a.path_ == b.path_; }
    friend std::strong_ordering operator<=>(const FileInfo& a, const FileInfo& b) { return a.compareTo(b) <=> 0; }

private:
    void fromFile(const std::filesystem::path& file);
    void setExtensionAndType();

    std::optional<std::string> name_;
    std::optional<std::string> path_;
    std::optional<std::string> parent_;
    std::optional<std::string> extension_;
    std::optional<std::string> mimeType_;
    std::int64_t size_ = 0;
};

}  // namespace digitalsignatures::io

template <>
struct std::hash<digitalsignatures::io::FileInfo> {
    std::size_t operator()(const digitalsignatures::io::FileInfo& info) const noexcept {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(info.hashCode()));
    }
};
