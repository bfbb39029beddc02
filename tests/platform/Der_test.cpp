/*
 * Tests a DER and BER reader that hands out views over the caller's bytes. Small hand-written
 * encodings fix what each rule set accepts, refuses and returns, while signed packages made with
 * the openssl tool and policy files from the source tree are walked element by element and
 * compared with the rows of openssl asn1parse. The global operator new and delete are replaced to
 * count heap use, which lets one test show that reading a large value copies none of it. Elements
 * point into their input, so the buffers are kept in variables that outlive them.
 */
#include "platform/Der.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <regex>
#include <sstream>

#include "platform/codec/Hex.hpp"
#include "support/IntlGuard.hpp"
#include "support/TestEnv.hpp"

using platform::der::DerError;
using platform::der::Element;
using platform::der::readFirst;
using platform::der::readSingle;
using platform::der::Rules;
using Bytes = std::vector<std::uint8_t>;

// Peak heap use of this test process, for the memory bound below.
namespace {
// liveBytes is the sum of the sizes requested and not yet freed, without the headers; peakBytes is
// its highest value since it was last reset. They are atomic because any thread of the process
// allocates through these operators.
std::atomic<std::size_t> liveBytes{0}, peakBytes{0};
// A full unit of the strictest standard alignment goes before each block, so that the size fits
// there and the address handed out stays aligned as malloc's was.
constexpr std::size_t kHeader = alignof(std::max_align_t);
}  // namespace

// Allocates a header plus n bytes, stores n in the header and returns the address after it, so
// that operator delete can find the size again. The default array form ends up here too;
// over-aligned allocations use other operators and are not counted.
void* operator new(std::size_t n) {
    void* p = std::malloc(n + kHeader);
    if (p == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    // The addition gives this thread its own total, which is then compared with the peak.
    const std::size_t now = liveBytes += n;
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    for (std::size_t peak = peakBytes; now > peak && !peakBytes.compare_exchange_weak(peak, now);) {
    }
    return static_cast<char*>(p) + kHeader;
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    // free needs the address malloc returned, which lies one header before p, and the size must be
    // read from there before the block goes.
    void* block = static_cast<char*>(p) - kHeader;
    liveBytes -= *static_cast<std::size_t*>(block);
    std::free(block);
}
// Sized deletes must step back over the header as well; the size passed is not needed, since the
// header holds it.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// A view must not be made from a temporary buffer: these do not compile.
template <class T>
concept ReadableFrom = requires(T&& t) { platform::der::readFirst(std::forward<T>(t)); };
// Forwarding keeps the value category, so Bytes& stands for a named buffer and plain Bytes for a
// temporary one.
static_assert(ReadableFrom<Bytes&>);
static_assert(ReadableFrom<const Bytes&>);
static_assert(!ReadableFrom<Bytes>);
static_assert(!std::is_constructible_v<platform::der::Reader, Bytes>);

// Builds the tag and length octets for a single-octet tag, in the shortest length form, and leaves
// the content to the caller. A length below 0x80 is its own octet; otherwise 0x80 plus the number
// of length octets comes first, so 0x80 gives 81 80 and 300 gives 82 01 2c.
Bytes header(std::uint8_t tag, std::size_t length) {
    Bytes h = {tag};
    if (length < 0x80) {
        h.push_back(static_cast<std::uint8_t>(length));
    } else {
        Bytes n;
        // Takes the lowest octet each time and puts it in front, so the highest ends up first and
        // no leading zero appears.
        for (std::size_t v = length; v != 0; v >>= 8) n.insert(n.begin(), static_cast<std::uint8_t>(v));
        h.push_back(static_cast<std::uint8_t>(0x80 | n.size()));
        h.insert(h.end(), n.begin(), n.end());
    }
    return h;
}

std::string hexOf(std::span<const std::uint8_t> bytes) { return platform::hex::encode(bytes); }

Bytes readBytes(const std::filesystem::path& path) {
    const std::string s = testenv::readFile(path);
    return Bytes(s.begin(), s.end());
}

// One line of `openssl asn1parse`: offset, depth, header length, content
// length (-1 for an indefinite one).
struct Line {
    std::size_t offset;
    int depth;
    std::size_t headerLength;
    long long length;
    // Lets whole lists be compared, so a missing or extra element fails as well as a wrong number.
    bool operator==(const Line&) const = default;
};

// GoogleTest prints differing rows through this.
std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << l.offset << ":d=" << l.depth << " hl=" << l.headerLength << " l=" << l.length;
}

// Runs the openssl tool on the file and turns each element row into a Line. Rows that do not match
// the pattern are skipped, and so are EOC rows, since the reader does not report end-of-contents
// as an element. A failing run is recorded as a test failure, but whatever was printed is still
// parsed.
std::vector<Line> asn1parse(const std::filesystem::path& file) {
    const auto r = testenv::run("openssl asn1parse -inform DER -in '" + file.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<Line> lines;
    // The groups are offset, depth, header length, content length or inf, prim or cons, and the
    // first word of the type name.
    static const std::regex row(R"(^\s*(\d+):d=(\d+)\s+hl=(\d+)\s+l=\s*(\d+|inf)\s+(prim|cons):\s*(\S+))");
    std::istringstream in(r.output);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_search(text, m, row) || m[6] == "EOC") continue;
        lines.push_back({std::stoul(m[1]), std::stoi(m[2]), std::stoul(m[3]),
                         m[4] == "inf" ? -1 : std::stoll(m[4])});
    }
    return lines;
}

// Walks every element lazily, checking that each one's raw() is the
// caller's bytes at its place (same address, so nothing was copied) and that
// a definite element's children fill its content exactly.
void walk(const Element& e, std::span<const std::uint8_t> input, std::vector<Line>& out) {
    // The distance between the pointers is an offset only because raw() lies inside input.
    const auto offset = static_cast<std::size_t>(e.raw().data() - input.data());
    // A failed assertion leaves only this call; the callers carry on with the next sibling.
    ASSERT_LE(offset + e.raw().size(), input.size());
    // The parent is added before its children, the order in which asn1parse prints them.
    out.push_back({offset, e.depth(), e.headerLength(),
                   e.indefiniteLength() ? -1 : static_cast<long long>(e.content().size())});
    if (!e.constructed()) return;
    std::size_t covered = 0;
    for (const Element& child : e.children()) {
        // Each child must start where the one before it ended.
        EXPECT_EQ(child.raw().data(), e.content().data() + covered);
        covered += child.raw().size();
        walk(child, input, out);
    }
    // This holds for an indefinite element too, as its content leaves out the end-of-contents
    // octets.
    EXPECT_EQ(covered, e.content().size());
}

// Reads the file as one element, checks that its raw bytes are the whole file, and compares the
// list that walk collects with asn1parse's rows, order included.
void expectSameAsOpenssl(const std::filesystem::path& file, Rules rules) {
    const Bytes input = readBytes(file);
    const Element top = readSingle(input, rules);
    EXPECT_EQ(hexOf(top.raw()), hexOf(input));
    std::vector<Line> ours;
    walk(top, input, ours);
    EXPECT_EQ(ours, asn1parse(file)) << file;
}

}  // namespace

TEST(Der, ReadsNestedElementsLazilyAsViewsOverTheInput) {
    // SEQUENCE { OID 2.16.76.1.3.1, [0] { UTF8String "ok" } } then junk
    const Bytes bytes = {0x30, 0x0d, 0x06, 0x05, 0x60, 0x4c, 0x01, 0x03, 0x01, 0xa0, 0x04, 0x0c, 0x02, 'o', 'k', 0xff};
    // readFirst takes the leading element and ignores the 0xff after it, unlike readSingle, which
    // needs the element to fill the input.
    const auto o = readFirst(bytes);
    ASSERT_TRUE(o);
    ASSERT_TRUE(o->isSequence());
    EXPECT_EQ(o->raw().data(), bytes.data());
    EXPECT_EQ(o->raw().size(), bytes.size() - 1);
    const auto parts = o->elements();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].oid(), "2.16.76.1.3.1");
    EXPECT_TRUE(parts[1].isContext(0));
    EXPECT_EQ(parts[1].inner().stringValue(), "ok");
    // Offset 13 is the 'o': two octets of outer header, seven of OID, then two each for the
    // headers of [0] and the UTF8String.
    EXPECT_EQ(parts[1].inner().content().data(), bytes.data() + 13);
    // No input gives an empty result, not an error.
    EXPECT_FALSE(readFirst(std::span<const std::uint8_t>{}));
    EXPECT_THROW(readSingle(bytes), DerError);  // the trailing byte
    EXPECT_THROW(parts[0].inner(), DerError);   // primitive: no inner element
    // Unlike inner, children accepts a primitive element and gives an empty range.
    EXPECT_TRUE(parts[0].children().empty());

    // A malformed child is found when the walk reaches it, not before.
    const Bytes lateFault = {0x30, 0x06, 0x02, 0x01, 0x05, 0x04, 0x05, 0x00};
    // The outer length of six is right, so this succeeds; inside, an OCTET STRING announces five
    // octets where one is left.
    const Element seq = readSingle(lateFault);
    platform::der::Reader r = seq.reader();
    EXPECT_EQ(r.next().content()[0], 0x05);
    EXPECT_THROW(r.next(), DerError);
    // validate goes through the nested elements as well, so it meets the fault that readSingle
    // passed over.
    EXPECT_THROW(seq.validate(), DerError);
}

TEST(Der, NonDerEncodingsAreRefused) {
    struct Case {
        const char* what;
        Bytes der;
        bool readUnderBer;  // BER's length forms are the only thing Rules::Ber adds
    };
    // The content is 0x81 octets long, so a long form is right and only the 00 in front of the
    // length is at fault; DER would write 81 81.
    Bytes leadingZeroLong = {0x04, 0x82, 0x00, 0x81};
    leadingZeroLong.resize(4 + 0x81, 0xaa);
    // In the case beyond 32 bits, the tag number is 0x10 followed by four groups of seven zero
    // bits, which makes 16 * 2^28 = 2^32.
    const Case cases[] = {
        {"long form for a short length", {0x30, 0x81, 0x03, 0x04, 0x01, 0xaa}, true},
        {"long form for a zero length", {0x05, 0x81, 0x00}, true},
        {"leading zero length octet", {0x04, 0x82, 0x00, 0x01, 0xaa}, true},
        {"leading zero before a long length", leadingZeroLong, true},
        {"indefinite length", {0x30, 0x80, 0x04, 0x01, 0xaa, 0x00, 0x00}, true},
        {"indefinite length inside indefinite", {0x30, 0x80, 0xa0, 0x80, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00}, true},
        {"indefinite length on a primitive", {0x04, 0x80, 0xaa, 0x00, 0x00}, false},
        {"indefinite length never ended", {0x30, 0x80, 0x04, 0x01, 0xaa}, false},
        {"high-tag form for tag 5", {0x1f, 0x05, 0x00}, false},
        {"high-tag form for tag 30", {0x9f, 0x1e, 0x00}, false},
        {"high tag with a leading zero group", {0x9f, 0x80, 0x20, 0x00}, false},
        {"tag number beyond 32 bits", {0x9f, 0x90, 0x80, 0x80, 0x80, 0x00, 0x00}, false},
        {"end-of-contents as an element", {0x00, 0x00}, false},
        {"reserved length octet", {0x04, 0xff}, false},
        {"no length", {0x30}, false},
        {"truncated content", {0x30, 0x05, 0x02, 0x01}, false},
        {"high tag cut off", {0x1f}, false},
        {"length beyond any buffer", {0x30, 0x89, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
    };
    for (const auto& c : cases) {
        // Either step may raise the fault: readSingle for the outer header, validate for what lies
        // inside.
        EXPECT_THROW(readSingle(c.der).validate(), DerError) << c.what;
        if (c.readUnderBer) {
            const Element e = readSingle(c.der, Rules::Ber);
            EXPECT_NO_THROW(e.validate()) << c.what;
            EXPECT_EQ(hexOf(e.raw()), hexOf(c.der)) << c.what;  // never re-encoded
        } else {
            EXPECT_THROW(readSingle(c.der, Rules::Ber).validate(), DerError) << c.what;
        }
    }
    // The same values in DER are fine, high tags included.
    const Bytes tag31 = {0x9f, 0x1f, 0x00}, tag128 = {0xbf, 0x81, 0x00, 0x00};
    EXPECT_EQ(readSingle(tag31).tagNumber(), 31u);
    // The octets 81 00 are two groups of seven bits, 1 * 128 + 0; the high bit of the first says
    // that another follows.
    EXPECT_EQ(readSingle(tag128).tagNumber(), 128u);
    // 0x80 is the smallest length for which DER uses the long form.
    Bytes longOk = header(0x04, 0x80);
    longOk.resize(longOk.size() + 0x80, 0x11);
    EXPECT_EQ(readSingle(longOk).content().size(), 0x80u);
    // An indefinite element's content stops before its end-of-contents.
    const Bytes indefinite = {0x30, 0x80, 0x04, 0x01, 0xaa, 0x00, 0x00};
    const Element e = readSingle(indefinite, Rules::Ber);
    EXPECT_TRUE(e.indefiniteLength());
    EXPECT_EQ(hexOf(e.content()), "0401aa");
    EXPECT_EQ(hexOf(e.inner().content()), "aa");
}

TEST(Der, NestingIsBounded) {
    Bytes deep;
    for (int i = 0; i < 100; ++i) {
        // Each turn wraps what is there in one more SEQUENCE, starting from an empty one, so the
        // length has to be worked out anew.
        const Bytes h = header(0x30, deep.size());
        deep.insert(deep.begin(), h.begin(), h.end());
    }
    EXPECT_THROW(readSingle(deep).validate(), DerError);
    EXPECT_THROW(readSingle(deep, Rules::Ber).validate(), DerError);
    Bytes indefinite;  // the end-of-contents search is bounded too
    for (int i = 0; i < 100; ++i) indefinite.insert(indefinite.begin(), {0x30, 0x80});
    for (int i = 0; i < 100; ++i) indefinite.insert(indefinite.end(), {0x00, 0x00});
    // readSingle alone must throw, because finding where the outermost element ends already means
    // going through those nested in it.
    EXPECT_THROW(readSingle(indefinite, Rules::Ber), DerError);

    Bytes fine;  // some 40 levels: fine
    for (int i = 0; i < 40; ++i) {
        const Bytes h = header(0x30, fine.size());
        fine.insert(fine.begin(), h.begin(), h.end());
    }
    // Together with the 100 levels above, this leaves the exact limit open to change between the
    // two depths.
    EXPECT_NO_THROW(readSingle(fine).validate());
}

TEST(Der, RawIsTheInputForEveryElementOfRealPackages) {
    testenv::TempDir dir;
    // Both packages are signed with a throwaway key and certificate made in the temporary
    // directory. The && stops at the first step that fails, so one status covers them all.
    const auto r = testenv::run(
        "cd '" + dir.path().string() +
        "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout k.pem -out c.pem"
        " -subj /CN=Signer -days 2 2>&1 && printf 'signed content' > d.txt"
        " && openssl cms -sign -binary -nodetach -in d.txt -signer c.pem -inkey k.pem -outform DER -out der.p7s"
        " && openssl cms -sign -binary -nodetach -stream -in d.txt -signer c.pem -inkey k.pem -outform DER -out ber.p7s");
    ASSERT_EQ(r.status, 0) << r.output;
    expectSameAsOpenssl(dir / "der.p7s", Rules::Der);
    // Streaming writes indefinite lengths: strict rules refuse it, BER reads it as written.
    const Bytes ber = readBytes(dir / "ber.p7s");
    EXPECT_THROW(readSingle(ber), DerError);
    expectSameAsOpenssl(dir / "ber.p7s", Rules::Ber);

    const auto policies = testenv::sourceDir() / "resources/digitalsignatures/sign/policy/artifacts";
    for (const char* name : {"PA_AD_RB_v2_3.der", "PA_AD_RA.der", "LPA.der", "LPAv2.der"})
        expectSameAsOpenssl(policies / name, Rules::Der);
}

TEST(Der, MemoryStaysLinearInTheInput) {
    // 16 MiB, so that even a single copy of the value would go far beyond the 64 KiB allowed at
    // the end.
    constexpr std::size_t kValue = 16u << 20;
    std::size_t before = 0;
    std::size_t walked = 0;
    {
        Bytes input = header(0x04, kValue);
        input.resize(input.size() + kValue, 0x5a);
        for (int i = 0; i < 10; ++i) {
            const Bytes h = header(0x30, input.size());
            input.insert(input.begin(), h.begin(), h.end());
        }
        // Taken once the input is complete, so that neither the buffer nor its growth while being
        // built counts as reading.
        before = liveBytes;
        peakBytes = before;
        {
            // The count sees this process's allocations.
            const std::vector<char> probe(std::size_t{1} << 20);
            // If the replaced operators were not in use, the bound at the end would hold without
            // measuring anything.
            ASSERT_GE(peakBytes - before, probe.size());
        }
        // The probe raised the peak, so it is set back before the reading that is measured.
        peakBytes = before;
        Element e = readSingle(input);
        e.validate();
        // Ten steps inward match the ten SEQUENCE wrappings and end at the OCTET STRING.
        for (int i = 0; i < 10; ++i) e = e.inner();
        ASSERT_TRUE(e.isOctetString());
        walked = e.content().size();
        // The content ends at the input's last octet, so it is a view of the input and not a copy.
        EXPECT_EQ(e.content().data() + kValue, input.data() + input.size());
    }
    EXPECT_EQ(walked, kValue);
    // Reading allocates nothing of the body's size (the old reader copied it per level).
    EXPECT_LT(peakBytes - before, std::size_t{64} << 10);
}

TEST(Der, StringTypesBecomeUtf8) {
    struct Case {
        Bytes der;
        const char* text;
    };
    // The lone e3 in the UTF8String opens a three-octet sequence that 'o' does not continue, so
    // that octet alone becomes U+FFFD (ef bf bd) and the 'o' survives.
    const Case cases[] = {
        {{0x1e, 0x06, 0x00, 'S', 0x00, 0xe3, 0x00, 'o'}, "S\xc3\xa3o"},          // BMPString
        {{0x14, 0x03, 'S', 0xe3, 'o'}, "S\xc3\xa3o"},                            // T61String as Latin-1
        {{0x0c, 0x03, 'S', 0xe3, 'o'}, "S\xef\xbf\xbdo"},                        // bad UTF-8 replaced
        {{0x1c, 0x04, 0x00, 0x01, 0xf6, 0x00}, "\xf0\x9f\x98\x80"},              // UniversalString
        {{0x13, 0x02, 'A', 'B'}, "AB"},                                          // PrintableString
    };
    for (const auto& c : cases) EXPECT_EQ(readSingle(c.der).stringValue(), c.text) << c.text;
    const Bytes octets = {0x04, 0x01, 'x'};
    // An OCTET STRING is no string type, even when its content is printable.
    EXPECT_THROW(readSingle(octets).stringValue(), DerError);
}

TEST(Der, ObjectIdentifiers) {
    struct Case {
        Bytes der;
        const char* text;  // null: refused
    };
    // 55 is 85, and 85 - 80 gives 2.5; 88 37 is 8 * 128 + 55 = 1079, and 1079 - 80 gives 2.999. A
    // set high bit means that the arc goes on, so a lone 81 is unfinished, and an arc starting
    // with 80 has a needless zero group.
    const Case cases[] = {
        {{0x06, 0x03, 0x55, 0x1d, 0x20}, "2.5.29.32"},
        {{0x06, 0x03, 0x88, 0x37, 0x03}, "2.999.3"},
        {{0x06, 0x01, 0x81}, nullptr},                // arc cut off
        {{0x06, 0x03, 0x55, 0x80, 0x20}, nullptr},    // non-minimal arc
        {{0x06, 0x00}, nullptr},                      // empty
        {{0x04, 0x01, 0x55}, nullptr},                // not an OID
    };
    for (const auto& c : cases) {
        // The element itself must read well in each case; only decoding its content may be
        // refused.
        const Element e = readSingle(c.der);
        if (c.text) EXPECT_EQ(e.oid(), c.text);
        else EXPECT_THROW(e.oid(), DerError) << hexOf(c.der);
    }
}

TEST(Der, TypedValues) {
    struct Case {
        const char* what;
        Bytes der;
        Rules rules;
        // Calls the accessor under test and turns its result into text, so that one table serves
        // all the types.
        std::function<std::string(const Element&)> read;
        const char* value;  // null: refused
    };
    const auto int32 = [](const Element& e) { return std::to_string(e.int32()); };
    const auto enumerated = [](const Element& e) { return std::to_string(e.enumerated()); };
    const auto boolean = [](const Element& e) { return std::string(e.boolean() ? "true" : "false"); };
    // checkNull returns nothing, so the fixed text only shows that it did not throw.
    const auto null = [](const Element& e) {
        e.checkNull();
        return std::string("NULL");
    };
    // formatDate writes in the default zone, so the expected texts hold only under the UTC guard
    // set before the loop.
    const auto time = [](const Element& e) { return platform::formatDate("yyyy-MM-dd HH:mm:ss.SSS", e.time()); };
    // The first character is the tag and the rest the content, whose size must stay below 128 to
    // fit in one length octet. The literals passed in are split after the tag because a hex escape
    // would swallow the digits that follow it.
    const auto bytes = [](std::string_view tagAndText) {
        Bytes b = {static_cast<std::uint8_t>(tagAndText[0]), static_cast<std::uint8_t>(tagAndText.size() - 1)};
        b.insert(b.end(), tagAndText.begin() + 1, tagAndText.end());
        return b;
    };
    // A first octet is redundant when the next one already carries the sign: 85 alone is -123, so
    // ff 85 is refused, under BER as well. In 00 80 the zero is needed, since 80 alone is -128.
    const Case cases[] = {
        {"INTEGER 2048", {0x02, 0x02, 0x08, 0x00}, Rules::Der, int32, "2048"},
        {"INTEGER -1", {0x02, 0x01, 0xff}, Rules::Der, int32, "-1"},
        {"INTEGER 128 needs its leading zero", {0x02, 0x02, 0x00, 0x80}, Rules::Der, int32, "128"},
        {"INTEGER largest", {0x02, 0x04, 0x7f, 0xff, 0xff, 0xff}, Rules::Der, int32, "2147483647"},
        {"INTEGER smallest", {0x02, 0x04, 0x80, 0x00, 0x00, 0x00}, Rules::Der, int32, "-2147483648"},
        {"INTEGER beyond 32 bits", {0x02, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00}, Rules::Der, int32, nullptr},
        {"INTEGER 2^31 (five octets)", {0x02, 0x05, 0x00, 0x80, 0x00, 0x00, 0x00}, Rules::Der, int32, nullptr},
        {"INTEGER with a redundant zero", {0x02, 0x02, 0x00, 0x05}, Rules::Der, int32, nullptr},
        {"INTEGER with a redundant FF", {0x02, 0x02, 0xff, 0x85}, Rules::Ber, int32, nullptr},
        {"INTEGER empty", {0x02, 0x00}, Rules::Der, int32, nullptr},
        {"ENUMERATED 3", {0x0a, 0x01, 0x03}, Rules::Der, enumerated, "3"},
        {"ENUMERATED read as INTEGER", {0x0a, 0x01, 0x03}, Rules::Der, int32, nullptr},
        {"BOOLEAN TRUE", {0x01, 0x01, 0xff}, Rules::Der, boolean, "true"},
        {"BOOLEAN FALSE", {0x01, 0x01, 0x00}, Rules::Der, boolean, "false"},
        {"BOOLEAN 01 is not DER", {0x01, 0x01, 0x01}, Rules::Der, boolean, nullptr},
        {"BOOLEAN 01 under BER", {0x01, 0x01, 0x01}, Rules::Ber, boolean, "true"},
        {"BOOLEAN of two octets", {0x01, 0x02, 0x00, 0x00}, Rules::Ber, boolean, nullptr},
        {"NULL", {0x05, 0x00}, Rules::Der, null, "NULL"},
        {"NULL with content", {0x05, 0x01, 0x00}, Rules::Der, null, nullptr},
        {"UTCTime 49 is 2049", bytes("\x17" "491231235959Z"), Rules::Der, time, "2049-12-31 23:59:59.000"},
        {"UTCTime 50 is 1950", bytes("\x17" "500101000000Z"), Rules::Der, time, "1950-01-01 00:00:00.000"},
        {"UTCTime without seconds", bytes("\x17" "5001010000Z"), Rules::Der, time, nullptr},
        {"UTCTime with an offset", bytes("\x17" "500101000000+0300"), Rules::Der, time, nullptr},
        {"GeneralizedTime", bytes("\x18" "20240229120000Z"), Rules::Der, time, "2024-02-29 12:00:00.000"},
        {"GeneralizedTime with a fraction", bytes("\x18" "20240229120000.25Z"), Rules::Der, time, "2024-02-29 12:00:00.250"},
        {"GeneralizedTime with a trailing zero", bytes("\x18" "20240229120000.50Z"), Rules::Der, time, nullptr},
        {"GeneralizedTime local", bytes("\x18" "20240229120000"), Rules::Der, time, nullptr},
        {"GeneralizedTime of a day that is not", bytes("\x18" "20230229120000Z"), Rules::Der, time, nullptr},
        {"GeneralizedTime hour 24", bytes("\x18" "20230228240000Z"), Rules::Der, time, nullptr},
        {"GeneralizedTime with a letter", bytes("\x18" "2023022812000AZ"), Rules::Der, time, nullptr},
    };
    testenv::ZoneGuard zone("UTC");
    for (const auto& c : cases) {
        // Kept outside the expectations, so a refusal must come from the accessor and not from
        // reading the element.
        const Element e = readSingle(c.der, c.rules);
        if (c.value) EXPECT_EQ(c.read(e), c.value) << c.what;
        else EXPECT_THROW(c.read(e), DerError) << c.what;
    }
}

TEST(Der, ReadableForms) {
    // SEQUENCE { OID, [0] { PrintableString }, BOOLEAN, NULL, INTEGER, OCTET STRING, SET {}, [1] 'ab' }
    const Bytes bytes = {0x30, 0x1d, 0x06, 0x03, 0x55, 0x04, 0x06, 0xa0, 0x04, 0x13, 0x02, 'B', 'R', 0x01, 0x01,
                         0xff, 0x05, 0x00, 0x02, 0x01, 0x07, 0x04, 0x02, 0xca, 0xfe, 0x31, 0x00, 0x81, 0x02, 'a', 'b'};
    const Element e = readSingle(bytes);
    // SEQUENCE and SET print as bracketed lists, and a context tag goes before what it holds. The
    // type under the primitive [1] is not in the encoding, so its content 'ab' prints as hex,
    // 6162, like the OCTET STRING.
    EXPECT_EQ(e.toString(), "[2.5.4.6, [0]BR, TRUE, NULL, 7, #cafe, [], [1]#6162]");
    std::vector<std::string> names;
    // A context-tagged element is named by its number alone, whatever it holds.
    for (const Element& child : e.children()) names.push_back(child.typeName());
    EXPECT_EQ(names, (std::vector<std::string>{"OBJECT IDENTIFIER", "[0]", "BOOLEAN", "NULL", "INTEGER", "OCTET STRING",
                                               "SET", "[1]"}));
}
