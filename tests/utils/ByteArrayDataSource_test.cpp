/*
 * Checks how a data source built from bytes, text or a stream hands its content back. Each check
 * opens input streams and drains them through readAll, comparing exact bytes, zero and high ones
 * included. Failures come in two forms: asking for an output stream is refused at once, while a
 * read failure during construction stays hidden until an input stream is requested.
 */
#include "utils/ByteArrayDataSource.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>

using utils::ByteArrayDataSource;

namespace {

// Stream buffer iterators skip no whitespace and do not stop at zero bytes, so the result is the
// exact content.
std::string readAll(std::istream& in) { return std::string(std::istreambuf_iterator<char>(in), {}); }

TEST(ByteArrayDataSource, ServesItsBytes) {
    ByteArrayDataSource source(ByteArrayDataSource::Bytes{'a', 0, 'b'}, "application/octet-stream");
    EXPECT_EQ(source.getContentType(), "application/octet-stream");
    // The explicit length is needed because a plain literal would end at the zero byte.
    EXPECT_EQ(readAll(*source.getInputStream()), std::string("a\0b", 3));
    EXPECT_EQ(readAll(*source.getInputStream()), std::string("a\0b", 3));  // each stream from the start
    EXPECT_EQ(source.getName(), "dummy");
    EXPECT_EQ(ByteArrayDataSource("x", "text/plain").getName(), source.getName());
    try {
        source.getOutputStream();
        FAIL() << "an output stream";
    } catch (const platform::IoError& e) {
        EXPECT_STREQ(e.what(), "cannot do this");
    }
}

TEST(ByteArrayDataSource, SharedBytesAreNotCopied) {
    auto bytes = std::make_shared<ByteArrayDataSource::Bytes>(ByteArrayDataSource::Bytes{'o', 'l', 'd'});
    ByteArrayDataSource source(std::shared_ptr<const ByteArrayDataSource::Bytes>(bytes), "text/plain");
    // Opened before the byte changes, yet expected to read "nld" below: a stream looks at the
    // shared vector and takes no snapshot of it.
    auto early = source.getInputStream();
    (*bytes)[0] = 'n';
    EXPECT_EQ(readAll(*source.getInputStream()), "nld");
    EXPECT_EQ(readAll(*early), "nld");
}

TEST(ByteArrayDataSource, TextAsLatin1) {
    // "ação €": ç and ã have Latin-1 bytes, € has none.
    ByteArrayDataSource source(std::string_view("a\xc3\xa7\xc3\xa3o \xe2\x82\xac"), "text/plain");
    // Ten bytes of UTF-8 become six: each two-byte letter turns into one byte, and the three bytes
    // of € into a single '?'.
    EXPECT_EQ(readAll(*source.getInputStream()), "a\xe7\xe3o ?");
}

TEST(ByteArrayDataSource, FromStream) {
    // As a signed char 0xff equals -1, the usual end-of-file value, so a careless comparison would
    // stop after "x".
    std::istringstream in(std::string("x\xffy", 3));
    ByteArrayDataSource source(in, "text/plain");
    EXPECT_EQ(readAll(*source.getInputStream()), std::string("x\xffy", 3));
    EXPECT_EQ(source.getContentType(), "text/plain");

    std::istringstream empty;
    EXPECT_EQ(readAll(*ByteArrayDataSource(empty, "t").getInputStream()), "");

    std::istringstream throwing("ab");
    // Reaching the end now makes the stream throw, and the two bytes already read must survive
    // that.
    throwing.exceptions(std::ios::failbit | std::ios::eofbit);
    EXPECT_EQ(readAll(*ByteArrayDataSource(throwing, "t").getInputStream()), "ab");
}

// Gives two bytes, then fails.
class BrokenBuffer : public std::streambuf {
    int given_ = 0;

protected:
    // Offers one byte at a time, so the third request comes back here and throws after 'a' and
    // 'b'.
    int_type underflow() override {
        if (given_ >= 2) throw std::runtime_error("device gone");
        current_ = static_cast<char>('a' + given_++);
        setg(&current_, &current_, &current_ + 1);
        return traits_type::to_int_type(current_);
    }

private:
    char current_ = 0;
};

TEST(ByteArrayDataSource, ReadFailureLeavesNoData) {
    BrokenBuffer buffer;
    std::istream in(&buffer);
    // The constructor itself must not throw. The two bytes read before the failure are not served
    // either: the request below reports "no data" instead of a short stream.
    ByteArrayDataSource source(in, "text/plain");
    EXPECT_EQ(source.getContentType(), "text/plain");
    try {
        source.getInputStream();
        FAIL() << "a stream without data";
    } catch (const platform::IoError& e) {
        EXPECT_STREQ(e.what(), "no data");
    }
}

}  // namespace
