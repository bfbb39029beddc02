/*
 * Checks that encrypted property files can be exchanged with a Java program in both directions, as
 * text and as XML, under AES and DESede keys. Our table writes a file that the peer decrypts and
 * dumps; then the peer encrypts the same plain entries into a file that our table loads. Both
 * sides are given the same key bytes, and the files travel through a temporary directory.
 */
#include "digitalsignatures/util/EncryptedProperties.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "digitalsignatures/crypt/Base64Crypter.hpp"
#include "digitalsignatures/crypt/SyncCrypter.hpp"
#include "platform/codec/Hex.hpp"
#include "support/TestEnv.hpp"

namespace ct = digitalsignatures::crypt;
using digitalsignatures::util::EncryptedProperties;

namespace {

// Values of several Base64 lines (the CR LF inside a value is escaped on
// save) and keys and values outside ASCII.
const std::map<std::string, std::string> kPlain = {
    {"db.password", "s3cr3t"},
    {"long", std::string(200, 'y') + " caf\xC3\xA9"},
    {"chave \xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80"},
    {"k:=#!", " spaces around "},
};

struct KeyCase {
    const char* algorithm;
    std::size_t length;
};
const KeyCase kKeys[] = {{"AES", 16}, {"DESede", 24}};

// Hex keeps a dump in plain ASCII, so neither the console's character set nor an "=" or line break
// inside a key or value can disturb the comparison.
std::string hexOf(const std::string& s) {
    return platform::hex::encode(std::vector<std::uint8_t>(s.begin(), s.end()));
}

std::string dumpOf(const std::map<std::string, std::string>& entries) {
    std::string out;
    // The keys differ in an ASCII first letter: the JDK sorts them alike.
    for (const auto& [k, v] : entries) out += hexOf(k) + "=" + hexOf(v) + "\n";
    return out;
}

std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The java launcher compiles and runs a single source file directly, so the peer needs no build
// step, but a JDK must be on the path.
testenv::CommandResult peer(const std::string& args) {
    return testenv::run("java " + quoted(testenv::fixturesDir() / "java" / "EncryptedPropertiesPeer.java") + " " + args);
}

}  // namespace

TEST(EncryptedPropertiesInterop, TheJdkReadsOurFilesAndWeReadTheirs) {
    testenv::TempDir dir;
    for (const KeyCase& k : kKeys) {
        // The length must suit the algorithm: 16 bytes for AES, 24 for DESede. The peer gets the
        // same bytes as hex on its command line.
        const std::vector<std::uint8_t> keyBytes(k.length, 0x4B);
        const auto sync = std::make_shared<const ct::SyncCrypter>(platform::SecretKey(k.algorithm, keyBytes));
        const std::string keyHex = platform::hex::encode(keyBytes);
        for (const char* format : {"text", "xml"}) {
            SCOPED_TRACE(std::string(k.algorithm) + " " + format);
            const bool xml = std::string(format) == "xml";
            EncryptedProperties ours(std::make_shared<const ct::Base64Crypter>(sync));
            for (const auto& [key, value] : kPlain) ours.setProperty(key, value);
            {
                // The inner block closes the stream, so the file is complete on disk before the
                // peer opens it.
                std::ofstream out(dir / "ours", std::ios::binary);
                xml ? ours.storeToXML(out) : ours.store(out, "ours");
            }
            const auto read = peer(std::string("read ") + format + " " + quoted(dir / "ours") + " " + k.algorithm +
                                   " " + keyHex);
            ASSERT_EQ(read.status, 0) << read.output;
            EXPECT_EQ(read.output, dumpOf(kPlain));

            // The dump holds plain entries; the peer does its own encrypting when it writes
            // "theirs".
            testenv::writeFile(dir / "dump", dumpOf(kPlain));
            const auto written = peer(std::string("write ") + format + " " + quoted(dir / "dump") + " " +
                                      quoted(dir / "theirs") + " " + k.algorithm + " " + keyHex);
            ASSERT_EQ(written.status, 0) << written.output;
            EncryptedProperties theirs(std::make_shared<const ct::Base64Crypter>(sync));
            std::ifstream in(dir / "theirs", std::ios::binary);
            xml ? theirs.loadFromXML(in) : theirs.load(in);
            // The JDK's Base64 lines and ours are the same MIME form; in XML
            // its raw CR LF reads back as LF, which the Base64 reader skips.
            for (const auto& [key, value] : kPlain) {
                EXPECT_EQ(theirs.getProperty(key), value) << key;
                if (!xml) {
                    // This compares the stored cipher texts themselves. It holds because both
                    // sides turn the same value and key into the same bytes.
                    EXPECT_EQ(theirs.get(key), ours.get(key)) << key;
                }
            }
        }
    }
}
