#pragma once
// Names, extensions, parents, sizes and content types of files, path texts
// and URLs.
//
// Three argument kinds: a file (std::filesystem::path, read the way the
// platform reads a file name: repeated and trailing '/' do not count), a path
// text (std::string_view; '/' and, where no '/' occurs, '\' separate; absent
// or blank texts give absent), and a URL (platform::http::Url).
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/http/Url.hpp"
#include "platform/IoError.hpp"

namespace digitalsignatures::util {

template <class T>
concept FilePath = std::same_as<std::remove_cvref_t<T>, std::filesystem::path>;

class FileUtils final {
public:
    FileUtils() = delete;

    static constexpr std::string_view UNIX_FILE_SEPARATOR = "/";
    static constexpr std::string_view WINDOWS_FILE_SEPARATOR = "\\";
    static constexpr std::string_view EXTENSION_SEPARATOR = ".";

    // The file of that name inside the temporary folder (the java.io.tmpdir
    // property, read on every call; the system's temporary folder when unset).
    // A name with separators resolves below the folder. Nothing is created.
    static std::filesystem::path createTempFile(std::string_view name);
    // The same; with the flag the file is also deleted at normal process exit.
    static std::filesystem::path createTempFile(std::string_view name, bool deleteOnExit);

    static std::optional<std::string> getExtension(std::optional<std::string_view> path);
    static std::optional<std::string> getExtension(const FilePath auto& file) { return fileExtension(file); }
    static std::optional<std::string> getExtensionByType(std::optional<std::string_view> mimeType);

    static std::optional<std::string> getName(std::optional<std::string_view> path);
    static std::optional<std::string> getName(const FilePath auto& file) { return fileName(file); }
    static std::optional<std::string> getName(const platform::http::Url& url);

    static std::optional<std::string> getParentPath(std::optional<std::string_view> path);
    static std::optional<std::string> getParentPath(const FilePath auto& file) { return fileParent(file); }

    // The text itself; absent when blank.
    static std::optional<std::string> getPath(std::optional<std::string_view> path);
    // The absolute path (a relative one resolved against the working folder).
    static std::string getPath(const FilePath auto& file) { return filePath(file); }

    // Size in bytes of a regular file; -1 when it is missing or no regular file.
    static std::int64_t getSize(const FilePath auto& file) { return fileSize(file); }
    // file: URLs as files; http(s) by a HEAD request (its Content-Length, -1
    // when none). Connection failures and error statuses throw
    // platform::IoError.
    static std::int64_t getSize(const platform::http::Url& url);

    // The type the file's name suggests (extension in any case); absent for
    // folders and unknown names.
    static std::optional<std::string> getType(const FilePath auto& file) { return fileType(file); }
    // file: URLs as files; http(s) by the Content-Type of a HEAD request.
    static std::optional<std::string> getType(const platform::http::Url& url);

    static std::optional<std::string> getTypeByExtension(std::optional<std::string_view> extension);

private:
    static std::optional<std::string> fileExtension(const std::filesystem::path& file);
    static std::optional<std::string> fileName(const std::filesystem::path& file);
    static std::optional<std::string> fileParent(const std::filesystem::path& file);
    static std::string filePath(const std::filesystem::path& file);
    static std::int64_t fileSize(const std::filesystem::path& file);
    static std::optional<std::string> fileType(const std::filesystem::path& file);
};

}  // namespace digitalsignatures::util
