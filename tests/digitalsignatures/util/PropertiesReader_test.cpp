/*
 * Checks both property readers through the shared PropertiesReader instances: text goes into a
 * string stream and the resulting table is compared as a whole. The plain format is covered by a
 * table of rules, the XML format by complete documents and a list of refused ones. Further tests
 * pin down which exception a failure raises and that the caller's stream can be used again after a
 * read.
 */
#include "digitalsignatures/util/PropertiesReader.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "digitalsignatures/ExecutionException.hpp"
#include "digitalsignatures/util/PlainPropertiesReader.hpp"
#include "digitalsignatures/util/XMLPropertiesReader.hpp"
#include "platform/ParseError.hpp"
#include "support/ParamNames.hpp"

using digitalsignatures::ExecutionException;
using digitalsignatures::util::PlainPropertiesReader;
using digitalsignatures::util::Properties;
using digitalsignatures::util::PropertiesReader;
using digitalsignatures::util::XMLPropertiesReader;

namespace {

Properties plain(const std::string& text) {
    std::istringstream in(text);
    return PropertiesReader::getPlainTextInstance().getProperties(in);
}

Properties xml(const std::string& text) {
    std::istringstream in(text);
    return PropertiesReader::getXMLInstance().getProperties(in);
}

// One rule of the plain format: the name labels the test, and expected is the complete table, so
// an extra key fails as well.
struct PlainCase {
    const char* name;
    std::string text;
    Properties expected;
};

// Found by Google Test through argument lookup; failures then show the case name instead of the
// struct's raw bytes.
void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class PlainLines : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainLines, Parse) { EXPECT_EQ(plain(GetParam().text), GetParam().expected); }

// An odd number of backslashes at a line's end joins it to the next, whose leading blanks are
// dropped: "one \" followed by "     two" gives "one two". Two backslashes are one escaped
// backslash, so evenBackslashes ends its line there. Comments never continue, but a # that starts
// a continued line is ordinary text. Only the first separator splits a line, hence "k==v" gives
// "=v". Input bytes are Latin-1 and values UTF-8, so E9 becomes C3 A9.
INSTANTIATE_TEST_SUITE_P(
    Rules, PlainLines,
    ::testing::Values(
        PlainCase{"separators", "a=1\nb : 2\nc 3\n", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        PlainCase{"comments", "# x=1\n! y=2\n   #z=3\n", {}},
        PlainCase{"emptyValues", "x=\ny\n", {{"x", ""}, {"y", ""}}},
        PlainCase{"continuation", "k = one \\\n     two\n", {{"k", "one two"}}},
        PlainCase{"crlfContinuation", "k=a\\\r\n  b\r\nz=1", {{"k", "ab"}, {"z", "1"}}},
        PlainCase{"crLines", "a=1\rb=2\r", {{"a", "1"}, {"b", "2"}}},
        PlainCase{"evenBackslashes", "k=a\\\\\nnext=1\n", {{"k", "a\\"}, {"next", "1"}}},
        PlainCase{"commentEndingInBackslash", "# note \\\nreal=1\n", {{"real", "1"}}},
        PlainCase{"continuedLineStartingWithHash", "k=a\\\n#b\n", {{"k", "a#b"}}},
        PlainCase{"continuationThenBlankLine", "k=a\\\n\nz=1\n", {{"k", "a"}, {"z", "1"}}},
        PlainCase{"backslashAtEnd", "k=a\\", {{"k", "a"}}},
        PlainCase{"unicodeEscape", "v=caf\\u00e9\n", {{"v", "caf\xC3\xA9"}}},
        PlainCase{"surrogatePair", "v=\\uD83D\\uDE00\n", {{"v", "\xF0\x9F\x98\x80"}}},
        PlainCase{"latin1Bytes", "v=caf\xE9\n", {{"v", "caf\xC3\xA9"}}},
        PlainCase{"escapes", "v=\\t\\n\\r\\f\\q\\=\n", {{"v", "\t\n\r\fq="}}},
        PlainCase{"escapedSeparatorsInKey", "a\\=b\\ c\\:d = x\n", {{"a=b c:d", "x"}}},
        PlainCase{"secondSeparatorKept", "k==v\nm=:w\n", {{"k", "=v"}, {"m", ":w"}}},
        PlainCase{"lastDefinitionWins", "k=1\nk=2\n", {{"k", "2"}}},
        PlainCase{"valueKeepsTrailingBlanks", "k=v  \n", {{"k", "v  "}}},
        PlainCase{"empty", "", {}}),
    testenv::caseName);

TEST(PlainPropertiesReader, MalformedUnicodeEscapeIsAParseError) {
    // One escape holds a non-hex digit, the other ends before its four digits. Both surface as
    // ParseError itself.
    EXPECT_THROW(plain("v=\\u00g1\n"), platform::ParseError);
    EXPECT_THROW(plain("v=\\u00"), platform::ParseError);
}

TEST(PlainPropertiesReader, LeavesStreamUsable) {
    std::istringstream in("a=1\n");
    PropertiesReader::getPlainTextInstance().getProperties(in);
    // The first read leaves the stream at its end, and str() does not reset that state, so clear()
    // is needed before reading again.
    in.clear();
    in.str("b=2");
    EXPECT_EQ(PropertiesReader::getPlainTextInstance().getProperties(in), (Properties{{"b", "2"}}));
}

TEST(PlainPropertiesReader, ReadFailureIsExecutionExceptionWithCause) {
    std::istringstream in("a=1\n");
    // The bad state is set beforehand to imitate a stream that fails while being read.
    in.setstate(std::ios::badbit);
    try {
        PropertiesReader::getPlainTextInstance().getProperties(in);
        FAIL() << "no failure";
    } catch (const ExecutionException& e) {
        // The original failure must stay reachable through the wrapping exception.
        EXPECT_TRUE(e.cause());
    }
}

TEST(XMLPropertiesReader, ReadsDocumentWithDeclarationAndDoctype) {
    // The DOCTYPE names an address that must not be contacted; reading has to succeed without the
    // DTD.
    auto table = xml(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<!DOCTYPE properties SYSTEM \"http://127.0.0.1:9/never-fetched.dtd\">\n"
        "<properties>\n"
        "  <comment>build info</comment>\n"
        "  <entry key=\"version\">1.3.5</entry>\n"
        "  <entry key=\"blank\"> </entry>\n"
        "  <entry key=\"empty\"/>\n"
        "  <entry key=\"amp\">a &amp; b &#233;<![CDATA[<x>]]></entry>\n"
        "  <entry key=\"version\">1.3.6</entry>\n"
        "</properties>\n");
    // The later "version" wins, a lone blank is kept as a value, and the text, references and
    // CDATA section of "amp" are joined into one string.
    EXPECT_EQ(table, (Properties{{"version", "1.3.6"},
                                 {"blank", " "},
                                 {"empty", ""},
                                 {"amp", "a & b \xC3\xA9<x>"}}));
}

TEST(XMLPropertiesReader, HonoursDeclaredEncoding) {
    EXPECT_EQ(xml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><properties><entry key=\"k\">caf\xE9</entry></properties>"),
              (Properties{{"k", "caf\xC3\xA9"}}));
    // Little-endian UTF-16 after a byte order mark: 2 bytes plus 13 characters of 2 bytes make 28.
    // Subtracting 1 from sizeof drops only the literal's own terminator, and the explicit length
    // keeps the embedded zeros.
    const char utf16[] = "\xFF\xFE<\0p\0r\0o\0p\0e\0r\0t\0i\0e\0s\0/\0>\0";
    EXPECT_TRUE(xml(std::string(utf16, sizeof utf16 - 1)).empty());
}

TEST(XMLPropertiesReader, RejectsWhatIsNoPropertiesDocument) {
    // Covers broken markup, a wrong root or DOCTYPE name, a missing key, elements out of place (a
    // comment after an entry included), an external entity, an unknown charset and a byte that is
    // not UTF-8.
    const char* bad[] = {
        "",
        "<properties><entry key='a'>1</entry>",
        "<props/>",
        "<properties><entry>1</entry></properties>",
        "<properties><entry key='a'><b/></entry></properties>",
        "<properties><other/></properties>",
        "<properties><comment/><entry key='a'>1</entry><comment/></properties>",
        "<properties/>loose text",
        "<properties><entry key='a'>a & b</entry></properties>",
        "<properties><entry key='a&b;'>1</entry></properties>",
        "<!DOCTYPE other><properties/>",
        "<!DOCTYPE properties [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><properties><entry key='a'>&x;</entry></properties>",
        "<?xml version='1.0' encoding='no-such-charset'?><properties/>",
        "<?xml version='1.0' encoding='UTF-8'?><properties><entry key='a'>\xFF</entry></properties>",
    };
    for (const char* doc : bad) {
        // Faulty XML is reported as ExecutionException, whereas a bad escape in the plain format
        // gives ParseError.
        EXPECT_THROW(xml(doc), ExecutionException) << doc;
    }
}

TEST(XMLPropertiesReader, StreamIsNotClosed) {
    std::istringstream in("<properties/>");
    EXPECT_TRUE(PropertiesReader::getXMLInstance().getProperties(in).empty());
    in.clear();
    in.str("<properties><entry key='k'>v</entry></properties>");
    EXPECT_EQ(PropertiesReader::getXMLInstance().getProperties(in), (Properties{{"k", "v"}}));
}

TEST(PropertiesReader, SharedInstances) {
    // Addresses are compared, since both ways must lead to the same object and not to an equal
    // copy.
    EXPECT_EQ(&PropertiesReader::PLAIN_TEXT_INSTANCE, &PropertiesReader::getPlainTextInstance());
    EXPECT_EQ(&PropertiesReader::XML_INSTANCE, &PropertiesReader::getXMLInstance());
}

}  // namespace
