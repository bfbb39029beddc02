/*
 * Checks stream copying, decoding of text in named character sets, and gzip packing and unpacking.
 * Inputs are built in memory or written to a temporary directory, and the larger ones come from a
 * repeatable generator sized in multiples of the copy buffer. Packed data is checked by round trip
 * and against the gzip command in both directions, so that test needs the tool on the path.
 */
#include "digitalsignatures/util/IOUtils.hpp"

#include <gtest/gtest.h>

#include "platform/IoError.hpp"

#include <sstream>

#include "support/TestEnv.hpp"

using digitalsignatures::util::IOUtils;

namespace {

// A literal passed here ends at its first zero byte, because the view takes its length from the
// terminator.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
std::string text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// Larger than a copy block, and not trivially compressible.
std::string sample(std::size_t size) {
    // Fixed seed and wrapping 32-bit arithmetic give the same text on each run. The upper half of
    // x picks the letter because the low bits of such a generator repeat quickly. The first step
    // gives x = 3554416254, whose upper half 54236 is a multiple of 7, so the sample starts with
    // 'a'.
    std::string s;
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1103515245 + 12345;
        s.push_back(static_cast<char>('a' + (x >> 16) % 7));
    }
    return s;
}

}  // namespace

TEST(IOUtils, CopyAndReadWhole) {
    std::istringstream empty;
    std::ostringstream sink;
    IOUtils::copy(empty, sink);
    EXPECT_EQ(sink.str(), "");
    // Inserting an empty stream buffer with the standard operator sets the fail bit, so an empty
    // copy must be shown to leave the sink usable. The next copy writes to the same sink.
    EXPECT_TRUE(sink.good());

    // Three full blocks and a short one, so a copy that drops or pads the last partial read is
    // noticed.
    std::string big = sample(3 * IOUtils::BUFFER_SIZE + 17);
    std::istringstream in(big);
    IOUtils::copy(in, sink);
    EXPECT_EQ(sink.str(), big);

    std::istringstream again(big);
    EXPECT_EQ(text(IOUtils::toByteArray(again)), big);

    testenv::TempDir dir;
    // The explicit length keeps the zero byte, where a plain literal would end after 'a'.
    testenv::writeFile(dir / "f.bin", std::string("a\0b", 3));
    EXPECT_EQ(IOUtils::toByteArray(dir / "f.bin"), (std::vector<std::uint8_t>{'a', 0, 'b'}));
    EXPECT_THROW(IOUtils::toByteArray(dir / "missing"), platform::IoError);
}

// Results are UTF-8 whatever the source set. The UTF-16 row starts with a byte order mark, which
// selects big-endian and is not part of the text.
TEST(IOUtils, TextInNamedCharacterSets) {
    struct Case {
        std::string bytes;
        const char* charset;
        std::string text;
    } cases[] = {
        {"abc", "UTF-8", "abc"},
        {"Jo\xC3\xA3o", "UTF-8", "Jo\xC3\xA3o"},
        {"a\xFF" "b", "UTF-8", "a\xEF\xBF\xBD" "b"},  // malformed: U+FFFD
        {"Jo\xE3o", "ISO-8859-1", "Jo\xC3\xA3o"},
        {"\x80", "windows-1252", "\xE2\x82\xAC"},
        {std::string("\xFE\xFF\x00\x41", 4), "UTF-16", "A"},
        {"", "ISO-8859-1", ""},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.bytes);
        EXPECT_EQ(IOUtils::toString(in, c.charset), c.text) << c.charset;
    }
    std::istringstream plain("abc");
    EXPECT_EQ(IOUtils::toString(plain), "abc");
    std::istringstream untouched("abc");
    EXPECT_THROW(IOUtils::toString(untouched, "no-such-charset"), std::invalid_argument);
    EXPECT_THROW(IOUtils::toString(untouched, ""), std::invalid_argument);
    // The position would be -1 had the stream failed and above 0 had it been read, so 0 shows the
    // name is checked first.
    EXPECT_EQ(untouched.tellg(), 0);  // refused before reading
}

TEST(IOUtils, GzipOfEmptyInputIsExact) {
    EXPECT_EQ(IOUtils::gzip(std::vector<std::uint8_t>{}),
              (std::vector<std::uint8_t>{0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(IOUtils, GzipRoundTripsAndMembersFollowEachOther) {
    std::string big = sample(5 * IOUtils::BUFFER_SIZE + 3);
    auto packed = IOUtils::gzip(bytes(big));
    EXPECT_EQ(std::vector<std::uint8_t>(packed.begin(), packed.begin() + 10),
              (std::vector<std::uint8_t>{0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(text(IOUtils::gunzip(packed)), big);

    auto two = IOUtils::gzip(bytes("first "));
    auto second = IOUtils::gzip(bytes("second"));
    // Gzip members may simply follow one another, and their contents are joined on unpacking. The
    // single zero byte appended further down is ignored instead of being taken for a broken second
    // member.
    two.insert(two.end(), second.begin(), second.end());
    EXPECT_EQ(text(IOUtils::gunzip(two)), "first second");

    auto trailing = IOUtils::gzip(bytes("x"));
    trailing.push_back(0);
    EXPECT_EQ(text(IOUtils::gunzip(trailing)), "x");

    std::istringstream stream(text(packed));
    EXPECT_EQ(text(IOUtils::gunzip(stream)), big);
}

TEST(IOUtils, GzipInteroperatesWithTheGzipTool) {
    testenv::TempDir dir;
    std::string data = sample(20000);
    testenv::writeFile(dir / "ours.gz", text(IOUtils::gzip(bytes(data))));
    auto unpacked = testenv::run("gzip -dc '" + (dir / "ours.gz").string() + "'");
    ASSERT_EQ(unpacked.status, 0);
    EXPECT_EQ(unpacked.output, data);

    // The tool writes a file name into the header and we write two members.
    testenv::writeFile(dir / "a.txt", "alpha ");
    testenv::writeFile(dir / "b.txt", "beta");
    auto packed = testenv::run("cd '" + dir.path().string() + "' && gzip -c a.txt > t.gz && gzip -c b.txt >> t.gz");
    ASSERT_EQ(packed.status, 0) << packed.output;
    EXPECT_EQ(text(IOUtils::gunzip(IOUtils::toByteArray(dir / "t.gz"))), "alpha beta");
}

TEST(IOUtils, GunzipRefusesBadInput) {
    auto good = IOUtils::gzip(bytes(sample(1000)));
    auto badCrc = good;
    // A gzip member ends with a four-byte checksum and then a four-byte length, so the sixth byte
    // from the end is in the checksum and the last one in the length. Dropping five bytes leaves
    // an incomplete trailer, while keeping only 30 ends inside the compressed data.
    badCrc[badCrc.size() - 6] ^= 0xFF;
    auto badLength = good;
    badLength.back() ^= 0x01;
    auto truncated = std::vector<std::uint8_t>(good.begin(), good.end() - 5);
    auto bodyCut = std::vector<std::uint8_t>(good.begin(), good.begin() + 30);
    for (const auto& bad : {bytes(""), bytes("plain text"), bytes("\x1F"), badCrc, badLength, truncated, bodyCut}) {
        EXPECT_THROW(IOUtils::gunzip(bad), platform::IoError) << bad.size();
    }
}
