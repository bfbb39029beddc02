/*
 * Hands output straight to the target's buffer without a put area, so writes made through both
 * streams keep their order. A flush travels through sync() to the target.
 */
#pragma once
#include <ostream>
#include <streambuf>

#include "digitalsignatures/io/Closeable.hpp"

namespace digitalsignatures::io {

// Writes through to another stream. flush() flushes it and close() closes it
// (a file stream or a Closeable; any other stream is flushed).
class DelegateOutputStream : public std::ostream, public Closeable {
public:
    explicit DelegateOutputStream(std::ostream& target) : std::ostream(nullptr), target_(target), buffer_(target) {
        rdbuf(&buffer_);
    }
    DelegateOutputStream(const DelegateOutputStream&) = delete;
    DelegateOutputStream& operator=(const DelegateOutputStream&) = delete;

    void close() override;

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::ostream& target) : target_(target) {}

    protected:
        // Without a put area each single character arrives here; end of file carries none, and
        // not_eof reports success without writing.
        int_type overflow(int_type c) override {
            if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
            return target_.rdbuf() ? target_.rdbuf()->sputc(traits_type::to_char_type(c)) : traits_type::eof();
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            return target_.rdbuf() ? target_.rdbuf()->sputn(s, n) : 0;
        }
        // Flushes the stream rather than its buffer, so an error already flagged on the target
        // also makes this flush fail.
        int sync() override { return target_.flush() ? 0 : -1; }

    private:
        std::ostream& target_;
    };
    // Kept beside the buffer because close() must cast the stream itself; the target has to
    // outlive both.
    std::ostream& target_;
    Buffer buffer_;
};

}  // namespace digitalsignatures::io
