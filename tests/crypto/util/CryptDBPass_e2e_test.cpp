// The database-password encrypter as a program: its one output line, the
// round trip through decrypt, values of the older PBEWithMD5AndDES form made
// with python3 and `openssl enc -des-cbc`, and a missing pass phrase.
#include "crypto/util/CryptDBPass.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/CommandLine.hpp"
#include "platform/TextEncryptor.hpp"
#include "support/TestEnv.hpp"

using crypto::util::CryptDBPass;

namespace {

const std::string kPassPhrase = "Fr4se!de#Teste";
std::string program() { return (testenv::binaryDir() / "CryptDBPass").string(); }

// Runs the tool with only the given pass-phrase settings in its environment.
testenv::CommandResult tool(const std::string& settings, const std::string& args, std::string* out = nullptr) {
    testenv::TempDir tmp;
    const auto r = testenv::run("env -u TALVOR_DBPASS_PASSPHRASE -u TALVOR_DBPASS_PASSPHRASE_FILE " + settings + " '" +
                                program() + "' " + args + " 2>" + (tmp / "err").string());
    if (out != nullptr) *out = testenv::readFile(tmp / "err");
    return r;
}

// The pass phrase for decrypt() in this process.
struct PassPhrase {
    explicit PassPhrase(const std::string& value) {
        ::unsetenv(CryptDBPass::PASSPHRASE_FILE_VARIABLE);
        ::setenv(CryptDBPass::PASSPHRASE_VARIABLE, value.c_str(), 1);
    }
    ~PassPhrase() { ::unsetenv(CryptDBPass::PASSPHRASE_VARIABLE); }
};

}  // namespace

TEST(CryptDBPass, PrintsOneLineThatDecryptsBack) {
    std::string err;
    const auto r = tool("TALVOR_DBPASS_PASSPHRASE='" + kPassPhrase + "'", "'s3cr3t senha'", &err);
    ASSERT_EQ(r.status, 0) << r.output << err;
    ASSERT_TRUE(r.output.starts_with("Encrypted = ENC(v2:")) << r.output;
    ASSERT_TRUE(r.output.ends_with(")\n")) << r.output;
    EXPECT_EQ(r.output.find('\n'), r.output.size() - 1);
    const std::string value = r.output.substr(16, r.output.size() - 18);

    {
        PassPhrase set(kPassPhrase);
        EXPECT_EQ(CryptDBPass::decrypt(value), "s3cr3t senha");
    }
    {
        PassPhrase other("outra frase");
        EXPECT_THROW(CryptDBPass::decrypt(value), platform::DecryptionError);
    }
    // Each run draws its own salt and nonce.
    const auto again = tool("TALVOR_DBPASS_PASSPHRASE='" + kPassPhrase + "'", "'s3cr3t senha'");
    EXPECT_NE(again.output, r.output);
}

TEST(CryptDBPass, PassPhraseFromAnOwnerOnlyFile) {
    testenv::TempDir tmp;
    const auto file = tmp / "passphrase";
    testenv::writeFile(file, kPassPhrase + "\n");
    ::chmod(file.c_str(), 0600);
    const auto r = tool("TALVOR_DBPASS_PASSPHRASE_FILE='" + file.string() + "'", "senha");
    ASSERT_EQ(r.status, 0) << r.output;
    {
        PassPhrase set(kPassPhrase);  // the file's line end is not part of it
        EXPECT_EQ(CryptDBPass::decrypt(r.output.substr(16, r.output.size() - 18)), "senha");
    }
    ::chmod(file.c_str(), 0644);
    std::string err;
    const auto open = tool("TALVOR_DBPASS_PASSPHRASE_FILE='" + file.string() + "'", "senha", &err);
    EXPECT_NE(open.status, 0);
    EXPECT_EQ(open.output, "");
    EXPECT_NE(err.find("others may read"), std::string::npos) << err;
}

TEST(CryptDBPass, WithoutThePassPhraseItSaysSoAndExits2) {
    std::string err;
    const auto r = tool("", "senha", &err);
    EXPECT_EQ(r.status, platform::EXIT_USAGE);
    EXPECT_EQ(r.output, "");
    EXPECT_NE(err.find("TALVOR_DBPASS_PASSPHRASE"), std::string::npos) << err;
}

TEST(CryptDBPass, AnyOtherArgumentCountPrintsTheUsage) {
    for (const char* args : {"", "'uma' 'duas'"}) {
        const auto r = tool("", args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.output, "\nUsage:\n    CryptDBPass <database password>\n") << args;
    }
}

// Values of the older form: Base64 of an 8-byte salt and DES-CBC under a key
// and IV from MD5 iterated 1000 times over pass phrase and salt.
TEST(CryptDBPass, LegacyValuesStillDecrypt) {
    testenv::TempDir tmp;
    const std::string script =
        "import hashlib,sys\n"
        "salt=bytes.fromhex('0102030405060708')\n"
        "d=hashlib.md5(sys.argv[1].encode()+salt).digest()\n"
        "for _ in range(999): d=hashlib.md5(d).digest()\n"
        "print(d[:8].hex(), d[8:].hex())\n";
    testenv::writeFile(tmp / "kdf.py", script);
    const auto r = testenv::run("cd '" + tmp.path().string() + "' && set -e; set -- $(python3 kdf.py '" + kPassPhrase +
                                "'); printf 'senha antiga' | openssl enc -des-cbc -provider legacy -provider default "
                                "-K $1 -iv $2 > ct; (printf '\\001\\002\\003\\004\\005\\006\\007\\010'; cat ct) | "
                                "base64 -w0");
    ASSERT_EQ(r.status, 0) << r.output;
    PassPhrase set(kPassPhrase);
    EXPECT_EQ(CryptDBPass::decrypt(r.output), "senha antiga");
    PassPhrase other("outra frase");
    EXPECT_THROW(CryptDBPass::decrypt(r.output), platform::DecryptionError);
}
