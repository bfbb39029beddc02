#include "digitalsignatures/util/IOUtils.hpp"
#include "platform/CommandLine.hpp"
#include "platform/Narrow.hpp"

#include <unicode/ucnv.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace digitalsignatures::util {

namespace {

using Failure = platform::IoError;

// Reads up to `size` bytes; fewer only at the end of the stream.
std::size_t readBlock(std::istream& in, char* buffer, std::size_t size) {
    // A short read sets failbit along with eofbit, which is the normal end here; only badbit
    // counts as an error. gcount() is 0 for a stream already at its end.
    in.read(buffer, static_cast<std::streamsize>(size));
    if (in.bad()) throw Failure("read failed");
    return static_cast<std::size_t>(in.gcount());
}

struct ConverterDeleter {
    void operator()(UConverter* c) const noexcept { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterDeleter>;

// Never returns null. A NUL inside the name is refused because c_str() would end there and ICU
// would open whatever the front part names.
Converter openConverter(const std::string& name) {
    // ICU reads an empty name as "the default"; a caller who names no set made a mistake.
    if (name.empty() || name.find('\0') != std::string::npos) {
        throw std::invalid_argument("Unsupported charset: " + name);
    }
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status) || !c) throw std::invalid_argument("Unsupported charset: " + name);
    return c;
}

std::string decode(const std::vector<std::uint8_t>& bytes, std::string_view charset) {
    // Both converters are opened before the test for empty input, so an unknown name fails even
    // when there are no bytes.
    Converter from = openConverter(std::string(charset));
    Converter to = openConverter("UTF-8");
    std::string out;
    if (bytes.empty()) return out;
    out.resize(bytes.size() + 16);
    UChar pivot[1024];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    const char* source = reinterpret_cast<const char*>(bytes.data());
    const char* sourceLimit = source + bytes.size();
    std::size_t written = 0;
    bool reset = true;
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        char* target = out.data() + written;
        ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source, sourceLimit, pivot,
                       &pivotSource, &pivotTarget, pivot + std::size(pivot), reset, true, &status);
        // Only the first call may reset; a later one would drop the converters' state and the text
        // still waiting in the pivot.
        reset = false;
        written = static_cast<std::size_t>(target - out.data());
        // A full output is no failure. The string is doubled, target is recomputed from `written`
        // because resize may move the characters, and the source and pivot pointers go on where
        // ICU stopped. 100 bytes start with room for 116 characters, then 232.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(out.size() * 2);
            continue;
        }
        if (U_FAILURE(status)) throw Failure(std::string("character conversion failed: ") + u_errorName(status));
        break;
    }
    out.resize(written);
    return out;
}

struct Deflater {
    z_stream z{};
    Deflater() {
        // Negative window bits give raw DEFLATE without header or trailer, since gzip() writes
        // both itself.
        if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~Deflater() { deflateEnd(&z); }
};

struct Inflater {
    z_stream z{};
    Inflater() {
        if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();  // gzip wrapper only
    }
    ~Inflater() { inflateEnd(&z); }
};

// Buffered reading with a look-ahead of a few bytes.
struct Input {
    explicit Input(std::istream& stream) : in(stream) {}
    std::istream& in;
    unsigned char buffer[IOUtils::BUFFER_SIZE];
    unsigned char* next = buffer;
    std::size_t avail = 0;
    bool atEnd = false;

    // Overwrites the buffer from the start, so it may be called only when avail is 0; unread bytes
    // would be lost. False means that nothing more came.
    bool fill() {
        if (atEnd) return false;
        std::size_t n = readBlock(in, reinterpret_cast<char*>(buffer), sizeof buffer);
        atEnd = n < sizeof buffer;
        next = buffer;
        avail = n;
        return n > 0;
    }
    // Slides the unread rest to the front and reads behind it, so that a member's two-byte mark
    // split between blocks is seen whole: a last 1F moves to buffer[0] and 8B lands after it. At
    // the end of the stream avail may stay below n, so the caller has to test it.
    void ensure(std::size_t n) {
        if (avail >= n || atEnd) return;
        std::memmove(buffer, next, avail);
        next = buffer;
        std::size_t got = readBlock(in, reinterpret_cast<char*>(buffer + avail), sizeof buffer - avail);
        atEnd = got < sizeof buffer - avail;
        avail += got;
    }
    void consume(std::size_t n) {
        next += n;
        avail -= n;
    }
};

// An input stream over bytes that stay the caller's.
class SpanBuffer : public std::streambuf {
public:
    // The base class's underflow() reports the end, so a reader sees just this get area. The
    // const_cast is there for setg(), which takes no const pointers; no put area is set.
    explicit SpanBuffer(std::span<const std::uint8_t> bytes) {
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        setg(begin, begin, begin + bytes.size());
    }
};

// Least significant byte first, the order of the gzip trailer: 0x11223344 becomes 44 33 22 11.
void putLE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

void IOUtils::copy(std::istream& in, std::ostream& out) {
    char buffer[BUFFER_SIZE];
    for (;;) {
        std::size_t n = readBlock(in, buffer, sizeof buffer);
        // A stream of exactly 8096 bytes gives one full block and then this empty one.
        if (n == 0) break;
        if (!out.write(buffer, static_cast<std::streamsize>(n))) throw Failure("write failed");
        if (n < sizeof buffer) break;
    }
}

std::vector<std::uint8_t> IOUtils::toByteArray(const std::filesystem::path& file) {
    try {
        return platform::readFileBytes(file.string());
    } catch (const platform::IoError&) {
        throw Failure(file.string() + " (cannot open)", std::current_exception());
    }
}

std::vector<std::uint8_t> IOUtils::toByteArray(std::istream& in) {
    std::vector<std::uint8_t> out;
    char buffer[BUFFER_SIZE];
    for (;;) {
        std::size_t n = readBlock(in, buffer, sizeof buffer);
        out.insert(out.end(), buffer, buffer + n);
        if (n < sizeof buffer) break;
    }
    return out;
}

std::string IOUtils::toString(std::istream& in) { return toString(in, "UTF-8"); }

std::string IOUtils::toString(std::istream& in, std::string_view charset) {
    // The name is checked before anything is read.
    openConverter(std::string(charset));
    return decode(toByteArray(in), charset);
}

std::vector<std::uint8_t> IOUtils::gzip(std::istream& in) {
    std::vector<std::uint8_t> out{0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0};
    Deflater d;
    // zlib keeps the CRC-32 in a uLong; it never exceeds 32 bits.
    auto crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    std::uint32_t length = 0;
    char input[BUFFER_SIZE];
    unsigned char output[BUFFER_SIZE];
    bool finished = false;
    while (!finished) {
        std::size_t n = readBlock(in, input, sizeof input);
        // The short block tells deflate to finish. Input that fills its last block exactly is
        // followed by an empty one, which still ends the DEFLATE data.
        finished = n < sizeof input;
        crc = static_cast<std::uint32_t>(
            crc32(crc, reinterpret_cast<const Bytef*>(input), platform::narrow<uInt>(n, "gzip block")));
        length += static_cast<std::uint32_t>(n);  // modulo 2^32, as the trailer wants
        d.z.next_in = reinterpret_cast<Bytef*>(input);
        d.z.avail_in = platform::narrow<uInt>(n, "gzip block");
        int rc;
        // Goes on while the output came back full, as more may be waiting, and after the last
        // block until zlib reports the end of the stream.
        do {
            d.z.next_out = output;
            d.z.avail_out = sizeof output;
            rc = deflate(&d.z, finished ? Z_FINISH : Z_NO_FLUSH);
            // Z_BUF_ERROR is let through: it only says that a call found nothing to do.
            if (rc == Z_STREAM_ERROR) throw Failure("deflate failed");
            out.insert(out.end(), output, output + (sizeof output - d.z.avail_out));
        } while (d.z.avail_out == 0 || (finished && rc != Z_STREAM_END));
    }
    putLE32(out, crc);
    putLE32(out, length);
    return out;
}

std::vector<std::uint8_t> IOUtils::gzip(std::span<const std::uint8_t> bytes) {
    SpanBuffer buffer(bytes);
    std::istream in(&buffer);
    return gzip(in);
}

std::vector<std::uint8_t> IOUtils::gunzip(std::istream& in) {
    std::vector<std::uint8_t> out;
    Inflater inf;
    Input src(in);
    unsigned char output[BUFFER_SIZE];
    for (bool first = true;; first = false) {
        src.ensure(2);
        // The two bytes are looked at but not consumed, because inflate reads the header itself.
        if (src.avail < 2 || src.next[0] != 0x1F || src.next[1] != 0x8B) {
            if (first) throw Failure("Not in GZIP format");
            break;  // what follows the last member is no member
        }
        if (!first && inflateReset(&inf.z) != Z_OK) throw Failure("inflateReset failed");
        for (;;) {
            // A member ends only by its own trailer, so running out of input before that is an
            // error.
            if (src.avail == 0 && !src.fill()) throw Failure("Unexpected end of ZLIB input stream");
            inf.z.next_in = src.next;
            inf.z.avail_in = platform::narrow<uInt>(src.avail, "gzip block");
            inf.z.next_out = output;
            inf.z.avail_out = sizeof output;
            int rc = inflate(&inf.z, Z_NO_FLUSH);
            // avail_in now holds what inflate left unread. Bytes behind a member's trailer stay in
            // src for the next round's header test.
            src.consume(src.avail - inf.z.avail_in);
            out.insert(out.end(), output, output + (sizeof output - inf.z.avail_out));
            if (rc == Z_STREAM_END) break;
            if (rc == Z_BUF_ERROR && src.avail == 0) continue;  // needs more input
            if (rc != Z_OK) {
                throw Failure(inf.z.msg ? std::string("Corrupt GZIP data: ") + inf.z.msg : "Corrupt GZIP data");
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> IOUtils::gunzip(std::span<const std::uint8_t> bytes) {
    SpanBuffer buffer(bytes);
    std::istream in(&buffer);
    return gunzip(in);
}

}  // namespace digitalsignatures::util
