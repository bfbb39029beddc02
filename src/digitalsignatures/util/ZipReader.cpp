/*
 * Lists, reads and extracts the entries of a zip archive held in memory. The constructor stores
 * the bytes and collects the entry names; getFile and unzip then each open a fresh libzip handle
 * over the same bytes, so no handle is shared between calls. Extraction splits each name into
 * folders and a file, walks the folders by descriptor from the target down, and streams the
 * content to disk. Failures of libzip, refused names and failed writes are raised as
 * platform::IoError.
 */
#include "digitalsignatures/util/ZipReader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <algorithm>

#include "digitalsignatures/util/IOUtils.hpp"
#include "platform/PrivateFiles.hpp"

namespace digitalsignatures::util {

namespace {

using Failure = platform::IoError;

struct ArchiveDeleter {
    // Discarding closes the archive without writing anything back, which suits handles opened
    // read-only.
    void operator()(zip_t* z) const noexcept { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDeleter>;
struct EntryDeleter {
    // An Entry is declared after its Archive throughout, so it is closed first when the scope
    // ends.
    void operator()(zip_file_t* f) const noexcept { zip_fclose(f); }
};
using Entry = std::unique_ptr<zip_file_t, EntryDeleter>;

Archive open(const std::vector<std::uint8_t>& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // libzip neither copies the buffer nor, with the 0 flag, frees it, so bytes must outlive the
    // returned archive.
    zip_source_t* source = zip_source_buffer_create(bytes.empty() ? nullptr : bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        // The message is copied before zip_error_fini, which may release its storage.
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw Failure("cannot read zip data: " + text);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        // A successful open takes over the source; after a failed one it still belongs to this
        // function.
        zip_source_free(source);
        // Two entries of one name would let tools disagree on the content.
        std::string text = zip_error_code_zip(&error) == ZIP_ER_EXISTS ? "an entry name occurs twice"
                                                                       : zip_error_strerror(&error);
        zip_error_fini(&error);
        throw Failure("not a readable zip archive: " + text);
    }
    zip_error_fini(&error);
    return Archive(archive);
}

std::string nameOf(zip_t* archive, zip_uint64_t index) {
    // The raw flag returns the name as stored, without conversion, so the listed names and those
    // getFile compares are the same bytes. The pointer belongs to the archive, hence the copy
    // returned.
    const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (!name) throw Failure(std::string("unreadable zip entry: ") + zip_strerror(archive));
    return name;
}

Entry openEntry(zip_t* archive, zip_uint64_t index, const std::string& name) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) throw Failure("cannot open zip entry " + name + ": " + zip_strerror(archive));
    return Entry(file);
}

// Reads the next block of the entry; 0 at its end. CRC errors surface here.
std::size_t readEntry(zip_file_t* file, const std::string& name, char* buffer, std::size_t size) {
    zip_int64_t n = zip_fread(file, buffer, size);
    if (n < 0) throw Failure("cannot read zip entry " + name + ": " + zip_file_strerror(file));
    return static_cast<std::size_t>(n);
}

bool isBlank(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) > 0x20) return false;
    }
    return true;
}

// The folders on the way and the final name of an entry; throws for names
// that would leave the target.
struct EntryPath {
    std::vector<std::string> folders;
    std::optional<std::string> file;  // absent: the entry names a folder
};

// Empty and "." parts are dropped: "a/./b//c.txt" gives folders a and b and file c.txt, while "a/"
// gives folder a and no file. Only a whole part equal to ".." is refused, so "a..b" is an ordinary
// name.
EntryPath splitEntryName(const std::string& name) {
    auto refuse = [&](const char* why) { throw Failure("zip entry \"" + name + "\" refused: " + why); };
    if (name.empty()) refuse("empty name");
    if (name.find('\\') != std::string::npos) refuse("backslash in name");
    if (name.front() == '/') refuse("absolute path");
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
        refuse("drive letter");
    }
    EntryPath out;
    std::size_t from = 0;
    for (;;) {
        std::size_t slash = name.find('/', from);
        if (slash == std::string::npos) break;
        std::string part = name.substr(from, slash - from);
        if (part == "..") refuse("leads outside the target");
        if (!part.empty() && part != ".") out.folders.push_back(std::move(part));
        from = slash + 1;
    }
    std::string last = name.substr(from);
    if (last == "..") refuse("leads outside the target");
    // A name such as "a/." ends up without a file although it has no trailing slash; unzip rejects
    // that case.
    if (!isBlank(last) && last != ".") out.file = std::move(last);
    return out;
}

// Opens (making it when missing) the folder `part` inside `parent`, never
// through a link.
platform::UniqueFd enterFolder(int parent, const std::string& part, const std::string& entry) {
    // The first round may find the folder missing and create it, the second opens it. EEXIST from
    // mkdirat is accepted because something else may have created the name in between; the second
    // open then decides whether it is a real folder.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_NOFOLLOW guards only the last component of a path, so folders are entered one part at
        // a time, each relative to its parent's descriptor.
        int fd = ::openat(parent, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) return platform::UniqueFd(fd);
        // Systems differ in which of the two errors they report for a link opened with these
        // flags.
        if (errno == ELOOP || errno == ENOTDIR) {
            throw Failure("zip entry \"" + entry + "\" refused: " + part + " is a link or no folder");
        }
        if (errno != ENOENT) break;
        if (::mkdirat(parent, part.c_str(), 0777) != 0 && errno != EEXIST) break;
    }
    throw Failure("cannot create folder " + part + " for zip entry \"" + entry + "\": " + std::strerror(errno));
}

}  // namespace

ZipReader::ZipReader(std::istream& in) : ZipReader(IOUtils::toByteArray(in)) {}

// bytes_ has to be filled before readMetadata, which opens the archive over it.
ZipReader::ZipReader(std::vector<std::uint8_t>&& bytes) : bytes_(std::move(bytes)) { readMetadata(); }

std::vector<std::uint8_t> ZipReader::readFile(const std::filesystem::path& file) { return IOUtils::toByteArray(file); }

void ZipReader::readMetadata() {
    Archive archive = open(bytes_);
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // A negative count would become a huge size in the cast, so it is raised to 0 first.
    files_.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) files_.push_back(nameOf(archive.get(), static_cast<zip_uint64_t>(i)));
}

// Absent for an unknown name or one ending in the folder separator; an entry without content gives
// an empty vector instead.
std::optional<std::vector<std::uint8_t>> ZipReader::getFile(std::string_view name) const {
    bool known = false;
    for (const auto& f : files_) known = known || f == name;
    if (!known || name.ends_with(DIR_SEPARATOR)) return std::nullopt;
    Archive archive = open(bytes_);
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        std::string entryName = nameOf(archive.get(), static_cast<zip_uint64_t>(i));
        if (entryName != name) continue;
        Entry entry = openEntry(archive.get(), static_cast<zip_uint64_t>(i), entryName);
        std::vector<std::uint8_t> out;
        char buffer[IOUtils::BUFFER_SIZE];
        while (std::size_t n = readEntry(entry.get(), entryName, buffer, sizeof buffer)) {
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }
    return std::nullopt;
}

// Entries are extracted in archive order, and existing files of the same name are overwritten. The
// limit applies to the sum over all entries, and an absent limit means none. A failure stops the
// run but leaves the files completed earlier in place.
void ZipReader::unzip(const std::filesystem::path& directory, std::optional<std::uint64_t> maxInflatedBytes) const {
    std::filesystem::create_directories(directory);
    // The target folder itself may be reached through a link; the rule against links applies to
    // what lies below it.
    platform::UniqueFd root(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0) throw Failure("cannot open folder " + directory.string() + ": " + std::strerror(errno));

    Archive archive = open(bytes_);
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::uint64_t inflated = 0;
    char buffer[IOUtils::BUFFER_SIZE];
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string name = nameOf(archive.get(), static_cast<zip_uint64_t>(i));
        const EntryPath path = splitEntryName(name);
        // back() needs a non-empty name, which splitEntryName has ensured by throwing for an empty
        // one.
        const bool folderEntry = name.back() == DIR_SEPARATOR;

        platform::UniqueFd current;
        int at = root.get();
        for (const auto& part : path.folders) {
            // enterFolder runs before current is replaced, so at still refers to the open parent
            // while its child is opened.
            current = enterFolder(at, part, name);
            at = current.get();
        }
        if (!path.file) {
            if (!folderEntry) throw Failure("zip entry \"" + name + "\" names no file");
            continue;
        }

        Entry entry = openEntry(archive.get(), static_cast<zip_uint64_t>(i), name);
        const char* file = path.file->c_str();
        platform::UniqueFd out(::openat(at, file, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (out.get() < 0) {
            if (errno == ELOOP) throw Failure("zip entry \"" + name + "\" refused: the target is a link");
            throw Failure("cannot write " + name + ": " + std::strerror(errno));
        }
        try {
            while (std::size_t n = readEntry(entry.get(), name, buffer, sizeof buffer)) {
                inflated += n;
                // Counts the bytes really inflated, before they are written, so the block that
                // crosses the limit never reaches the disk. With a limit of 100, a total of 100
                // passes and 101 fails.
                if (maxInflatedBytes && inflated > *maxInflatedBytes) {
                    throw Failure("zip archive inflates beyond " + std::to_string(*maxInflatedBytes) + " bytes");
                }
                for (std::size_t done = 0; done < n;) {
                    // write may take fewer bytes than offered, so the loop goes on from done; an
                    // interrupted call is simply repeated.
                    ssize_t w = ::write(out.get(), buffer + done, n - done);
                    if (w < 0 && errno == EINTR) continue;
                    if (w < 0) throw Failure("cannot write " + name + ": " + std::strerror(errno));
                    done += static_cast<std::size_t>(w);
                }
            }
            // Some file systems report a failed write only on close, so its result counts. release
            // gives up ownership first, so the descriptor is not closed a second time.
            if (::close(out.release()) != 0) throw Failure("cannot write " + name + ": " + std::strerror(errno));
        } catch (...) {
            ::unlinkat(at, file, 0);  // no half-written file left behind
            throw;
        }
    }
}

}  // namespace digitalsignatures::util
