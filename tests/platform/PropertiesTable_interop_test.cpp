/*
 * Checks that a PropertiesTable written as text or as XML comes back with the same entries,
 * through its own reader and through a Java program run as a child process. Expected entries are
 * plain maps: fill puts one into a table, contents turns a table back into a map, and dumpOf
 * renders a map in the hex form the Java program prints, so both sides compare as ASCII strings.
 * Other tests pin the exact layout of both formats, the path of loaded entries through put, and
 * the errors raised for unwritable text and failing streams. Tests that call peer need a java
 * command that can run a source file.
 */
#include "platform/PropertiesTable.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "platform/Intl.hpp"
#include "platform/IoError.hpp"
#include "platform/ParseError.hpp"
#include "platform/codec/Hex.hpp"
#include "support/FailingSink.hpp"
#include "support/TestEnv.hpp"

using platform::PropertiesTable;

namespace {

// Keys and values that need every kind of escape in both formats.
const std::map<std::string, std::string> kTricky = {
    {"plain", "value"},
    {"k ey:=#!", " leading space, inner = : # ! kept, trailing  "},
    {"escapes", "tab\tnl\ncr\rff\fbs\\"},
    {"latin1", "caf\xC3\xA9 \xC3\xBF"},
    {"beyond", "\xE4\xB8\xAD \xF0\x9F\x98\x80"},  // U+4E2D and U+1F600
    {"markup", "a&b<c>d\"e'f"},
    {"empty", ""},
    {"\xC3\xA9t\xC3\xA9\t\n", "key with tab and line feed"},
};

void fill(PropertiesTable& table, const std::map<std::string, std::string>& entries) {
    for (const auto& [k, v] : entries) table.setProperty(k, v);
}

// Sorted by key on the way out, so comparisons do not depend on the order in which the table lists
// its entries.
std::map<std::string, std::string> contents(const PropertiesTable& table) {
    auto entries = table.entrySet();
    return {entries.begin(), entries.end()};
}

// The peer's dump form: UTF-16 units in hex, "key=value", sorted by key units.
std::string units(const std::string& utf8) {
    const icu::UnicodeString text = platform::intl::fromUtf8(utf8);
    std::string out;
    // Walks UTF-16 units, not code points, because Java strings are made of such units: U+1F600
    // gives D83D and DE00, eight digits in all.
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t u = text.charAt(i);
        // High byte first, so a unit takes four digits and 'a' is written as 0061.
        platform::hex::appendByte(out, static_cast<std::uint8_t>(u >> 8));
        platform::hex::appendByte(out, static_cast<std::uint8_t>(u & 0xFF));
    }
    return out;
}

std::string dumpOf(const std::map<std::string, std::string>& entries) {
    std::vector<std::string> lines;
    for (const auto& [k, v] : entries) lines.push_back(units(k) + "=" + units(v));
    // The map is ordered by UTF-8 bytes, which is not the order of UTF-16 units: U+FFFE (EF BF BE)
    // comes before U+1F600 (F0 ...) in the map, but FFFE comes after D83D in the dump. Hence the
    // sort on the finished lines.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

// The program's path is quoted here, but args goes into the command as it stands, so callers quote
// the file paths they put in it.
testenv::CommandResult peer(const std::string& args) {
    return testenv::run("java '" + (testenv::fixturesDir() / "java" / "PropertiesPeer.java").string() + "' " + args);
}

// Counts what reaches put(), as a subclass would see it.
class CountingTable : public PropertiesTable {
public:
    // Still stores through the base class, so the table behaves as usual while puts counts the
    // calls, those that replace a value included.
    std::optional<std::string> put(std::string key, std::string value) override {
        ++puts;
        return PropertiesTable::put(std::move(key), std::move(value));
    }
    int puts = 0;
};

}  // namespace

TEST(PropertiesTable, BothFormatsRoundTripEveryCharacter) {
    PropertiesTable table;
    fill(table, kTricky);
    for (bool xml : {false, true}) {
        std::stringstream file;
        xml ? table.storeToXML(file, "comment") : table.store(file, "comment");
        // A fresh table does the reading, so nothing left from the writing side can make the
        // comparison pass.
        PropertiesTable back;
        xml ? back.loadFromXML(file) : back.load(file);
        EXPECT_EQ(contents(back), kTricky) << (xml ? "xml" : "text");
    }
}

TEST(PropertiesTable, TextFormatIsJavasLayout) {
    PropertiesTable table;
    table.setProperty("k ey", " v\xC3\xA9\xE4\xB8\xAD=");
    std::stringstream file;
    // Holds the three line ends LF, CR LF and CR, each of which must come out as a single LF. A
    // line that starts with neither # nor ! gets a #, so line2 gains one while #line3 and !x keep
    // their own mark.
    table.store(file, "line1\nline2\r\n#line3\r!x\xC3\xA9\xE4\xB8\xAD");
    const std::string text = file.str();
    // ISO 8859-1 stays a byte in comments; in entries everything past ASCII is an escape.
    const std::string head = "#line1\n#line2\n#line3\n!x\xE9\\u4E2D\n#";
    // The last # of head opens the date line. The assertion also guarantees that text is at least
    // as long as head, without which the substr below would throw.
    ASSERT_EQ(text.substr(0, head.size()), head) << text;
    // The date changes with each run, so it is matched by shape, as in "Tue Mar 05 14:07:09 UTC
    // 2024". In the entry, the space in the key, the leading space of the value and the = in the
    // value each take a backslash.
    EXPECT_TRUE(std::regex_match(text.substr(head.size()),
                                 std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d \\S+ \\d{4}\n"
                                            "k\\\\ ey=\\\\ v\\\\u00E9\\\\u4E2D\\\\=\n")))
        << text;

    std::stringstream none;
    PropertiesTable().store(none);
    // With neither comment nor entries, a single line remains, the one with the date.
    EXPECT_TRUE(std::regex_match(none.str(), std::regex("#[^\n]+\n"))) << none.str();
}

TEST(PropertiesTable, XmlFormatIsJavasLayout) {
    PropertiesTable table;
    // Tab and CR must be written as character references: an XML reader turns a raw tab in an
    // attribute into a space and a raw CR into LF. U+1F600 becomes two references, one for each
    // UTF-16 unit.
    table.setProperty("a\tb", "x\ry & \xF0\x9F\x98\x80");
    std::stringstream file;
    table.storeToXML(file, "c<&>");
    EXPECT_EQ(file.str(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE properties SYSTEM \"http://java.sun.com/dtd/properties.dtd\">\n"
              "<properties>\n"
              "<comment>c&lt;&amp;&gt;</comment>\n"
              "<entry key=\"a&#9;b\">x&#13;y &amp; &#xd83d;&#xde00;</entry>\n"
              "</properties>\n");
}

TEST(PropertiesTable, LoadingGoesThroughPutAndKeepsWhatCameBeforeAFailure) {
    CountingTable table;
    // The x is no hex digit, so loading stops at the third entry: a and b have already gone
    // through put, and c is never reached.
    std::istringstream text("a=1\nb=2\nbad=\\u12x4\nc=3\n");
    EXPECT_THROW(table.load(text), platform::ParseError);
    EXPECT_EQ(table.puts, 2);
    EXPECT_EQ(table.get("b"), "2");
    EXPECT_FALSE(table.containsKey("c"));

    std::istringstream characters("k=caf\xC3\xA9 \\u00e9\n");  // a reader's text: UTF-8 here
    table.loadText(characters);
    // The raw character and its escape, here with lower-case hex digits, must end as the same two
    // UTF-8 bytes.
    EXPECT_EQ(table.getProperty("k"), "caf\xC3\xA9 \xC3\xA9");

    std::istringstream xml("<properties><entry key='x'>1</entry><entry key='x'>2</entry></properties>");
    table.loadFromXML(xml);
    // Two from load, one from loadText and two from the XML: the repeated key x passes through put
    // both times, and the later value wins.
    EXPECT_EQ(table.puts, 5);
    EXPECT_EQ(table.getProperty("x"), "2");
    EXPECT_EQ(table.getProperty("missing", "fallback"), "fallback");

    // The entry for y is complete, but properties is never closed, so the error appears only after
    // y has been read.
    std::istringstream broken("<properties><entry key='y'>1</entry>");
    EXPECT_THROW(table.loadFromXML(broken), platform::IoError);
    EXPECT_FALSE(table.containsKey("y"));  // a document is taken whole or not at all

    std::istringstream failing("a=1");
    // The text itself is well formed; the bad stream state alone must make load throw instead of
    // passing for an end of input.
    failing.setstate(std::ios::badbit);
    EXPECT_THROW(table.load(failing), platform::IoError);
}

TEST(PropertiesTable, JavaReadsOurFilesAndWeReadJavas) {
    testenv::TempDir dir;
    PropertiesTable ours;
    fill(ours, kTricky);
    for (const std::string format : {"text", "xml"}) {
        SCOPED_TRACE(format);
        const auto file = dir / ("ours." + format);
        {
            // The enclosing block closes the stream, so the file is complete before Java opens it.
            std::ofstream out(file, std::ios::binary);
            format == "xml" ? ours.storeToXML(out, "ours") : ours.store(out, "ours");
        }
        auto read = peer("dump " + format + " '" + file.string() + "'");
        ASSERT_EQ(read.status, 0) << read.output;
        EXPECT_EQ(read.output, dumpOf(kTricky));

        testenv::writeFile(dir / "wanted.dump", dumpOf(kTricky));
        const auto theirs = dir / ("theirs." + format);
        // The other direction: the peer takes the entries from the dump and writes the file that
        // our reader then loads.
        auto wrote = peer("write " + format + " '" + (dir / "wanted.dump").string() + "' '" + theirs.string() + "'");
        ASSERT_EQ(wrote.status, 0) << wrote.output;
        PropertiesTable back;
        std::ifstream in(theirs, std::ios::binary);
        format == "xml" ? back.loadFromXML(in) : back.load(in);
        // Java's XML writer leaves tabs and line ends raw, which XML reading
        // normalises: we must read its file as it reads it.
        auto theyRead = peer("dump " + format + " '" + theirs.string() + "'");
        ASSERT_EQ(theyRead.status, 0) << theyRead.output;
        EXPECT_EQ(dumpOf(contents(back)), theyRead.output);
        // The text format escapes tabs and line ends, so here the original entries must come back
        // exactly as well.
        if (format == "text") {
            EXPECT_EQ(contents(back), kTricky);
        }
    }
}

// Whatever a table holds is written so that our reader and the JDK's take it
// back equal, or refused before a byte is written.
TEST(PropertiesTable, EveryValueComesBackFromBothReadersOrIsRefusedAtWriteTime) {
    using namespace std::string_literals;
    // The s suffix keeps what follows an embedded NUL: "a\0b"s has three bytes, while the plain
    // literal would become the string "a".
    const std::map<std::string, std::string> kept = {
        {"nul", "a\0b"s},
        {"k\0ey"s, "a key with NUL"},
        {"controls", "\x01\x08\x0B\x0C\x1B\x1F"},
        {"noncharacter", "\xEF\xBF\xBE"},  // U+FFFE
        {"separators", "\xC2\x85\xE2\x80\xA8"},
        {"cdata end", "]]>"},
    };
    testenv::TempDir dir;
    PropertiesTable table;
    fill(table, kept);
    for (const std::string format : {"text", "xml"}) {
        SCOPED_TRACE(format);
        std::stringstream file;
        format == "xml" ? table.storeToXML(file, "c\0mment"s) : table.store(file, "c\0mment"s);
        // str() copies the whole text without moving the read position, so the load below still
        // starts at the beginning.
        testenv::writeFile(dir / ("kept." + format), file.str());
        PropertiesTable back;
        format == "xml" ? back.loadFromXML(file) : back.load(file);
        EXPECT_EQ(contents(back), kept);
        const auto theyRead = peer("dump " + format + " '" + (dir / ("kept." + format)).string() + "'");
        ASSERT_EQ(theyRead.status, 0) << theyRead.output;
        EXPECT_EQ(theyRead.output, dumpOf(kept));
    }

    // XML must refuse each of these texts; textFormatToo tells whether the text format must do so
    // as well.
    struct Refused {
        std::string text;
        bool textFormatToo;
    };
    const Refused refused[] = {
        {"\xFF", true},              // no UTF-8 at all
        {"\xC0\x80", true},          // an overlong NUL
        {"\xED\xA0\x80", true},      // a surrogate
        {"\xE2\x82", true},          // cut short
        {"\xF4\x90\x80\x80", true},  // past U+10FFFF
        {"\xEF\xBF\xBF", false},     // U+FFFF, which the JDK reads from no XML
    };
    for (const auto& r : refused) {
        for (const bool xml : {false, true}) {
            // U+FFFF is well-formed UTF-8, which the text format can write as an escape; its round
            // trip is checked after the loops.
            if (!xml && !r.textFormatToo) continue;
            for (const int where : {0, 1, 2}) {  // a value, a key, the comment
                PropertiesTable one;
                // A writable entry is present in each case, so the empty output below shows that
                // not even the good part was written before the refusal.
                one.setProperty("good", "value");
                if (where == 0) one.setProperty("bad", "v" + r.text);
                if (where == 1) one.setProperty("k" + r.text, "value");
                const std::string comment = where == 2 ? "c" + r.text : "c";
                std::ostringstream out;
                EXPECT_THROW(xml ? one.storeToXML(out, comment) : one.store(out, comment), platform::IoError)
                    << platform::hex::encode(std::vector<std::uint8_t>(r.text.begin(), r.text.end())) << " xml=" << xml
                    << " where=" << where;
                EXPECT_EQ(out.str(), "");
            }
        }
    }
    PropertiesTable text;
    text.setProperty("k", "\xEF\xBF\xBF");
    std::stringstream file;
    text.store(file);
    PropertiesTable back;
    back.load(file);
    EXPECT_EQ(back.getProperty("k"), "\xEF\xBF\xBF");
}

TEST(PropertiesTable, SavingToAStreamThatFailsIsAnIoError) {
    PropertiesTable table;
    fill(table, kTricky);
    for (const auto failure : testenv::kSinkFailures) {
        for (const bool xml : {false, true}) {
            // Made anew for each call, since a stream that has failed keeps its error state and
            // would spoil the next case.
            testenv::FailingSink sink(failure);
            EXPECT_THROW(xml ? table.storeToXML(sink.out) : table.store(sink.out), platform::IoError)
                << testenv::nameOf(failure) << " xml=" << xml;
        }
    }
    for (const bool xml : {false, true}) {
        // On Linux this device opens normally and fails writes for lack of space. Output this
        // short can sit in the stream's buffer, so the error may show only once the buffer is
        // flushed.
        std::ofstream full("/dev/full", std::ios::binary);
        EXPECT_THROW(xml ? table.storeToXML(full) : table.store(full), platform::IoError) << "xml=" << xml;
    }
}
