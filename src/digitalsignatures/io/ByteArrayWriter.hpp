#pragma once
#include <cstdint>
#include <ostream>
#include <vector>

#include "digitalsignatures/io/Closeable.hpp"
#include "digitalsignatures/io/detail/AppendBuffer.hpp"

namespace digitalsignatures::io {

// Writes text (UTF-8, the default encoding) into a growing byte buffer.
// Nothing is held back, so flush() has nothing to deliver; after close()
// writes fail while toByteArray() keeps answering.
class ByteArrayWriter : public std::ostream, public Closeable {
public:
    ByteArrayWriter() : std::ostream(nullptr) { rdbuf(&buffer_); }
    ByteArrayWriter(const ByteArrayWriter&) = delete;
    ByteArrayWriter& operator=(const ByteArrayWriter&) = delete;

    void close() override {
        flush();
        buffer_.close();
        setstate(std::ios_base::badbit);
    }
    std::vector<std::uint8_t> toByteArray() const { return {buffer_.data().begin(), buffer_.data().end()}; }

private:
    detail::AppendBuffer buffer_;
};

}  // namespace digitalsignatures::io
