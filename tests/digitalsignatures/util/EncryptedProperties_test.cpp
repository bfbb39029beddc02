/*
 * Tests a property table that encrypts values as they are put and decrypts them as they are read.
 * get() gives the stored text, while getProperty(), values() and entrySet() give plain values.
 * Loading is the exception to encryption: file values are taken as already stored, so the table
 * has a loading mode that must end even when a load fails and must not be visible to other
 * threads. Tables built over the same SyncCrypter share its key and can read each other's files.
 */
#include "digitalsignatures/util/EncryptedProperties.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "digitalsignatures/crypt/Base64Crypter.hpp"
#include "digitalsignatures/crypt/CrypterException.hpp"
#include "digitalsignatures/crypt/HexCrypter.hpp"
#include "digitalsignatures/crypt/SyncCrypter.hpp"
#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "platform/ParseError.hpp"

namespace ct = digitalsignatures::crypt;
using digitalsignatures::util::AssertionFailedException;
using digitalsignatures::util::EncryptedProperties;

namespace {

// Stored values are the cipher text of the given crypter in Base64. Passing one crypter to several
// tables lets them read the same stored values.
ct::CrypterPtr base64Over(const std::shared_ptr<const ct::SyncCrypter>& sync) {
    return std::make_shared<const ct::Base64Crypter>(sync);
}

// Values long enough for several Base64 lines, and characters the text
// format escapes.
const std::map<std::string, std::string> kPlain = {
    {"db.password", "s3cr3t"},
    {"long", std::string(120, 'x') + " caf\xC3\xA9 \xE4\xB8\xAD"},
    {"spaced key", " leading and trailing "},
};

void fill(EncryptedProperties& table) {
    for (const auto& [k, v] : kPlain) table.setProperty(k, v);
}

template <class T>
std::map<std::string, std::string> asMap(const T& entries) {
    // Collecting into a map sorts the entries, so the comparison does not depend on the table's
    // own order.
    return {entries.begin(), entries.end()};
}

// Says when the loader first reads, then lingers before it gives its text,
// so that another thread can try to put meanwhile.
class SlowBuf : public std::streambuf {
public:
    explicit SlowBuf(std::string data) : data_(std::move(data)) {}
    std::promise<void> reading;

protected:
    // Hands over the whole text on the first call and reports the end on the second. The text must
    // not be empty, since its first character is returned.
    int_type underflow() override {
        if (served_) return traits_type::eof();
        // Set before the signal, so that the promise is fulfilled once; a second set_value would
        // throw.
        served_ = true;
        reading.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        setg(data_.data(), data_.data(), data_.data() + data_.size());
        // The conversion keeps a byte such as 0xFF from being mistaken for the end-of-file mark.
        return traits_type::to_int_type(data_[0]);
    }

private:
    std::string data_;
    bool served_ = false;
};

}  // namespace

TEST(EncryptedProperties, StoresEncryptedAndGivesPlainBack) {
    const auto sync = std::make_shared<const ct::SyncCrypter>(ct::KeyType::AES);
    EncryptedProperties table(base64Over(sync));
    fill(table);
    for (const auto& [k, v] : kPlain) {
        SCOPED_TRACE(k);
        const auto stored = table.get(k);
        ASSERT_TRUE(stored);
        // The plain value must not appear anywhere within the stored text.
        EXPECT_EQ(stored->find(v), std::string::npos);
        // The stored text is the crypter's own Base64 of the cipher text.
        const auto plain = ct::Base64Crypter(sync).decrypt(
            std::span(reinterpret_cast<const std::uint8_t*>(stored->data()), stored->size()));
        EXPECT_EQ(std::string(plain.begin(), plain.end()), v);
        EXPECT_EQ(table.getProperty(k), v);
        EXPECT_EQ(table.getProperty(k, "default"), v);
    }
    EXPECT_EQ(table.keys().size(), kPlain.size());
    EXPECT_EQ(asMap(table.entrySet()), kPlain);
    auto values = table.values();
    // values() promises no order here, so both lists are sorted before they are compared.
    std::sort(values.begin(), values.end());
    std::vector<std::string> expected;
    for (const auto& [k, v] : kPlain) expected.push_back(v);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(values, expected);
    // Putting again answers the previous stored (encrypted) value.
    const auto before = table.get("db.password");
    EXPECT_EQ(table.put("db.password", "other"), before);
    EXPECT_EQ(table.getProperty("db.password"), "other");
}

TEST(EncryptedProperties, SavedFilesHoldNoPlainValueAndLoadBackUnchanged) {
    const auto sync = std::make_shared<const ct::SyncCrypter>(ct::KeyType::DESEDE);
    EncryptedProperties table(base64Over(sync));
    fill(table);
    for (bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "xml" : "text");
        std::stringstream file;
        xml ? table.storeToXML(file) : table.store(file, "secrets");
        const std::string saved = file.str();
        // Six characters are enough to betray a value, and a short prefix is still found where a
        // longer one would be broken up by escapes such as those for non-ASCII letters.
        for (const auto& [k, v] : kPlain) EXPECT_EQ(saved.find(v.substr(0, 6)), std::string::npos) << v;
        EncryptedProperties back(base64Over(sync));
        xml ? back.loadFromXML(file) : back.load(file);
        // Loaded values are taken as stored: not encrypted a second time.
        for (const auto& [k, v] : kPlain) {
            // Equal stored text shows that loading did not encrypt again; getProperty() then shows
            // that the text still decrypts.
            EXPECT_EQ(back.get(k), table.get(k));
            EXPECT_EQ(back.getProperty(k), v);
        }
    }
    // The characters reader: the same stored text as the byte loader gives.
    std::stringstream text;
    table.store(text);
    EncryptedProperties fromChars(base64Over(sync));
    fromChars.loadText(text);
    EXPECT_EQ(asMap(fromChars.entrySet()), kPlain);
}

TEST(EncryptedProperties, BlankOrMissingValuesAreAbsentAndNeverDecrypted) {
    EncryptedProperties table(base64Over(std::make_shared<const ct::SyncCrypter>(ct::KeyType::AES)));
    table.setProperty("set", "value");
    // The spaces are written as escapes because the format skips literal whitespace after the "=",
    // which would leave the value empty instead of blank.
    std::istringstream file("blank=\\u0020\\u0020\nempty=\n");
    table.load(file);
    EXPECT_EQ(table.getProperty("missing"), std::nullopt);
    EXPECT_EQ(table.getProperty("blank"), std::nullopt);
    EXPECT_EQ(table.getProperty("empty", "fallback"), "fallback");
    EXPECT_EQ(table.getProperty("missing", "fallback"), "fallback");
    // The entries still list blank and empty values as they were loaded, although getProperty()
    // treats them as absent. Neither is passed to the crypter, which would reject it.
    const auto entries = asMap(table.entrySet());
    EXPECT_EQ(entries.at("blank"), "  ");
    EXPECT_EQ(entries.at("empty"), "");
    EXPECT_EQ(entries.at("set"), "value");
    // A blank value cannot be encrypted as text: the crypter's own check.
    try {
        table.setProperty("blank", " ");
        // Reached if no exception came; without it the test would pass silently.
        ADD_FAILURE() << "a blank value was stored";
    } catch (const AssertionFailedException& e) {
        EXPECT_STREQ(e.what(), "Objeto sem Conteudo");
    }
}

TEST(EncryptedProperties, PutAllEncryptsAndAFailedLoadEndsLoadingMode) {
    const auto sync = std::make_shared<const ct::SyncCrypter>(ct::KeyType::BLOWFISH);
    EncryptedProperties a(base64Over(sync));
    fill(a);
    EncryptedProperties b(base64Over(sync));
    const auto entries = a.entrySet();
    // entrySet() gives plain values, so putAll has to encrypt them anew; the checks below look at
    // both the stored and the decrypted side.
    b.putAll(entries);
    for (const auto& [k, v] : kPlain) {
        EXPECT_EQ(b.getProperty(k), v);
        EXPECT_NE(b.get(k), v);
    }
    b.putAll({});
    EXPECT_EQ(b.size(), kPlain.size());

    // A malformed escape fails the load; the pair read before it stays as
    // read, and the next put encrypts again.
    std::istringstream broken("first=as-read\nbad=\\u12G4\n");
    // G is no hex digit, so the escape in the second line cannot be read.
    EXPECT_THROW(b.load(broken), platform::ParseError);
    // Read with get(), because the loaded text is not cipher text and getProperty() would try to
    // decrypt it.
    EXPECT_EQ(b.get("first"), "as-read");
    b.setProperty("after", "plain");
    EXPECT_NE(b.get("after"), "plain");
    EXPECT_EQ(b.getProperty("after"), "plain");
    std::istringstream notXml("<properties><entry key='x'>");
    // The XML breaks off inside an entry. Which exception comes is left open; what matters is that
    // the next put encrypts again.
    EXPECT_ANY_THROW(b.loadFromXML(notXml));
    b.setProperty("afterXml", "plain");
    EXPECT_NE(b.get("afterXml"), "plain");
}

TEST(EncryptedProperties, StoredTextThatIsNoCipherTextFailsAsCrypterException) {
    const auto sync = std::make_shared<const ct::SyncCrypter>(ct::KeyType::AES);
    EncryptedProperties table(base64Over(sync));
    // The value is well-formed Base64 but holds 10 bytes, less than one AES block of 16. Loading
    // accepts it, as nothing is decrypted then, and the failure appears on the first read.
    std::istringstream file("tampered=bm90IGNpcGhlcg==\n");
    table.load(file);
    EXPECT_THROW(table.getProperty("tampered"), ct::CrypterException);
    // One unreadable entry makes the whole list fail instead of being left out.
    EXPECT_THROW(table.values(), ct::CrypterException);
    // A missing crypter is refused at construction, not at the first put.
    EXPECT_THROW(EncryptedProperties(nullptr), AssertionFailedException);
}

// While a load runs, values are stored as they come. A put from a second thread at that moment
// must wait for the load to end, or its plain value would be stored unencrypted.
TEST(EncryptedProperties, APutFromAnotherThreadNeverSeesLoadingMode) {
    EncryptedProperties table(base64Over(std::make_shared<const ct::SyncCrypter>(ct::KeyType::AES)));
    SlowBuf buf("loaded=as-read\n");
    std::istream in(&buf);
    auto reading = buf.reading.get_future();
    std::thread loader([&] { table.load(in); });
    // Returns once the loader is inside its first read, so the put starts while the load is under
    // way. The pause in SlowBuf gives it time to reach the table.
    reading.wait();
    std::thread putter([&] { table.setProperty("put", "plain"); });
    // Both threads are joined before the checks, so the table is at rest when it is read;
    // destroying a thread that was not joined would end the program.
    loader.join();
    putter.join();
    EXPECT_EQ(table.get("loaded"), "as-read");
    EXPECT_NE(table.get("put"), "plain");
    EXPECT_EQ(table.getProperty("put"), "plain");
}
