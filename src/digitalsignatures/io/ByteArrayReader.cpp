/*
 * Serves a byte vector as a seekable stream by making the whole vector the get area, so no refill
 * is needed and its end is the end of the stream. Seeks only move the read pointer inside that
 * area.
 */
#include "digitalsignatures/io/ByteArrayReader.hpp"

namespace digitalsignatures::io {

ByteArrayReader::Buffer::Buffer(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) { reset(); }

void ByteArrayReader::Buffer::reset() {
    char* begin = reinterpret_cast<char*>(bytes_.data());
    setg(begin, begin, begin + bytes_.size());
}

void ByteArrayReader::Buffer::close() {
    // Needed besides the emptied area: with no bytes left, a seek to 0 would still pass the range
    // check.
    closed_ = true;
    setg(nullptr, nullptr, nullptr);
    bytes_.clear();
    bytes_.shrink_to_fit();
}

std::streambuf::pos_type ByteArrayReader::Buffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                          std::ios_base::openmode which) {
    if (closed_ || !(which & std::ios_base::in)) return pos_type(off_type(-1));
    const off_type size = static_cast<off_type>(bytes_.size());
    off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : size;
    off_type target = base + off;
    // With 5 bytes, a seek to 5 is allowed and the next read meets the end; 6 or -1 fails and the
    // position stays.
    if (target < 0 || target > size) return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

std::streambuf::pos_type ByteArrayReader::Buffer::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

ByteArrayReader::ByteArrayReader(std::span<const std::uint8_t> bytes)
    : ByteArrayReader(std::vector<std::uint8_t>(bytes.begin(), bytes.end())) {}

// buffer_ is built after the base, so it is attached in the body; rdbuf() also clears the badbit
// set by the null buffer.
ByteArrayReader::ByteArrayReader(std::vector<std::uint8_t>&& bytes) : std::istream(nullptr), buffer_(std::move(bytes)) {
    rdbuf(&buffer_);
}

void ByteArrayReader::close() {
    buffer_.close();
    setstate(std::ios_base::badbit);
}

}  // namespace digitalsignatures::io
