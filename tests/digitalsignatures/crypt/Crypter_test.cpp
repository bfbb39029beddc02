#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <tuple>
#include <sstream>
#include <stdexcept>

#include "digitalsignatures/crypt/AsStringCrypter.hpp"
#include "digitalsignatures/crypt/AsyncCrypter.hpp"
#include "digitalsignatures/crypt/AsyncCrypterReader.hpp"
#include "digitalsignatures/crypt/AsyncCrypterWriter.hpp"
#include "digitalsignatures/crypt/Base64Crypter.hpp"
#include "digitalsignatures/crypt/CrypterEncoder.hpp"
#include "digitalsignatures/crypt/CrypterException.hpp"
#include "digitalsignatures/crypt/CrypterOperation.hpp"
#include "digitalsignatures/crypt/HexCrypter.hpp"
#include "digitalsignatures/crypt/SyncCrypter.hpp"
#include "digitalsignatures/crypt/SyncCrypterReader.hpp"
#include "digitalsignatures/crypt/SyncCrypterWriter.hpp"
#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "platform/Log.hpp"
#include "platform/keys/NoSuchAlgorithmError.hpp"
#include "platform/Ascii.hpp"
#include "platform/codec/Hex.hpp"
#include "support/Trickle.hpp"

namespace ct = digitalsignatures::crypt;
using ct::AsyncCrypter;
using ct::CrypterException;
using ct::KeyPairType;
using ct::KeyType;
using ct::SyncCrypter;
using digitalsignatures::util::AssertionFailedException;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes bytes(std::string_view s) { return {s.begin(), s.end()}; }
std::string text(const Bytes& b) { return {b.begin(), b.end()}; }

// The chain of causes below a failure, outermost first, as their messages.
std::vector<std::string> causes(const std::exception_ptr& failure) {
    std::vector<std::string> out;
    for (std::exception_ptr e = failure; e;) {
        try {
            std::rethrow_exception(e);
        } catch (const platform::Exception& x) {
            out.emplace_back(x.what());
            e = x.cause();
        } catch (const std::exception& x) {
            out.emplace_back(x.what());
            e = nullptr;
        }
    }
    return out;
}

template <class F>
std::exception_ptr failureOf(F&& f) {
    try {
        f();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Collects the diagnostic lines while it lives.
struct LogLines {
    LogLines() {
        platform::log::setSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogLines() { platform::log::setSink({}); }
    std::vector<std::string> lines;
};

const Bytes kData = bytes("The quick brown fox jumps over the lazy dog, twice over: the quick brown fox.");

}  // namespace

TEST(KeyType, RowsAndLookup) {
    EXPECT_EQ(ct::getKeyType("desede"), KeyType::DESEDE);
    EXPECT_EQ(ct::getKeyType(std::nullopt), std::nullopt);
    EXPECT_EQ(ct::getMode(ct::CrypterOperation::Mode::ENCRYPT), 1);
    EXPECT_EQ(ct::getMode(ct::CrypterOperation::Mode::DECRYPT), 2);
}

TEST(SyncCrypter, GeneratesTheDefaultKeyOfEachTypeAndRoundTrips) {
    struct Case {
        KeyType type;
        std::size_t length;
    } cases[] = {{KeyType::ARCFOUR, 16}, {KeyType::DES, 8}, {KeyType::DESEDE, 24}, {KeyType::AES, 16},
                 {KeyType::BLOWFISH, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ct::getAlgorithm(c.type));
        const SyncCrypter crypter(c.type);
        EXPECT_EQ(crypter.getSecretKey().bytes().size(), c.length);
        EXPECT_EQ(crypter.getSecretKey().algorithm(), ct::getAlgorithm(c.type));
        EXPECT_EQ(crypter.getAlgorithm(), ct::getAlgorithm(c.type));
        EXPECT_EQ(crypter.decrypt(crypter.encrypt(kData)), kData);
        EXPECT_EQ(crypter.decrypt(crypter.encrypt(Bytes{})), Bytes{});
        if (c.type == KeyType::DES || c.type == KeyType::DESEDE) {
            for (std::uint8_t b : crypter.getSecretKey().bytes()) EXPECT_EQ(std::popcount(b) % 2, 1);
        }
    }
}

TEST(SyncCrypter, ASeedNeverMakesTheKey) {
    // Two crypters seeded alike get different keys, and an encryption under
    // a seed is the same as one without (ECB draws nothing).
    const SyncCrypter a(KeyType::AES, "the same seed");
    const SyncCrypter b(KeyType::AES, "the same seed");
    EXPECT_FALSE(a.getSecretKey() == b.getSecretKey());
    EXPECT_EQ(a.encrypt(kData, " spaced seed "), a.encrypt(kData));
    EXPECT_EQ(a.decrypt(a.encrypt(kData, "   "), "seed"), kData);
}

TEST(SyncCrypter, TypeFollowsTheKeysNameExactlyWhileTheCipherIgnoresCase) {
    const Bytes key(24, 0x5A);
    const SyncCrypter exact(platform::SecretKey("DESede", key));
    EXPECT_EQ(exact.keyType(), KeyType::DESEDE);
    const SyncCrypter lower(platform::SecretKey("desede", key));
    EXPECT_EQ(lower.keyType(), std::nullopt);
    EXPECT_EQ(lower.getAlgorithm(), std::nullopt);
    EXPECT_EQ(lower.encrypt(kData), exact.encrypt(kData));
}

TEST(SyncCrypter, CipherFailuresComeTwoLevelsDeep) {
    const SyncCrypter a(KeyType::AES);
    const SyncCrypter b(KeyType::AES);
    const Bytes sealed = a.encrypt(kData);
    struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"wrong key", [&] { b.decrypt(sealed); }},
        {"no whole block", [&] { a.decrypt(Bytes(sealed.begin(), sealed.end() - 1)); }},
        {"bad key length", [&] { SyncCrypter(platform::SecretKey("AES", Bytes(15, 1))).encrypt(kData); }},
        {"unknown algorithm", [&] { SyncCrypter(platform::SecretKey("Serpent", Bytes(16, 1))).encrypt(kData); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = failureOf(c.run);
        ASSERT_TRUE(failure);
        EXPECT_THROW(std::rethrow_exception(failure), CrypterException);
        const auto chain = causes(failure);
        ASSERT_EQ(chain.size(), 3u);
    }
    const auto unknown = failureOf([] { SyncCrypter(platform::SecretKey("Serpent", Bytes(16, 1))).encrypt(kData); });
    EXPECT_EQ(causes(unknown).back(), "Cannot find any provider supporting Serpent");
}

TEST(AsyncCrypter, GeneratesEveryPairButEncryptsWithRsaOnly) {
    const AsyncCrypter rsa(KeyPairType::RSA);
    EXPECT_EQ(EVP_PKEY_get_bits(rsa.getPrivateKey()->native()), 2048);
    EXPECT_EQ(rsa.getAlgorithm(), "RSA");
    EXPECT_EQ(rsa.decrypt(rsa.encrypt(kData)), kData);
    EXPECT_EQ(EVP_PKEY_get_bits(AsyncCrypter(KeyPairType::RSA, "seed").getPrivateKey()->native()), 1024);

    struct Case {
        KeyPairType type;
        int bits;
    } others[] = {{KeyPairType::DSA, 2048}, {KeyPairType::EC, 256}, {KeyPairType::DIFFIE_HELLMAN, 2048}};
    for (const auto& c : others) {
        SCOPED_TRACE(ct::getAlgorithm(c.type));
        const AsyncCrypter pair(c.type);
        EXPECT_EQ(EVP_PKEY_get_bits(pair.getPrivateKey()->native()), c.bits);
        const auto failure = failureOf([&] { pair.encrypt(kData); });
        EXPECT_THROW(std::rethrow_exception(failure), CrypterException);
        EXPECT_EQ(causes(failure).size(), 3u);
    }
    // A DH key names itself "DH", which is no row's algorithm.
    EXPECT_EQ(AsyncCrypter(KeyPairType::DIFFIE_HELLMAN).keyPairType(), KeyPairType::DIFFIE_HELLMAN);
    EXPECT_EQ(AsyncCrypter(platform::generateKeyPair(platform::KeyAlgorithm::DH, 2048)).keyPairType(), std::nullopt);
    // A seeded pair is 1024 bits, which no EC curve has.
    EXPECT_THROW(AsyncCrypter(KeyPairType::EC, "seed"), CrypterException);
}

TEST(AsyncCrypter, EachDirectionNeedsItsHalf) {
    const AsyncCrypter full(KeyPairType::RSA);
    const AsyncCrypter publicOnly(platform::KeyPair{full.getPublicKey(), nullptr});
    EXPECT_EQ(publicOnly.keyPairType(), KeyPairType::RSA);
    EXPECT_EQ(publicOnly.decrypt(full.encrypt(kData)), kData);
    const AsyncCrypter none(platform::KeyPair{});
    EXPECT_EQ(none.keyPairType(), std::nullopt);
    for (const auto& [crypter, encrypt, message] :
         {std::tuple{&publicOnly, true, "Private key is null"}, std::tuple{&none, false, "Public key is null"}}) {
        const auto failure = failureOf([&] { encrypt ? crypter->encrypt(kData) : crypter->decrypt(kData); });
        EXPECT_THROW(std::rethrow_exception(failure), CrypterException);
        EXPECT_EQ(causes(failure), (std::vector<std::string>{message, message}));
    }
}

TEST(Decorators, Base64LinesHexDigitsAndText) {
    auto sync = std::make_shared<const SyncCrypter>(KeyType::DESEDE);
    const ct::Base64Crypter base64(sync);
    const Bytes lines = base64.encrypt(kData);  // 80 cipher bytes: two lines
    const std::string t = text(lines);
    ASSERT_EQ(t.size(), 76u + 2u + 32u);
    EXPECT_EQ(t.substr(76, 2), "\r\n");
    EXPECT_EQ(t.find('\n', 78), std::string::npos);
    EXPECT_EQ(base64.decrypt(lines), kData);
    std::string unbroken = t;
    unbroken.erase(76, 2);
    EXPECT_EQ(base64.decrypt(bytes(unbroken)), kData);

    const ct::HexCrypter hex(sync);
    const std::string digits = text(hex.encrypt(kData));
    EXPECT_EQ(digits, platform::hex::encode(sync->encrypt(kData)));
    std::string upper = digits;
    for (char& c : upper) c = platform::ascii::toUpper(c);
    EXPECT_EQ(hex.decrypt(bytes(upper)), kData);
    EXPECT_EQ(hex.encrypt(kData, std::nullopt), sync->encrypt(kData));  // the seeded forms pass through
    try {
        hex.decrypt(bytes("  "));
        ADD_FAILURE() << "blank hex decrypted";
    } catch (const AssertionFailedException& e) {
        EXPECT_STREQ(e.what(), "error.notNull");
    }

    const ct::AsStringCrypter overBase64(std::make_shared<const ct::Base64Crypter>(sync));
    const std::string sealed = overBase64.encryptAsString("segredo \xC3\xA9");
    EXPECT_EQ(sealed, text(base64.encrypt(bytes("segredo \xC3\xA9"))));
    EXPECT_EQ(overBase64.decryptAsString(sealed), "segredo \xC3\xA9");
    const ct::AsStringCrypter overHex(std::make_shared<const ct::HexCrypter>(sync));
    EXPECT_EQ(overHex.encryptAsString("x"), text(sync->encrypt(bytes("x"))));  // raw bytes, not hex
    for (const char* blank : {"", "  \t"}) {
        try {
            overBase64.decryptAsString(blank);
            ADD_FAILURE() << "blank text decrypted";
        } catch (const AssertionFailedException& e) {
            EXPECT_STREQ(e.what(), "Objeto sem Conteudo");
        }
    }

    const ct::CrypterEncoder encoder(sync);
    EXPECT_EQ(encoder.encode(kData), sync->encrypt(kData));
    EXPECT_EQ(encoder.decode(encoder.encode(kData)), kData);
    EXPECT_THROW(ct::Base64Crypter(nullptr), AssertionFailedException);
}

TEST(KeyTextStreams, SecretKeysRoundTripReadToTheEnd) {
    auto crypter = std::make_shared<const SyncCrypter>(KeyType::AES);
    std::ostringstream out;
    ct::SyncCrypterWriter(crypter, out).write();
    // A stream that gives one byte per read still yields the whole key.
    testenv::Trickle in(out.str());
    const auto back = ct::SyncCrypterReader(in.in, KeyType::AES).readSyncCrypter();
    EXPECT_TRUE(back->getSecretKey() == crypter->getSecretKey());
    EXPECT_EQ(back->decrypt(crypter->encrypt(kData)), kData);

    std::istringstream empty("\r\n");
    try {
        ct::SyncCrypterReader(empty, KeyType::AES).read();
        ADD_FAILURE() << "a key without bytes was read";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Empty key");
    }
    std::istringstream broken("AAAA");
    broken.setstate(std::ios::badbit);
    EXPECT_THROW(ct::SyncCrypterReader(broken, KeyType::AES).read(), CrypterException);
    std::ostringstream full;
    full.setstate(std::ios::badbit);
    EXPECT_THROW(ct::SyncCrypterWriter(crypter, full).write(), CrypterException);
}

TEST(KeyTextStreams, KeyPairsHalfByHalf) {
    auto crypter = std::make_shared<const AsyncCrypter>(KeyPairType::RSA);
    std::ostringstream privateText;
    std::ostringstream publicText;
    {
        LogLines log;
        ct::AsyncCrypterWriter(crypter, &privateText, nullptr).write();
        EXPECT_EQ(log.lines, (std::vector<std::string>{"Public or publicKeyOutputStream is null and cold not be writed"}));
        ct::AsyncCrypterWriter(crypter, nullptr, &publicText).write();
        EXPECT_EQ(log.lines.back(), "Private or privateKeyOutputStream is null and cold not be writed");
    }
    testenv::Trickle privateIn(privateText.str());
    testenv::Trickle publicIn(publicText.str());
    const auto back = ct::AsyncCrypterReader(&privateIn.in, &publicIn.in, KeyPairType::RSA).readAsyncCrypter();
    EXPECT_EQ(back->getPrivateKey()->getEncoded(), crypter->getPrivateKey()->getEncoded());
    EXPECT_EQ(back->decrypt(crypter->encrypt(kData)), kData);

    const auto empty = ct::AsyncCrypterReader(nullptr, nullptr, KeyPairType::RSA).readAsyncCrypter();
    EXPECT_THROW(empty->encrypt(kData), CrypterException);
    EXPECT_THROW(empty->decrypt(kData), CrypterException);

    // An RSA key read as an EC key, and text that is no key, fail as CrypterException.
    std::istringstream rsaText(privateText.str());
    EXPECT_THROW(ct::AsyncCrypterReader(&rsaText, nullptr, KeyPairType::EC).read(), CrypterException);
    std::istringstream garbage("bm90IGEga2V5");
    EXPECT_THROW(ct::AsyncCrypterReader(nullptr, &garbage, KeyPairType::RSA).read(), CrypterException);
}
