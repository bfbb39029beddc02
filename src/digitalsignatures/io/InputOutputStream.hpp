#pragma once
#include <cstdint>
#include <ostream>
#include <sstream>
#include <vector>

#include "digitalsignatures/io/Closeable.hpp"
#include "digitalsignatures/io/detail/AppendBuffer.hpp"

namespace digitalsignatures::io {

// Collects the bytes written to it and hands them back as bytes or as a new
// input stream. close() does nothing: writing and reading back go on.
class InputOutputStream : public std::ostream, public Closeable {
public:
    InputOutputStream() : std::ostream(nullptr) { rdbuf(&buffer_); }
    InputOutputStream(const InputOutputStream&) = delete;
    InputOutputStream& operator=(const InputOutputStream&) = delete;

    using std::ostream::write;
    // Appends the low 8 bits.
    InputOutputStream& write(int byte) {
        put(static_cast<char>(byte & 0xFF));
        return *this;
    }
    void close() override {}

    // Copies of what was written so far.
    std::vector<std::uint8_t> getBytes() const { return {buffer_.data().begin(), buffer_.data().end()}; }
    std::istringstream getInputStream() const { return std::istringstream(buffer_.data()); }
    std::size_t size() const noexcept { return buffer_.data().size(); }

private:
    detail::AppendBuffer buffer_;
};

}  // namespace digitalsignatures::io
