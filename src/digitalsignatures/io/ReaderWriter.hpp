#pragma once
#include <ostream>
#include <sstream>
#include <string>

#include "digitalsignatures/io/Closeable.hpp"
#include "digitalsignatures/io/detail/AppendBuffer.hpp"

namespace digitalsignatures::io {

// A text buffer written as a stream and read back through snapshots. It is
// never closed in effect: close() and flush() do nothing.
class ReaderWriter : public std::ostream, public Closeable {
public:
    ReaderWriter() : std::ostream(nullptr) { rdbuf(&buffer_); }
    ReaderWriter(const ReaderWriter&) = delete;
    ReaderWriter& operator=(const ReaderWriter&) = delete;

    void close() override {}
    // A reader over the text written so far; later writes do not show in it.
    std::istringstream getReader() const { return std::istringstream(buffer_.data()); }
    const std::string& text() const noexcept { return buffer_.data(); }

private:
    detail::AppendBuffer buffer_;
};

}  // namespace digitalsignatures::io
