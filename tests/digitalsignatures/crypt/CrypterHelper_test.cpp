#include "digitalsignatures/crypt/CrypterHelper.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "digitalsignatures/crypt/SyncCrypter.hpp"
#include "digitalsignatures/crypt/SyncCrypterWriter.hpp"
#include "digitalsignatures/util/Base64Utils.hpp"
#include "platform/IoError.hpp"
#include "platform/keys/InvalidKeyError.hpp"

namespace ct = digitalsignatures::crypt;
using ct::CrypterHelper;
using digitalsignatures::util::Base64Utils;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::string base64(const Bytes& der) {
    const Bytes text = Base64Utils::toBase64(der);
    return {text.begin(), text.end()};
}

std::vector<std::string> splitAt(const std::string& text, char end) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line, end);) lines.push_back(line);
    return lines;
}

const platform::KeyPair& rsaPair() {
    static const platform::KeyPair pair = platform::generateKeyPair(platform::KeyAlgorithm::RSA, 2048);
    return pair;
}

}  // namespace

TEST(CrypterHelper, KeyPairTextIsTwoBlocksInTheExactLayout) {
    const auto& pair = rsaPair();
    const Bytes pkcs8 = pair.privateKey->getEncoded();
    const Bytes x509 = pair.publicKey->getEncoded();
    std::ostringstream saved;
    CrypterHelper::save(pair, saved);
    const std::string expected = "-----BEGIN PRIVATE KEY-----\n" + base64(pkcs8) + "\n-----END PRIVATE KEY-----\n" +
                                 "-----BEGIN PUBLIC KEY-----\n" + base64(x509) + "\n-----END PUBLIC KEY-----\n";
    EXPECT_EQ(saved.str(), expected);
    ASSERT_NE(base64(pkcs8).find("\r\n"), std::string::npos);  // several 76-column lines
    EXPECT_EQ(base64(pkcs8).find("\r\n"), 76u);

    std::ostringstream halves;
    CrypterHelper::writePrivate(*pair.privateKey, halves);
    CrypterHelper::writePublic(*pair.publicKey, halves);
    EXPECT_EQ(halves.str(), expected);

    // Split at LF the Base64 lines keep their CR; split at CR LF they do not.
    std::string withoutCr = expected;
    std::erase(withoutCr, '\r');
    for (const auto& lines : {splitAt(expected, '\n'), splitAt(withoutCr, '\n')}) {
        EXPECT_EQ(CrypterHelper::readPrivate(lines), pkcs8);
        EXPECT_EQ(CrypterHelper::readPublic(lines), x509);
    }
    std::istringstream in(expected);
    const platform::KeyPair back = CrypterHelper::load(in, ct::KeyPairType::RSA);
    EXPECT_EQ(back.privateKey->getEncoded(), pkcs8);
    EXPECT_EQ(back.publicKey->getEncoded(), x509);

    std::ostringstream bare;
    CrypterHelper::write(*pair.privateKey, bare);
    EXPECT_EQ(bare.str(), base64(pkcs8));
}

TEST(CrypterHelper, ReadingFindsTheFirstBlockOfItsLabel) {
    const std::string body = "TWFu";  // "Man"
    const Bytes man{'M', 'a', 'n'};
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        Bytes privateBytes;
    } cases[] = {
        {"header lines are skipped",
         {"-----BEGIN ENCRYPTED PRIVATE KEY-----", "Proc-Type: 4,ENCRYPTED", "", body, "-----END ENCRYPTED PRIVATE KEY-----"},
         man},
        {"a begin line inside other text", {"junk --BEGIN RSA PRIVATE junk", body, "--END PRIVATE"}, man},
        {"the first block only",
         {"-----BEGIN PRIVATE KEY-----", body, "-----END PRIVATE KEY-----", "-----BEGIN PRIVATE KEY-----", "QUJD",
          "-----END PRIVATE KEY-----"},
         man},
        {"no begin line", {body, "-----BEGIN PUBLIC KEY-----", body}, {}},
        {"an end line first", {"-----END PRIVATE KEY-----", "-----BEGIN PRIVATE KEY-----", body}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CrypterHelper::readPrivate(c.lines), c.privateBytes);
    }
    // In key-pair text the public reader passes over the private block.
    const std::vector<std::string> pairLines = {"-----BEGIN PRIVATE KEY-----", "QUJD", "-----END PRIVATE KEY-----",
                                                "-----BEGIN PUBLIC KEY-----", body, "-----END PUBLIC KEY-----"};
    EXPECT_EQ(CrypterHelper::readPublic(pairLines), man);
}

TEST(CrypterHelper, SecretKeysAsBareTextAndWhatFails) {
    auto crypter = std::make_shared<const ct::SyncCrypter>(ct::KeyType::DESEDE);
    std::ostringstream stored;
    CrypterHelper::store(crypter->getSecretKey(), stored);
    std::ostringstream written;
    ct::SyncCrypterWriter(crypter, written).write();
    EXPECT_EQ(stored.str(), written.str());
    std::istringstream in(stored.str());
    EXPECT_TRUE(CrypterHelper::loadSecretKey(in, ct::KeyType::DESEDE) == crypter->getSecretKey());
    std::istringstream lineEnds("\r\n\r\n");
    EXPECT_THROW(CrypterHelper::loadSecretKey(lineEnds, ct::KeyType::AES), std::invalid_argument);

    // A pair without its public half: the private block stays written.
    const platform::KeyPair half{nullptr, rsaPair().privateKey};
    std::ostringstream partial;
    EXPECT_THROW(CrypterHelper::save(half, partial), std::invalid_argument);
    EXPECT_NE(partial.str().find("-----END PRIVATE KEY-----\n-----BEGIN PUBLIC KEY-----\n"), std::string::npos);
    std::ostringstream full;
    full.setstate(std::ios::badbit);
    EXPECT_THROW(CrypterHelper::writePublic(*rsaPair().publicKey, full), platform::IoError);

    // load: a missing block leaves its half null; neither block, or a key of
    // another algorithm, fails.
    std::ostringstream publicOnly;
    CrypterHelper::writePublic(*rsaPair().publicKey, publicOnly);
    std::istringstream onlyPublic(publicOnly.str());
    const auto loaded = CrypterHelper::load(onlyPublic, ct::KeyPairType::RSA);
    EXPECT_FALSE(loaded.privateKey);
    EXPECT_TRUE(loaded.publicKey);
    std::istringstream nothing("no key here\n");
    EXPECT_THROW(CrypterHelper::load(nothing, ct::KeyPairType::RSA), platform::InvalidKeyError);
    std::istringstream wrongKind(publicOnly.str());
    EXPECT_ANY_THROW(CrypterHelper::load(wrongKind, ct::KeyPairType::EC));
}
