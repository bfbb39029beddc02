/*
 * Finds resources through a ResourceLoader and opens them as streams. A lookup yields location
 * texts, and getInputStream turns each into a stream: archive locations go through getURI to find
 * the archive file and are read with libzip, all others go back to the loader. Overloads without a
 * loader use the default one. Finding nothing is an absent result from getResource but an
 * exception from getResourceAsStream.
 */
#include "digitalsignatures/util/ClassLoaderUtils.hpp"

#include <zip.h>

#include <streambuf>
#include <vector>
#include "platform/IoError.hpp"

namespace digitalsignatures::util {

namespace {

using platform::ResourceLoader;
using platform::ResourceNotFoundError;
using platform::Uri;
using platform::UriSyntaxError;

// Copies the text into a string, because libzip's message belongs to the archive and is gone once
// that is discarded.
std::string zipMessage(zip_t* archive) { return zip_strerror(archive); }

// One archive entry read as a stream; owns the archive and closes it.
class ZipEntryBuf : public std::streambuf {
public:
    // A constructor that throws never reaches its destructor, so each failure after zip_open has
    // to discard the archive itself.
    ZipEntryBuf(const std::filesystem::path& archivePath, std::string_view entry) {
        int error = 0;
        archive_ = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
        if (archive_ == nullptr) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, error);
            std::string message = archivePath.string() + ": " + zip_error_strerror(&ze);
            zip_error_fini(&ze);
            // An archive that does not exist or cannot be opened counts as a missing resource;
            // other errors, such as a file that is no zip archive, are I/O errors.
            if (error == ZIP_ER_NOENT || error == ZIP_ER_OPEN) throw ResourceNotFoundError(message);
            throw platform::IoError(message);
        }
        zip_int64_t index = zip_name_locate(archive_, std::string(entry).c_str(), 0);
        if (index < 0) {
            zip_discard(archive_);
            throw ResourceNotFoundError("JAR entry " + std::string(entry) + " not found in " +
                                            archivePath.string());
        }
        file_ = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
        if (file_ == nullptr) {
            std::string message = zipMessage(archive_);
            zip_discard(archive_);
            throw platform::IoError(message);
        }
    }
    ~ZipEntryBuf() override {
        // The entry is closed before the archive it belongs to. Discarding is enough for the
        // archive, as nothing was changed that would need writing back.
        zip_fclose(file_);
        zip_discard(archive_);
    }
    ZipEntryBuf(const ZipEntryBuf&) = delete;
    ZipEntryBuf& operator=(const ZipEntryBuf&) = delete;

protected:
    // Refills the buffer only once it is used up, with at most 16384 bytes at a time, so an entry
    // of 40000 bytes takes at least three reads before the one that returns 0 and ends the stream.
    // An exception thrown here is turned into badbit by the stream's own read functions, unless
    // the caller has enabled exceptions for that bit.
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        zip_int64_t n = zip_fread(file_, buffer_.data(), buffer_.size());
        if (n < 0) throw platform::IoError(zip_file_strerror(file_));
        if (n == 0) return traits_type::eof();
        setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    zip_t* archive_ = nullptr;
    zip_file_t* file_ = nullptr;
    std::vector<char> buffer_ = std::vector<char>(16 * 1024);
};

class ZipEntryStream : public std::istream {
public:
    // The base class is built before buf_, so it starts without a buffer. Setting the buffer in
    // the body also clears the badbit that a null buffer leaves behind.
    ZipEntryStream(const std::filesystem::path& archivePath, std::string_view entry)
        : std::istream(nullptr), buf_(archivePath, entry) {
        rdbuf(&buf_);
    }

private:
    ZipEntryBuf buf_;
};

// Returns the text between from and the next stop character, without the stop; location serves
// only for the error.
std::string_view upTo(std::string_view text, std::size_t from, char stop, std::string_view location) {
    std::size_t end = text.find(stop, from);
    if (end == std::string_view::npos) throw UriSyntaxError(location, "No '!' archive separator");
    return text.substr(from, end - from);
}

}  // namespace

std::optional<std::string> ClassLoaderUtils::getResource(const ResourceLoader& loader, std::string_view name) {
    return loader.getResource(name);
}

std::optional<std::string> ClassLoaderUtils::getResource(std::string_view name) {
    return getResource(ResourceLoader::defaultLoader(), name);
}

std::list<std::string> ClassLoaderUtils::getResources(const ResourceLoader& loader, std::string_view name) {
    auto found = loader.getResources(name);
    return std::list<std::string>(std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

std::list<std::string> ClassLoaderUtils::getResources(std::string_view name) {
    return getResources(ResourceLoader::defaultLoader(), name);
}

Uri ClassLoaderUtils::getURI(std::string_view location) {
    std::string text;
    if (location.starts_with(JAR_PREFIX)) {
        std::size_t file = location.find(FILE_PREFIX);
        if (file == std::string_view::npos) throw UriSyntaxError(location, "No \"file:\" archive URL");
        // Keeps the part from "file:" up to the separator, so file:/a/b.jar!/c.txt gives
        // file:/a/b.jar.
        text = upTo(location, file, JAR_SEPARATOR, location);
    } else if (location.starts_with(VFSZIP_PREFIX)) {
        text = std::string(FILE_PREFIX);
        text += upTo(location, location.find(PROTOCOL_SEPARATOR) + 1, JAR_SEPARATOR, location);
    } else if (location.starts_with(VFSFILE_PREFIX)) {
        std::string_view rest = location;
        // Replaces every occurrence of the prefix, not just the leading one. When no more are
        // found, substr has already copied the remainder and the loop ends.
        while (!rest.empty()) {
            std::size_t at = rest.find(VFSFILE_PREFIX);
            text += rest.substr(0, at);
            if (at == std::string_view::npos) break;
            text += FILE_PREFIX;
            rest.remove_prefix(at + VFSFILE_PREFIX.size());
        }
    } else {
        text = location;
    }
    return Uri::parse(text);
}

std::unique_ptr<std::istream> ClassLoaderUtils::getInputStream(std::string_view location, std::string_view name) {
    // Only this prefix leads to the zip reader. The entry is chosen by name, not by the part of
    // the location after the separator; for other locations name is not used.
    if (location.starts_with(JAR_PREFIX)) {
        std::filesystem::path archive;
        try {
            archive = getURI(location).toFilePath();
        } catch (const std::invalid_argument& e) {
            // A location that cannot be turned into a file path is reported as an I/O error
            // carrying the original exception.
            throw platform::IoError(e.what(), std::current_exception());
        }
        return std::make_unique<ZipEntryStream>(archive, name);
    }
    return ResourceLoader::openLocation(location);
}

std::unique_ptr<std::istream> ClassLoaderUtils::getResourceAsStream(const ResourceLoader& loader,
                                                                    std::string_view name) {
    auto location = getResource(loader, name);
    if (!location) throw ResourceNotFoundError("Resource not found: " + std::string(name));
    return getInputStream(*location, name);
}

std::unique_ptr<std::istream> ClassLoaderUtils::getResourceAsStream(std::string_view name) {
    return getResourceAsStream(ResourceLoader::defaultLoader(), name);
}

std::list<std::unique_ptr<std::istream>> ClassLoaderUtils::getResourcesAsStream(const ResourceLoader& loader,
                                                                                std::string_view name) {
    std::list<std::unique_ptr<std::istream>> streams;
    for (const auto& location : getResources(loader, name)) {
        // Null streams are left out, but an exception from one location ends the whole call, and
        // the streams opened so far are closed.
        if (auto in = getInputStream(location, name)) streams.push_back(std::move(in));
    }
    return streams;
}

std::list<std::unique_ptr<std::istream>> ClassLoaderUtils::getResourcesAsStream(std::string_view name) {
    return getResourcesAsStream(ResourceLoader::defaultLoader(), name);
}

}  // namespace digitalsignatures::util
