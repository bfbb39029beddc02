/*
 * Collects paths and packs them into a zip archive through libzip. Adding a path only records it;
 * saving walks the recorded list, registers files under names relative to each member, and lets
 * the closing call read the contents and write the target. Files must therefore stay in place
 * until saving returns. A failure before the close discards the pending archive and leaves an
 * existing target as it was.
 */
#include "digitalsignatures/util/ZipWriter.hpp"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <ios>
#include <memory>
#include <string>

#include "platform/FileWriter.hpp"
#include "platform/IoError.hpp"

namespace digitalsignatures::util {

namespace fs = std::filesystem;

namespace {

using Failure = platform::IoError;

// Drops the pending changes without writing them, which is what an exception during save needs.
struct ArchiveDeleter {
    void operator()(zip_t* z) const noexcept { zip_discard(z); }
};

// The name a path goes by in the archive: its last element ("." and ".."
// resolved first).
std::string ownName(const fs::path& path) {
    // "docs" is used directly. "docs/" has an empty filename, so the parent step gives "docs"; in
    // /work/docs, "." gives "docs" and ".." gives "work".
    fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") name = fs::absolute(path).lexically_normal().filename();
    if (name.empty()) name = fs::absolute(path).lexically_normal().parent_path().filename();
    return name.string();
}

void addFile(zip_t* archive, const fs::path& file, const std::string& entryName) {
    zip_source_t* source = zip_source_file_create(file.c_str(), 0, -1, nullptr);
    if (!source) throw Failure("cannot read " + file.string() + ": " + zip_strerror(archive));
    zip_int64_t index = zip_file_add(archive, entryName.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive takes over the source only when the add succeeds; freeing it after that
        // would be a double free.
        zip_source_free(source);
        throw Failure("cannot add zip entry " + entryName + ": " + zip_strerror(archive));
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0) {
        throw Failure("cannot compress zip entry " + entryName + ": " + zip_strerror(archive));
    }
}

// The folder's files under prefix/…, sorted by name so archives repeat; links
// to folders are not entered (no cycles), links to files are read.
void addDir(zip_t* archive, const fs::path& folder, const std::string& prefix) {
    // Directory iteration order is unspecified, hence the collected list. A folder that cannot be
    // opened raises filesystem_error, not Failure.
    std::vector<fs::directory_entry> members{fs::directory_iterator(folder), fs::directory_iterator()};
    std::sort(members.begin(), members.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& member : members) {
        // Prefix "docs" and member "a.txt" give "docs/a.txt"; recursion extends the prefix.
        // Folders get no entry of their own, so an empty one leaves no trace.
        const std::string name = prefix + '/' + member.path().filename().string();
        std::error_code ec;
        // This test must come first, because is_directory follows links and would enter a linked
        // folder.
        if (member.is_symlink(ec)) {
            if (fs::is_regular_file(member.path(), ec)) addFile(archive, member.path(), name);
        } else if (member.is_directory(ec)) {
            addDir(archive, member.path(), name);
        } else if (member.is_regular_file(ec)) {
            addFile(archive, member.path(), name);
        }
    }
}

// An archive without entries: only the end-of-central-directory record.
void writeEmptyArchive(const fs::path& target) {
    // The language zero-fills the 18 bytes not listed, as fits an archive with no entries and no
    // comment.
    const std::uint8_t record[22] = {0x50, 0x4B, 0x05, 0x06};
    platform::writeFile(target, record);
}

}  // namespace

void ZipWriter::add(const std::vector<fs::path>& files) {
    for (const auto& file : files) {
        // Paths are compared as written: "x" and "./x" both stay, and then clash on the entry name
        // "x" in save.
        if (std::find(files_.begin(), files_.end(), file) == files_.end()) files_.push_back(file);
    }
}

std::vector<fs::path> ZipWriter::save(const fs::path& target) const {
    int error = 0;
    // libzip writes into a temporary file beside the target and renames it on close.
    std::unique_ptr<zip_t, ArchiveDeleter> archive(zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        // There is no archive handle to ask, so the message comes from the code. It is copied
        // before zip_error_fini releases its storage.
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        std::string text = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw Failure("cannot create " + target.string() + ": " + text);
    }
    std::vector<fs::path> skipped;
    for (const auto& member : files_) {
        std::error_code ec;
        // Status follows links, so a listed link to a folder is entered, unlike one found inside a
        // folder. A missing path raises nothing and ends up in the returned list.
        auto status = fs::status(member, ec);
        if (fs::is_directory(status)) {
            addDir(archive.get(), member, ownName(member));
        } else if (fs::is_regular_file(status)) {
            addFile(archive.get(), member, ownName(member));
        } else {
            skipped.push_back(member);
        }
    }
    // Also reached when the members were only empty folders or skipped paths.
    if (zip_get_num_entries(archive.get(), 0) == 0) {
        writeEmptyArchive(target);  // libzip would remove the file instead
        return skipped;
    }
    // A successful close frees the handle, so it must be released from the owner afterwards. A
    // failed close leaves it valid for the message and the deleter.
    if (zip_close(archive.get()) != 0) {
        throw Failure("cannot write " + target.string() + ": " + zip_strerror(archive.get()));
    }
    (void)archive.release();  // closed
    return skipped;
}

}  // namespace digitalsignatures::util
