// Token keys sign through the same signer road as software keys: every
// row of their algorithm verifies with the certificate beside them, and the
// key-type check and raw limits hold before the token is asked.
#include <gtest/gtest.h>

#include <memory>

#include "digitalsignatures/sign/SignerException.hpp"
#include "digitalsignatures/sign/impl/CertificateSigner.hpp"
#include "digitalsignatures/sign/impl/PrivateKeySigner.hpp"
#include "platform/Secret.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/keystore/nss/NssKeyStore.hpp"
#include "platform/keystore/pkcs11/Pkcs11KeyStore.hpp"
#include "support/SoftHsm.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::sign;
using namespace digitalsignatures::sign::impl;

namespace {

// One constant serves the token's setup, its key imports and the later load, so the three cannot
// drift apart.
const std::string PIN = "123456";

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(TokenSigners, EveryRowOfTheKeyAlgorithmVerifiesWithItsCertificate) {
    // Declared before the store, so it is destroyed after it and the token outlives the store that
    // opened it.
    testenv::SoftHsm hsm;
    hsm.token("tok", PIN);
    hsm.keyCert("tok", PIN, "rsa");
    // The policy argument is spelled out only to reach the options behind it; the rsa key above
    // takes the defaults for both.
    hsm.keyCert("tok", PIN, "ec", testenv::SoftHsm::A3_POLICY, {.algorithm = "ec"});
    hsm.keyCert("tok", PIN, "dsa", testenv::SoftHsm::A3_POLICY, {.algorithm = "dsa"});
    // slotListIndex counts positions in the module's slot list, not slot numbers, so 0 takes the
    // first slot whatever number the token was given.
    platform::Pkcs11KeyStore store("name = test\nlibrary = " + hsm.module() + "\nslotListIndex = 0\n");
    platform::Secret pin(PIN);
    store.load(&pin);

    const auto data = bytesOf("conteudo a assinar no token");
    // The aliases are the labels given to keyCert above. Each list holds the hashing signature
    // types of that key's algorithm; the raw ones need input of a set size and follow after the
    // loop.
    const std::pair<std::string, std::vector<SignatureType>> keys[] = {
        {"rsa", {SignatureType::MD5_RSA, SignatureType::SHA1_RSA, SignatureType::SHA256_RSA, SignatureType::SHA512_RSA}},
        {"ec", {SignatureType::SHA1_ECDSA, SignatureType::SHA256_ECDSA, SignatureType::SHA512_ECDSA}},
        {"dsa", {SignatureType::SHA1_DSA}}};
    for (const auto& [alias, types] : keys) {
        // The PIN went in with load, so no password is given for the single key.
        const auto key = store.getKey(alias, nullptr);
        ASSERT_NE(key, nullptr) << alias;
        const auto cert = store.getCertificate(alias);
        for (const SignatureType type : types) {
            const auto signature = PrivateKeySigner(key, type).sign(data);
            const CertificateSigner verifier(cert, type);
            EXPECT_TRUE(verifier.verify(data, signature)) << getAlgorithm(type);
            // The same signature must fail over other content, otherwise a verifier that accepts
            // everything would pass this test.
            EXPECT_FALSE(verifier.verify(bytesOf("outro conteudo"), signature)) << getAlgorithm(type);
        }
        // Each key gets a type of another algorithm: rsa is asked for ECDSA, while ec and dsa are
        // asked for RSA. Construction and signing sit in one EXPECT_THROW, so the refusal may come
        // from either.
        const SignatureType foreign = alias == "rsa" ? SignatureType::SHA256_ECDSA : SignatureType::SHA256_RSA;
        EXPECT_THROW(PrivateKeySigner(key, foreign).sign(data), SignerException) << alias;
    }

    // NONEwithECDSA on the token: a hash verifies, more than 64 bytes never reach it.
    const auto ec = store.getKey("ec", nullptr);
    // A raw type signs its input as it stands, so these 32 bytes play the part of a finished
    // SHA-256 hash.
    const std::vector<std::uint8_t> hash(32, 0x33);
    const PrivateKeySigner raw(ec, SignatureType::NONE_ECDSA);
    EXPECT_TRUE(CertificateSigner(store.getCertificate("ec"), SignatureType::NONE_ECDSA).verify(hash, raw.sign(hash)));
    // 65 is the smallest length over the limit.
    EXPECT_THROW(raw.sign(std::vector<std::uint8_t>(65, 1)), SignerException);

    // NONEwithDSA on the token: exactly 20 bytes.
    const PrivateKeySigner rawDsa(store.getKey("dsa", nullptr), SignatureType::NONE_DSA);
    const std::vector<std::uint8_t> sha1(20, 0x21);
    EXPECT_TRUE(CertificateSigner(store.getCertificate("dsa"), SignatureType::NONE_DSA).verify(sha1, rawDsa.sign(sha1)));
    // 32 bytes, which the raw ECDSA signer above takes, are refused here because DSA wants exactly
    // 20.
    EXPECT_THROW(rawDsa.sign(std::vector<std::uint8_t>(32, 1)), SignerException);
}

// NSS keys of each algorithm, imported with the NSS tools, sign every row of
// their algorithm through the same road; the store's certificate verifies.
TEST(StoreSigners, NssKeysSignEveryRowOfTheirAlgorithm) {
    testenv::TempDir tmp;
    // ${k%%:*} cuts each item at its colon, so rsa:2048 gives n=rsa, which then names the key, the
    // certificate and the PKCS#12 file. The -name option carries it into the database as the
    // nickname, and that is the alias the store is asked for below. DSA parameters are made before
    // the loop and EC parameters inside it, both ahead of the req call that reads them.
    const auto made = testenv::run(
        "cd '" + tmp.path().string() + "' && set -e; mkdir db; certutil -N -d sql:db --empty-password;"
        " openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -out dsa.param 2>/dev/null;"
        " for k in rsa:2048 ec:ec.param dsa:dsa.param; do n=${k%%:*};"
        "  [ $n = ec ] && openssl genpkey -genparam -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec.param;"
        "  openssl req -x509 -newkey $k -nodes -keyout $n.key -out $n.pem -subj /CN=$n -days 30 2>/dev/null;"
        "  openssl pkcs12 -export -in $n.pem -inkey $n.key -name $n -passout pass:p -out $n.p12;"
        "  pk12util -i $n.p12 -d sql:db -W p >/dev/null; done 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    platform::NssKeyStore store(tmp / "db");
    // The database was created with an empty password, so there is none to pass.
    store.load(nullptr);

    const auto data = bytesOf("conteudo a assinar no banco NSS");
    const std::pair<std::string, std::vector<SignatureType>> keys[] = {
        {"rsa", {SignatureType::MD5_RSA, SignatureType::SHA1_RSA, SignatureType::SHA256_RSA, SignatureType::SHA512_RSA}},
        {"ec", {SignatureType::SHA1_ECDSA, SignatureType::SHA256_ECDSA, SignatureType::SHA512_ECDSA}},
        {"dsa", {SignatureType::SHA1_DSA}}};
    for (const auto& [alias, types] : keys) {
        const auto key = store.getKey(alias, nullptr);
        ASSERT_NE(key, nullptr) << alias;
        for (const SignatureType type : types) {
            const auto signature = PrivateKeySigner(key, type).sign(data);
            EXPECT_TRUE(CertificateSigner(store.getCertificate(alias), type).verify(data, signature)) << getAlgorithm(type);
        }
    }
    const std::pair<std::string, SignatureType> raw[] = {{"ec", SignatureType::NONE_ECDSA}, {"dsa", SignatureType::NONE_DSA}};
    for (const auto& [alias, type] : raw) {
        // The length follows the type: 20 bytes for DSA, 32 for ECDSA.
        const std::vector<std::uint8_t> hash(type == SignatureType::NONE_DSA ? 20 : 32, 0x44);
        const auto signature = PrivateKeySigner(store.getKey(alias, nullptr), type).sign(hash);
        EXPECT_TRUE(CertificateSigner(store.getCertificate(alias), type).verify(hash, signature)) << getAlgorithm(type);
        // 65 bytes break both rules at once, being over 64 for ECDSA and not 20 for DSA.
        EXPECT_THROW(PrivateKeySigner(store.getKey(alias, nullptr), type).sign(std::vector<std::uint8_t>(65, 1)),
                     SignerException);
    }
}
