/*
 * Forwards the buffer operations to the wrapped stream's buffer and keeps no get area. The read
 * position therefore lives in that buffer alone, and reading through either stream advances both.
 * State flags are not shared: an end of file met here is not flagged on the target.
 */
#pragma once
#include <istream>
#include <stdexcept>
#include <streambuf>

#include "digitalsignatures/io/Closeable.hpp"

namespace digitalsignatures::io {

// Reads through to another stream without buffering of its own, so the
// wrapped stream stays exactly where the decorator left it. close() leaves
// the wrapped stream open.
class DelegateInputStream : public std::istream, public Closeable {
public:
    explicit DelegateInputStream(std::istream& target) : std::istream(nullptr), buffer_(bufferOf(target)) {
        rdbuf(&buffer_);
    }
    DelegateInputStream(const DelegateInputStream&) = delete;
    DelegateInputStream& operator=(const DelegateInputStream&) = delete;

    void close() override {}

private:
    // Runs in the initializer list, before buffer_ binds its reference, so a stream without a
    // buffer is refused instead of dereferenced.
    static std::streambuf& bufferOf(std::istream& target) {
        if (!target.rdbuf()) throw std::invalid_argument("stream without buffer");
        return *target.rdbuf();
    }
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::streambuf& target) : target_(target) {}

    protected:
        int_type underflow() override { return target_.sgetc(); }
        // The inherited uflow() would take the character from the get area, which is never set
        // here, so consuming needs its own override beside the peeking underflow().
        int_type uflow() override { return target_.sbumpc(); }
        std::streamsize showmanyc() override { return target_.in_avail(); }
        std::streamsize xsgetn(char* s, std::streamsize n) override { return target_.sgetn(s, n); }
        // End of file as argument means "step back one, whatever it was"; another value names the
        // character to put back.
        int_type pbackfail(int_type c) override {
            return traits_type::eq_int_type(c, traits_type::eof()) ? target_.sungetc()
                                                                   : target_.sputbackc(traits_type::to_char_type(c));
        }
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
            return target_.pubseekoff(off, dir, which);
        }
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
            return target_.pubseekpos(pos, which);
        }

    private:
        // Not owned, so it must outlive this stream; a buffer swapped into the target later is not
        // followed.
        std::streambuf& target_;
    };
    Buffer buffer_;
};

}  // namespace digitalsignatures::io
