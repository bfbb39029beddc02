#pragma once
// The one way programs and stores write their files and streams.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <string_view>

namespace platform {

enum class FileAccess {
    Shared,   // as any new file (0666 less the umask); a file replaced keeps its permissions
    Private,  // 0600 whatever stood there: anything holding a key
};

// `bytes` become the whole content of `target`. They go into a new file
// beside it, created exclusively under a fresh random name (so never through
// a link, and never shared with a concurrent writer), flushed to disk and
// renamed over the target: readers see the earlier file or the new one, and
// a failure leaves the earlier file whole. A link to a regular file has that
// file replaced. A target that is no regular file (a device such as
// /dev/stdout, a pipe) is opened as it stands and written in place; nothing
// is created through a link. IoError "cannot write TARGET: reason".
void writeFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
               FileAccess access = FileAccess::Shared);

// Writes to a stream the caller owns, flushes and checks it: a stream that
// fails (a write or sync refused, its buffer throwing) is IoError
// "cannot write WHAT" with the stream's failure as cause when it threw.
void writeStream(std::ostream& out, std::span<const std::uint8_t> bytes, std::string_view what);
void writeStream(std::ostream& out, std::string_view text, std::string_view what);

}  // namespace platform
