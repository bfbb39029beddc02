/*
 * In-memory streams and stream decorators are checked mainly for what close does, since the
 * classes differ there. The byte array reader and writer turn bad after it, ReaderWriter and
 * InputOutputStream carry on accepting data, DelegateInputStream leaves its source open, and
 * DelegateOutputStream closes its target. The tests also establish which results are independent
 * copies and which share a position with another stream.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "digitalsignatures/io/ByteArrayReader.hpp"
#include "digitalsignatures/io/ByteArrayWriter.hpp"
#include "digitalsignatures/io/DelegateInputStream.hpp"
#include "digitalsignatures/io/DelegateOutputStream.hpp"
#include "digitalsignatures/io/InputOutputStream.hpp"
#include "digitalsignatures/io/ReaderWriter.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::io;

namespace {
// Stream buffer iterators skip no whitespace, so spaces and newlines arrive unchanged.
std::string readAll(std::istream& in) { return {std::istreambuf_iterator<char>(in), {}}; }
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
}  // namespace

TEST(ByteArrayReader, ReadsTheBytesAsTextUntilClosed) {
    std::vector<std::uint8_t> data = bytes("Jo\xC3\xA3o\nline 2");
    ByteArrayReader reader(data);
    data.clear();  // the reader keeps its own copy
    std::string line;
    ASSERT_TRUE(std::getline(reader, line));
    EXPECT_EQ(line, "Jo\xC3\xA3o");
    // getline stopped at the newline, so the stream is still good; rewinding makes the next read
    // start from the first byte again.
    reader.seekg(0);
    EXPECT_EQ(readAll(reader), "Jo\xC3\xA3o\nline 2");

    ByteArrayReader empty(std::vector<std::uint8_t>{});
    EXPECT_EQ(empty.get(), std::char_traits<char>::eof());

    ByteArrayReader closed(bytes("abc"));
    closed.close();
    char c;
    // Closing discards access to the unread bytes: the very first read fails, and it is bad that
    // is set, not merely end of file.
    EXPECT_FALSE(closed.get(c));
    EXPECT_TRUE(closed.bad());
}

TEST(ByteArrayWriter, CollectsTextAndRefusesWritesAfterClose) {
    ByteArrayWriter writer;
    writer << "ol\xC3\xA1 " << 42;
    writer.flush();
    EXPECT_EQ(writer.toByteArray(), bytes("ol\xC3\xA1 42"));
    writer.close();
    EXPECT_EQ(writer.toByteArray(), bytes("ol\xC3\xA1 42"));
    // The refused write sets bad but leaves the collected bytes intact, so the result can still be
    // fetched after close.
    writer << "more";
    EXPECT_TRUE(writer.bad());
    EXPECT_EQ(writer.toByteArray(), bytes("ol\xC3\xA1 42"));
}

TEST(ReaderWriter, SnapshotsAndWritesAfterClose) {
    ReaderWriter buffer;
    buffer << "one ";
    // Taken before "two" is written; the reader holds the content of that moment and does not grow
    // with the buffer.
    auto early = buffer.getReader();
    buffer.close();
    buffer << "two";
    EXPECT_TRUE(buffer.good());
    EXPECT_EQ(readAll(early), "one ");
    auto late = buffer.getReader();
    EXPECT_EQ(readAll(late), "one two");
}

TEST(InputOutputStream, CopiesOutWhatWasWritten) {
    InputOutputStream out;
    // write returns the stream, which allows chaining; each int appends one byte.
    out.write(1).write(2).write(3);
    auto snapshot = out.getBytes();
    // Like getBytes, this copies the content so far: the input stream ends after 3 although more
    // bytes follow in out.
    auto in = out.getInputStream();
    out.write(256);  // low 8 bits: 0
    out.close();
    // close does not stop writing here; the byte 0x7F still lands at the end.
    out.write("\x7F", 1);
    EXPECT_EQ(snapshot, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(in.get(), 1);
    EXPECT_EQ(in.get(), 2);
    EXPECT_EQ(in.get(), 3);
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
    EXPECT_EQ(out.getBytes(), (std::vector<std::uint8_t>{1, 2, 3, 0, 0x7F}));
}

TEST(DelegateInputStream, ReadsThroughAndLeavesTheWrappedStreamOpen) {
    std::istringstream source("abcdef");
    DelegateInputStream in(source);
    char two[2];
    in.read(two, 2);
    EXPECT_EQ(std::string(two, 2), "ab");
    // The read of two bytes and this single get use the same position in source, so mixing bulk
    // and single reads loses nothing.
    EXPECT_EQ(in.get(), 'c');
    in.close();
    EXPECT_EQ(source.get(), 'd');  // no read-ahead, and still open
    // Reads through the decorator still work after its own close, continuing after the 'd' taken
    // directly from source.
    EXPECT_EQ(in.get(), 'e');
    // The seek moves the wrapped stream itself: position 1 is 'b' for both.
    in.seekg(1);  // seeking stands for mark and reset
    EXPECT_EQ(source.get(), 'b');
    // Stepping back also acts on source, so the 'b' just read directly from it is delivered again.
    in.unget();
    EXPECT_EQ(source.get(), 'b');
}

TEST(DelegateOutputStream, FlushesAndClosesTheWrappedStream) {
    testenv::TempDir dir;
    std::ofstream file(dir / "out.txt", std::ios::binary);
    {
        DelegateOutputStream out(file);
        out << "hello " << 7;
        out.flush();
        // Read back while the file is still open, which proves that flush reaches the disk through
        // the wrapped stream and not just the decorator's buffer.
        EXPECT_EQ(testenv::readFile(dir / "out.txt"), "hello 7");
        out.close();
    }
    EXPECT_FALSE(file.is_open());

    ByteArrayWriter inner;
    // The same close must work for a wrapped stream that is not a file, here by reaching the
    // writer's own close.
    DelegateOutputStream outer(inner);
    outer << "x";
    outer.close();
    EXPECT_EQ(inner.toByteArray(), bytes("x"));
    inner << "y";
    EXPECT_TRUE(inner.bad());  // closed through the decorator
}
