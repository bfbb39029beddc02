/*
 * Turns resource names into location URLs, and location URLs into open streams. A lookup first
 * cleans the name, then asks the embedded table, then probes the folders in order, so an embedded
 * copy comes before a file of the same name. The strings it returns can be passed to openLocation,
 * which chooses the source by scheme and does not consult the folder list.
 */
#include "platform/ResourceLoader.hpp"

#include <fstream>
#include <sstream>
#include <streambuf>
#include <system_error>

#include "platform/Resources.hpp"
#include "platform/Uri.hpp"

namespace platform {

namespace {

// Reads embedded bytes in place; they live as long as the program.
class SpanBuf : public std::streambuf {
public:
    explicit SpanBuf(std::span<const std::uint8_t> bytes) {
        // setg takes non-const pointers, hence the cast; only a get area is set, so nothing is
        // written through it. Seeking is not overridden, so seekg and tellg fail on this buffer.
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        setg(begin, begin, begin + bytes.size());
    }
};

class EmbeddedStream : public std::istream {
public:
    explicit EmbeddedStream(std::span<const std::uint8_t> bytes) : std::istream(nullptr), buf_(bytes) {
        // The istream base is built before buf_, so it starts with a null buffer and gets the real
        // one here; rdbuf also clears the bad state that null left.
        rdbuf(&buf_);
    }

private:
    SpanBuf buf_;
};

// The name as a relative path, or nothing when it could leave its folder.
std::optional<std::string_view> safeName(std::string_view name) {
    while (name.starts_with('/')) name.remove_prefix(1);
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        // Whole segments are compared: "a/../b" is refused at its second segment, while "a..b"
        // passes.
        if (name.substr(start, end - start) == "..") return std::nullopt;
        start = end + 1;
    }
    return name;
}

}  // namespace

ResourceLoader::ResourceLoader(std::vector<std::filesystem::path> folders) {
    // Made absolute once, so a later change of working directory does not move the search path.
    for (auto& folder : folders) folders_.push_back(std::filesystem::absolute(folder).lexically_normal());
}

const ResourceLoader& ResourceLoader::defaultLoader() {
    static const ResourceLoader loader;
    return loader;
}

std::vector<std::string> ResourceLoader::getResources(std::string_view name) const {
    std::vector<std::string> found;
    auto relative = safeName(name);
    if (!relative) return found;
    if (Resources::find(*relative)) {
        found.push_back(std::string(EMBEDDED_PREFIX) + "/" + Uri::encodePath(*relative));
    }
    for (const auto& folder : folders_) {
        std::filesystem::path file = folder / *relative;
        std::error_code ec;
        // With the error_code overload a failed probe counts as "not here" and the search goes on
        // instead of throwing.
        if (std::filesystem::is_regular_file(file, ec)) found.push_back(Uri::fromFile(file).text());
    }
    return found;
}

std::optional<std::string> ResourceLoader::getResource(std::string_view name) const {
    auto all = getResources(name);
    if (all.empty()) return std::nullopt;
    return std::move(all.front());
}

std::unique_ptr<std::istream> ResourceLoader::openLocation(std::string_view location) {
    Uri uri = [&] {
        try {
            return Uri::parse(location);
        } catch (const UriSyntaxError& e) {
            throw IoError(e.what(), std::current_exception());
        }
    }();
    if (uri.scheme() == "embedded") {
        auto bytes = Resources::find(uri.path());
        if (!bytes) throw ResourceNotFoundError(std::string(location));
        return std::make_unique<EmbeddedStream>(*bytes);
    }
    if (uri.scheme() == "file") {
        std::filesystem::path path;
        try {
            path = uri.toFilePath();
        } catch (const std::invalid_argument& e) {
            throw IoError(e.what(), std::current_exception());
        }
        std::error_code ec;
        // Tested first because opening a directory for reading can succeed on some platforms.
        if (std::filesystem::is_directory(path, ec)) throw ResourceNotFoundError(path.string() + " (Is a directory)");
        auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
        if (!in->is_open()) throw ResourceNotFoundError(path.string() + " (No such file or directory)");
        return in;
    }
    throw IoError("unknown protocol: " + std::string(uri.scheme()));
}

}  // namespace platform
