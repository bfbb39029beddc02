/*
 * Holds bytes behind a shared pointer and hands out input streams that read them in place. Each
 * constructor ends in that one pointer: stream input is drained first, text is converted to one
 * byte per character, and a byte vector is moved or shared. A null pointer stands for no data, and
 * getInputStream checks for it before building a stream. Each stream has its own reference and
 * read position, so it can outlive the data source.
 */
#include "utils/ByteArrayDataSource.hpp"

#include <streambuf>

#include "platform/Intl.hpp"

namespace utils {

namespace {

// A stream over shared bytes that keeps them alive as long as it lives.
class SharedBytesStream : public std::istream {
public:
    explicit SharedBytesStream(std::shared_ptr<const ByteArrayDataSource::Bytes> bytes)
        : std::istream(nullptr), buffer_(std::move(bytes)) {
        // buffer_ is built after the istream base, so the base starts without a buffer, which sets
        // badbit; attaching the buffer here also clears that state.
        rdbuf(&buffer_);
    }

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::shared_ptr<const ByteArrayDataSource::Bytes> bytes) : bytes_(std::move(bytes)) {
            // The get area never writes; streambuf just wants char*.
            char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes_->data()));
            // These pointers are taken once, so the vector must not reallocate while the stream is
            // open.
            setg(begin, begin, begin + bytes_->size());
        }

    protected:
        // Makes tellg and seekg work, which the streambuf default refuses. With 10 bytes, offset
        // -3 from the end gives target 7. Target 10 is allowed and leaves nothing to read; 11 or
        // -1 fails and leaves the position alone.
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
            if ((which & std::ios_base::in) == 0) return pos_type(off_type(-1));
            const off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback()
                                                                                            : egptr() - eback();
            const off_type target = base + off;
            if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
            setg(eback(), eback() + target, egptr());
            return pos_type(target);
        }
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
            return seekoff(off_type(pos), std::ios_base::beg, which);
        }

    private:
        std::shared_ptr<const ByteArrayDataSource::Bytes> bytes_;
    };
    Buffer buffer_;
};

// Null means the stream went bad, and bytes read before that are dropped; an empty stream gives an
// empty vector, which counts as data.
std::shared_ptr<const ByteArrayDataSource::Bytes> readAll(std::istream& in) {
    ByteArrayDataSource::Bytes bytes;
    try {
        for (int c = in.get(); c != std::istream::traits_type::eof(); c = in.get())
            bytes.push_back(static_cast<std::uint8_t>(c));
    } catch (const std::ios_base::failure&) {
        // A stream set to throw at its end is not a failure; a broken one is.
        if (in.bad()) return nullptr;
    }
    if (in.bad()) return nullptr;
    return std::make_shared<const ByteArrayDataSource::Bytes>(std::move(bytes));
}

ByteArrayDataSource::Bytes latin1(std::string_view text) {
    const icu::UnicodeString utf16 = platform::intl::fromUtf8(text);
    ByteArrayDataSource::Bytes out;
    out.reserve(static_cast<std::size_t>(utf16.length()));
    // Steps by code point, so a surrogate pair becomes one '?' rather than two; U+00E9 becomes the
    // byte 0xE9.
    for (std::int32_t i = 0; i < utf16.length(); i = utf16.moveIndex32(i, 1)) {
        const UChar32 c = utf16.char32At(i);
        out.push_back(c <= 0xFF ? static_cast<std::uint8_t>(c) : static_cast<std::uint8_t>('?'));
    }
    return out;
}

}  // namespace

ByteArrayDataSource::ByteArrayDataSource(std::istream& in, std::string type) : type_(std::move(type)) {
    data_ = readAll(in);
}

ByteArrayDataSource::ByteArrayDataSource(std::string_view data, std::string type)
    : data_(std::make_shared<const Bytes>(latin1(data))), type_(std::move(type)) {}

ByteArrayDataSource::ByteArrayDataSource(Bytes data, std::string type)
    : data_(std::make_shared<const Bytes>(std::move(data))), type_(std::move(type)) {}

ByteArrayDataSource::ByteArrayDataSource(std::shared_ptr<const Bytes> data, std::string type)
    : data_(std::move(data)), type_(std::move(type)) {}

std::unique_ptr<std::istream> ByteArrayDataSource::getInputStream() const {
    if (!data_) throw platform::IoError("no data");
    return std::make_unique<SharedBytesStream>(data_);
}

std::unique_ptr<std::ostream> ByteArrayDataSource::getOutputStream() { throw platform::IoError("cannot do this"); }

}  // namespace utils
