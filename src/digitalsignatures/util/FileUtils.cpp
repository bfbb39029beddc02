/*
 * Finds names, extensions and parents by searching text for the last separator or dot, and turns
 * to the disk or the network for sizes and for some types. Files are normalised first, whereas
 * path texts are searched as given, with '\' as a second choice. A URL with a local path is handed
 * to the file helpers, and any other goes through a HEAD request on one shared client. Files to
 * delete at exit are gathered in a process-wide list guarded by its own mutex.
 */
#include "digitalsignatures/util/FileUtils.hpp"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "digitalsignatures/util/MimeUtils.hpp"
#include "digitalsignatures/util/SystemUtils.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/http/HttpClient.hpp"

namespace digitalsignatures::util {

namespace fs = std::filesystem;

namespace {

// Control characters count as blank, and so does an empty text. The cast matters where char is
// signed: bytes of non-ASCII UTF-8 would be negative and pass for blanks.
bool isBlank(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) > 0x20) return false;
    }
    return true;
}

// The file name as the platform reads it: repeated '/' collapse, a trailing
// '/' does not count (the root stays "/").
std::string normalised(const fs::path& file) {
    const std::string& raw = file.native();
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    // At most one '/' is left at the end by now; the size test spares the root. "//a///b/" becomes
    // "/a/b" and "///" becomes "/".
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::optional<std::string> namePart(std::string_view text) {
    if (isBlank(text)) return std::nullopt;
    auto slash = text.rfind('/');
    // Tried only when there is no '/', so "a/b\c.txt" gives "b\c.txt".
    if (slash == std::string_view::npos) slash = text.rfind('\\');
    if (slash == std::string_view::npos) return std::string(text);
    // A text ending in its separator gives an empty name, not an absent one.
    return std::string(text.substr(slash + 1));
}

// Expects a bare name; given a whole path, it would take a dot in a folder name for the extension.
// "a.tar.gz" gives "gz", "a." an empty text, and ".profile" gives "profile".
std::optional<std::string> extensionOfName(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    return std::string(name.substr(dot + 1));
}

// Files registered for deletion at normal exit, removed newest first.
struct ExitDeletions {
    std::mutex mutex;
    std::vector<fs::path> paths;

    static void run() {
        auto& self = instance();
        std::lock_guard lock(self.mutex);
        // Newest first lets a file go before a folder registered ahead of it, since remove takes a
        // folder only when it is empty.
        for (auto it = self.paths.rbegin(); it != self.paths.rend(); ++it) {
            std::error_code ignored;
            // The error code form keeps one failed removal from stopping the rest, and keeps file
            // system errors from being thrown out of an exit handler, which would end in
            // std::terminate.
            fs::remove(*it, ignored);
        }
        self.paths.clear();
    }
    static ExitDeletions& instance() {
        // Built before the handler is registered, so it outlives the handler.
        static ExitDeletions list;
        // As a static, this registers the handler once, even when first calls run at the same
        // time.
        static const bool registered = (std::atexit(&ExitDeletions::run), true);
        (void)registered;
        return list;
    }
};

// Built on first use, then shared by all requests.
const platform::http::HttpClient& client() {
    static const platform::http::HttpClient http;
    return http;
}

platform::http::Response headOf(const platform::http::Url& url) {
    auto response = client().head(url.text());
    // Otherwise the length and type of an error page would pass for those of the file.
    if (response.status >= 400) {
        throw platform::http::HttpError("HTTP " + std::to_string(response.status) + " for " + url.text());
    }
    return response;
}

}  // namespace

fs::path FileUtils::createTempFile(std::string_view name) { return createTempFile(name, false); }

fs::path FileUtils::createTempFile(std::string_view name, bool deleteOnExit) {
    auto folder = platform::SystemProperties::get(SystemUtils::JAVA_IO_TMPDIR_PROPERTY);
    // An empty property counts as unset.
    fs::path base = folder && !folder->empty() ? fs::path(*folder) : fs::temp_directory_path();
    // Like a child of the folder even when the name starts with a separator.
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    // The / operator drops the base when its right side is absolute, hence the stripping above:
    // "/a.txt" under /tmp gives /tmp/a.txt. An empty name gives the folder itself.
    fs::path file = name.empty() ? base : base / fs::path(name);
    if (deleteOnExit) {
        auto& list = ExitDeletions::instance();
        std::lock_guard lock(list.mutex);
        // The path need not exist now or at exit; removing a missing file is no error.
        list.paths.push_back(file);
    }
    return file;
}

std::optional<std::string> FileUtils::getExtension(std::optional<std::string_view> path) {
    if (!path) return std::nullopt;
    auto name = namePart(*path);
    if (!name) return std::nullopt;
    return extensionOfName(*name);
}

std::optional<std::string> FileUtils::getExtensionByType(std::optional<std::string_view> mimeType) {
    return MimeUtils::getExtension(mimeType);
}

std::optional<std::string> FileUtils::getName(std::optional<std::string_view> path) {
    if (!path) return std::nullopt;
    return namePart(*path);
}

std::optional<std::string> FileUtils::getName(const platform::http::Url& url) {
    if (!url.path()) return std::nullopt;
    return namePart(*url.path());
}

std::optional<std::string> FileUtils::getParentPath(std::optional<std::string_view> path) {
    if (!path || isBlank(*path)) return std::nullopt;
    auto slash = path->rfind('/');
    if (slash == std::string_view::npos) slash = path->rfind('\\');
    if (slash == std::string_view::npos) return std::nullopt;
    // "a/b/" gives "a/b", and "/a" gives an empty text, where fileParent gives "/".
    return std::string(path->substr(0, slash));
}

std::optional<std::string> FileUtils::getPath(std::optional<std::string_view> path) {
    if (!path || isBlank(*path)) return std::nullopt;
    return std::string(*path);
}

std::int64_t FileUtils::getSize(const platform::http::Url& url) {
    if (auto local = url.localPath()) return fileSize(fs::path(*local));
    // A reply without a length gives -1, the same answer as for a missing local file.
    return headOf(url).contentLength().value_or(-1);
}

std::optional<std::string> FileUtils::getType(const platform::http::Url& url) {
    if (auto local = url.localPath()) return fileType(fs::path(*local));
    return headOf(url).contentType();
}

std::optional<std::string> FileUtils::getTypeByExtension(std::optional<std::string_view> extension) {
    return MimeUtils::getMimeType(extension);
}

std::optional<std::string> FileUtils::fileExtension(const fs::path& file) {
    auto name = fileName(file);
    if (!name) return std::nullopt;
    return extensionOfName(*name);
}

std::optional<std::string> FileUtils::fileName(const fs::path& file) {
    std::string text = normalised(file);
    auto slash = text.rfind('/');
    // "/a/b/" gives "b"; the root gives an empty name.
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::optional<std::string> FileUtils::fileParent(const fs::path& file) {
    std::string text = normalised(file);
    auto slash = text.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    // The parent of "/a" is the root, and the root itself has none.
    if (slash == 0) return text.size() > 1 ? std::optional<std::string>("/") : std::nullopt;
    return text.substr(0, slash);
}

// Joins text only: ".." and symbolic links stay unresolved, and an empty path gives the working
// folder.
std::string FileUtils::filePath(const fs::path& file) {
    std::string text = normalised(file);
    if (!text.empty() && text.front() == '/') return text;
    std::string cwd = fs::current_path().native();
    if (text.empty()) return cwd;
    // At the root, the plain join would give "//a".
    return cwd == "/" ? "/" + text : cwd + "/" + text;
}

std::int64_t FileUtils::fileSize(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return -1;
    auto size = fs::file_size(file, ec);
    // Checked again because the file can vanish or become unreadable after the first test.
    return ec ? -1 : static_cast<std::int64_t>(size);
}

std::optional<std::string> FileUtils::fileType(const fs::path& file) {
    std::error_code ec;
    // A folder named "x.pdf" has no type. A missing file passes this test and is typed by its name
    // alone.
    if (fs::is_directory(file, ec)) return std::nullopt;
    auto ext = fileExtension(file);
    if (!ext || ext->empty()) return std::nullopt;
    std::string lower = *ext;
    // Lowers ASCII letters only, so the result does not depend on the locale: "PDF" is looked up
    // as "pdf".
    for (auto& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return MimeUtils::getMimeType(lower);
}

}  // namespace digitalsignatures::util
