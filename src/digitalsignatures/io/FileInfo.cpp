/*
 * Fills a file's record from the disk or from a path text, and compares and hashes records. Both
 * ways set the name first, since the extension is derived from it and the MIME type from the
 * extension. Ordering and hash work on the path's UTF-16 form, made anew at each call.
 */
#include "digitalsignatures/io/FileInfo.hpp"

#include <unicode/utf8.h>

#include <vector>

#include "digitalsignatures/util/Assert.hpp"
#include "digitalsignatures/util/MimeUtils.hpp"
#include "platform/Narrow.hpp"

namespace digitalsignatures::io {

namespace {

std::u16string utf16(std::string_view text) {
    std::u16string out;
    // UTF-8 never takes fewer bytes than UTF-16 takes units, so this is enough.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = platform::narrow<std::int32_t>(text.size(), "file name");
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT_OR_FFFD(s, i, length, c);
        // Characters beyond 0xFFFF take two units: U+1F600 becomes D83D DE00.
        if (c > 0xFFFF) {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

bool isBlank(const std::optional<std::string>& text) {
    if (!text) return true;
    for (char c : *text) {
        // Control characters count as blank like the space; without the cast, UTF-8 bytes from
        // 0x80 up could be negative and count as blank too.
        if (static_cast<unsigned char>(c) > 0x20) return false;
    }
    return true;
}

}  // namespace

FileInfo::FileInfo(std::optional<std::string_view> src) {
    util::Assert::notEmpty(src, "src");
    name_ = util::FileUtils::getName(src);
    path_ = util::FileUtils::getPath(src);
    parent_ = util::FileUtils::getParentPath(src);
    setExtensionAndType();
}

FileInfo::FileInfo(std::optional<std::string> name, std::optional<std::string> path, std::optional<std::string> parent,
                   std::optional<std::string> extension, std::optional<std::string> mimeType, std::int64_t size)
    : name_(std::move(name)),
      path_(std::move(path)),
      parent_(std::move(parent)),
      extension_(std::move(extension)),
      mimeType_(std::move(mimeType)),
      size_(size) {}

void FileInfo::fromFile(const std::filesystem::path& file) {
    util::Assert::isFile(file, "file");
    name_ = util::FileUtils::getName(file);
    path_ = util::FileUtils::getPath(file);
    parent_ = util::FileUtils::getParentPath(file);
    setExtensionAndType();
    size_ = util::FileUtils::getSize(file);
}

void FileInfo::setExtensionAndType() {
    extension_ = name_ ? util::FileUtils::getExtension(std::string_view(*name_)) : std::nullopt;
    // With a blank extension the MIME type stays absent.
    if (!isBlank(extension_)) mimeType_ = util::MimeUtils::getMimeType(*extension_);
}

int FileInfo::compareTo(const FileInfo& other) const {
    const auto& theirs = other.getPath();
    // Two absent paths give 0, only this one absent gives -1, only the other gives 1.
    if (!path_ || !theirs) return (path_ ? 1 : 0) - (theirs ? 1 : 0);
    // Byte order would differ: U+1F600 sorts before U+FF5E here (D83D < FF5E), but after it in
    // UTF-8.
    const std::u16string a = utf16(*path_), b = utf16(*theirs);
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // "ab" against "ad" gives 98 - 100 = -2; "ab" against "abc" falls through to 2 - 3 = -1.
        if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

std::int32_t FileInfo::hashCode() const {
    if (!path_) return 0;
    // Unsigned, so that overflow wraps instead of being undefined; "ab" gives 31 * 97 + 98 = 3105.
    std::uint32_t h = 0;
    for (char16_t c : utf16(*path_)) h = 31 * h + c;
    return static_cast<std::int32_t>(h);
}

std::string FileInfo::toString() const { return path_.value_or("null"); }

}  // namespace digitalsignatures::io
