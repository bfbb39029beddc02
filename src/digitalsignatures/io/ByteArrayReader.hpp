#pragma once
#include <cstdint>
#include <istream>
#include <span>
#include <streambuf>
#include <vector>

#include "digitalsignatures/io/Closeable.hpp"

namespace digitalsignatures::io {

// Reads text (UTF-8, the default encoding) out of its own copy of a byte
// array. Seekable; after close() every read fails.
class ByteArrayReader : public std::istream, public Closeable {
public:
    explicit ByteArrayReader(std::span<const std::uint8_t> bytes);
    explicit ByteArrayReader(std::vector<std::uint8_t>&& bytes);
    ByteArrayReader(const ByteArrayReader&) = delete;
    ByteArrayReader& operator=(const ByteArrayReader&) = delete;

    void close() override;

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::vector<std::uint8_t> bytes);
        void close();

    protected:
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

    private:
        void reset();
        std::vector<std::uint8_t> bytes_;
        bool closed_ = false;
    };
    Buffer buffer_;
};

}  // namespace digitalsignatures::io
