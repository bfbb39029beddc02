#pragma once
// Byte-stream plumbing: copying, reading whole streams and files, text in a
// named character set, gzip in memory. Streams handed in are never closed.
// I/O failures throw platform::IoError.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "platform/IoError.hpp"

namespace digitalsignatures::util {

class IOUtils final {
public:
    IOUtils() = delete;

    static constexpr std::size_t BUFFER_SIZE = 8096;

    // Everything left in `in` to `out`, block by block; neither is flushed.
    static void copy(std::istream& in, std::ostream& out);

    static std::vector<std::uint8_t> toByteArray(const std::filesystem::path& file);
    // Reads to the end; the stream stays open.
    static std::vector<std::uint8_t> toByteArray(std::istream& in);

    // The stream's bytes as UTF-8 text (the default character set); malformed
    // sequences become U+FFFD.
    static std::string toString(std::istream& in);
    // The stream's bytes decoded from `charset` (an ICU or IANA name such as
    // "ISO-8859-1", "UTF-16", "windows-1252"), as UTF-8 text. An unknown name
    // is an invalid argument.
    static std::string toString(std::istream& in, std::string_view charset);

    // One gzip member: header 1F 8B 08 00 00000000 00 00, DEFLATE at the
    // default level, CRC-32 and length.
    static std::vector<std::uint8_t> gzip(std::istream& in);
    static std::vector<std::uint8_t> gzip(std::span<const std::uint8_t> bytes);
    // Every member in turn, each checked against its trailer; bytes after the
    // last member that do not start another one are ignored.
    static std::vector<std::uint8_t> gunzip(std::istream& in);
    static std::vector<std::uint8_t> gunzip(std::span<const std::uint8_t> bytes);
};

}  // namespace digitalsignatures::util
