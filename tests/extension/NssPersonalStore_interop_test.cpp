// The host on a real NSS database made with certutil / pk12util, its
// signatures checked by the openssl command line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/X509Certificate.hpp"
#include "platform/codec/Base64.hpp"
#include "support/HostProcess.hpp"
#include "support/IcpPki.hpp"
#include "support/NssDb.hpp"
#include "support/TestEnv.hpp"

using json = nlohmann::json;
using testenv::HostProcess;
using testenv::shellQuote;
namespace fs = std::filesystem;

namespace {

const std::string PERSON_SAN =
    "otherName:2.16.76.1.3.1;UTF8:15031980123456789090001234567800000001234567" "8SSP/SP";
// In the expected reply the accented i takes four bytes: its UTF-8 form C3 AD has been encoded
// once more, C3 to C3 83 and AD to C2 AD. The comparison is byte for byte, so typing the letter
// normally here would fail the test.
const std::string KEY_INACCESSIBLE = "Chave privada do certificado inacess\xC3\x83\xC2\xADvel";

std::string serialOf(const fs::path& pem) {
    return platform::X509Certificate::fromPem(testenv::readFile(pem))->getSerialNumber().toDecimal();
}

// One database for the whole suite: making it costs RSA keys and NSS imports.
class NssStore : public ::testing::Test {
protected:
    // gtest runs this once, before the first test of the suite. The tests share the database it
    // builds, so they must only read it; what a test writes goes into its own runtime folder.
    static void SetUpTestSuite() {
        home = new testenv::TempDir;
        const fs::path db = home->path() / ".pki" / "nssdb";
        testenv::nssCreate(db);
        const fs::path& set = testenv::icpPki();
        // plain and person-expired are imported so that the listing test can show that they are
        // left out.
        for (const char* name : {"person-a1", "company", "person", "plain", "person-expired"})
            testenv::nssImportP12(db, set / (std::string(name) + ".p12"));
        // Serial 1A2B has letters in it, so its hexadecimal and decimal spellings differ: 1*4096 +
        // 10*256 + 2*16 + 11 = 6699. The path kept is a stem without extension, to which .p12 is
        // added for the import.
        hexLeaf = testenv::icpRsaLeaf("serial-1a2b", "/C=BR/O=ICP-Brasil/CN=SERIAL HEX:12345678909", PERSON_SAN,
                                      "2.16.76.1.2.1.1", "1A2B") /
                  "serial-1a2b";
        testenv::nssImportP12(db, hexLeaf.string() + ".p12");
        // A certificate without its key, under a nickname with accents and a colon.
        testenv::nssImportCert(db, "Jo\xC3\xA3o A\xC3\xA7\xC3\xA3o:12345678909", set / "person-a2.pem");
    }
    static void TearDownTestSuite() {
        delete home;
        home = nullptr;
    }

    // Points the host at the shared home for its database and at this test's own folder for its
    // runtime files, where log() finds hostlog.txt. TALVOR_FORCE_PKCS11 is removed so that a value
    // set in the caller's shell cannot reach the host.
    HostProcess::Options options() const {
        HostProcess::Options o;
        o.env = {{"XDG_RUNTIME_DIR", runtime.path().string()}, {"HOME", home->path().string()}};
        o.unsetEnv = {"TALVOR_FORCE_PKCS11"};
        return o;
    }
    // Waits for the reply before returning, so a later call cannot pick up an earlier answer. The
    // function returns a value, which gtest's ASSERT macros do not allow, hence the exception when
    // no reply comes; gtest reports it as a failure of the test.
    json ask(HostProcess& host, const json& request) {
        host.send(request.dump());
        auto reply = host.receive();
        if (!reply) throw std::runtime_error("no reply to " + request.dump());
        return json::parse(*reply);
    }
    std::string log() const { return testenv::readFile(runtime / "hostlog.txt"); }

    // The signature of a reply as bytes in a file, beside the data it covers.
    fs::path signatureFile(const json& reply) {
        EXPECT_EQ(reply["success"], true) << reply.dump();
        const std::string text = reply["signedContent"];
        // Finding none of these three characters shows that the signature comes in the URL-safe
        // alphabet and without padding.
        EXPECT_EQ(text.find_first_of("+/="), std::string::npos) << text;
        const auto bytes = platform::base64::decode(text);
        const fs::path file = runtime / ("sig-" + std::to_string(++files) + ".bin");
        testenv::writeFile(file, std::string(bytes.begin(), bytes.end()));
        return file;
    }
    // openssl dgst -verify and pkeyutl -pubin take a bare public key, not a certificate, so the
    // key is extracted first.
    fs::path publicKey(const fs::path& pem) {
        const fs::path out = runtime / ("pub-" + std::to_string(++files) + ".pem");
        auto r = testenv::run("openssl x509 -in " + shellQuote(pem.string()) + " -pubkey -noout > " +
                              shellQuote(out.string()));
        EXPECT_EQ(r.status, 0) << r.output;
        return out;
    }

    // Static because gtest makes a new fixture object for each test: a plain member would mean
    // building the database again every time.
    static testenv::TempDir* home;
    static fs::path hexLeaf;
    testenv::TempDir runtime;
    int files = 0;
};

testenv::TempDir* NssStore::home = nullptr;
fs::path NssStore::hexLeaf;

}  // namespace

TEST_F(NssStore, ListsExactlyTheUnexpiredPersonAndCompanyCertificates) {
    HostProcess host(options());
    const json reply = ask(host, {{"operation", "listcerts"}});
    ASSERT_EQ(reply["success"], true) << reply.dump();
    std::set<std::string> aliases;
    for (const auto& e : reply["certificates"]) aliases.insert(e["alias"]);
    // The aliases come back in upper case, without accents and cut at the colon, which turns the
    // accented nickname given at import into JOAO ACAO. That certificate has no key in the store
    // and is listed all the same.
    EXPECT_EQ(aliases, (std::set<std::string>{"PERSON-A1", "COMPANY", "PERSON", "SERIAL-1A2B", "JOAO ACAO"}))
        << reply.dump();

    for (const auto& e : reply["certificates"]) {
        if (e["alias"] != "PERSON-A1") continue;
        const fs::path pem = testenv::icpPki() / "person-a1.pem";
        EXPECT_EQ(e["issuer"], "AC Teste");
        EXPECT_EQ(e["cpf"], testenv::kIcpPersonCpf);
        EXPECT_EQ(e["serial"], serialOf(pem));
        EXPECT_EQ(platform::base64::decode(e["certBase64"].get<std::string>()), testenv::icpDer("person-a1"));
        const std::string expires = e["expires"];
        // Ten characters of date, the T, eight of time, four of .000 and five of offset make 28.
        EXPECT_EQ(expires.size(), 28u) << expires;  // 2036-12-19T14:03:11.000-0300
        EXPECT_EQ(expires.substr(10, 1), "T");
        // Position 23 holds the sign of the offset and is copied from the value itself, so this
        // checks the .000 at 19 to 22 and accepts zones on either side of UTC.
        EXPECT_EQ(expires.substr(19, 5), ".000" + expires.substr(23, 1));
    }
    EXPECT_NE(log().find(": Linux keystore loaded successfully. Total aliases: "), std::string::npos);
}

TEST_F(NssStore, FindsCertificatesBySerialInHexOrDecimalAndByCpf) {
    HostProcess host(options());
    // Colons, an 0X prefix, blanks and letter case make no difference to a hexadecimal serial, and
    // 6699 is the same number in decimal. All four spellings must find the one leaf, whose serial
    // is reported in decimal whichever form was asked.
    for (const char* serial : {"0:1a:2b", "0X1A2B", "6699", " 1a 2b "}) {
        const json reply = ask(host, {{"operation", "getCertBySerial"}, {"serial", serial}});
        ASSERT_EQ(reply["certificates"].size(), 1u) << serial << " " << reply.dump();
        EXPECT_EQ(reply["certificates"][0]["alias"], "SERIAL-1A2B");
        EXPECT_EQ(reply["certificates"][0]["serial"], "6699");
    }
    // A leading zero is accepted in the hexadecimal 0:1a:2b but not in the decimal 06699. No match
    // is answered with an empty array, not with a missing field.
    EXPECT_EQ(ask(host, {{"operation", "getCertBySerial"}, {"serial", "06699"}})["certificates"], json::array());
    const json company = ask(host, {{"operation", "getCertByCPF"}, {"cpf", testenv::kIcpCompanyCpf}});
    ASSERT_EQ(company["certificates"].size(), 1u) << company.dump();
    EXPECT_EQ(company["certificates"][0]["alias"], "COMPANY");
    // Points and dash are not stripped from the request, so the formatted CPF matches nothing.
    EXPECT_EQ(ask(host, {{"operation", "getCertByCPF"}, {"cpf", "123.456.789-09"}})["certificates"], json::array());
}

TEST_F(NssStore, SignedContentVerifiesWithOpenssl) {
    HostProcess host(options());
    // MIME Base64 is broken into lines, and more than 3000 bytes fill many of them, so the host
    // has to decode text with line breaks in it.
    const std::string content = "Documento de teste \xC3\xA7 " + std::string(3000, 'x');
    const fs::path data = runtime / "data.bin";
    testenv::writeFile(data, content);
    const std::string contentB64 = platform::base64::encode(content, platform::base64::Layout::Mime);
    const fs::path pem = testenv::icpPki() / "person-a1.pem";
    const fs::path pub = publicKey(pem);

    for (const auto& [cryptAlg, digest] : {std::pair{"SHA256WithRSA", "-sha256"}, std::pair{"sha512withrsa", "-sha512"}}) {
        const json reply = ask(host, {{"operation", "sign"},
                                      {"serial", serialOf(pem)},
                                      {"contentBase64", contentB64},
                                      {"cryptAlg", cryptAlg},
                                      {"id_operation", "op-1"}});
        EXPECT_EQ(reply["id_operation"], "op-1");
        // openssl hashes the raw data file itself, so it accepts the signature only if the host
        // signed the decoded content, not the Base64 text it received.
        auto r = testenv::run(std::string("openssl dgst ") + digest + " -verify " + shellQuote(pub.string()) +
                              " -signature " + shellQuote(signatureFile(reply).string()) + " " +
                              shellQuote(data.string()));
        EXPECT_EQ(r.status, 0) << cryptAlg << ": " << r.output;
        EXPECT_NE(r.output.find("Verified OK"), std::string::npos) << r.output;
    }
    EXPECT_NE(log().find(": Private key obtained via CAPI (getKey) for alias: person-a1\r\n"), std::string::npos);
}

TEST_F(NssStore, ASignedHashVerifiesAsSha512DigestInfo) {
    HostProcess host(options());
    const std::string content = "conteudo";
    testenv::writeFile(runtime / "content.bin", content);
    auto digest = testenv::run("openssl dgst -sha512 -binary -out " + shellQuote((runtime / "hash.bin").string()) +
                               " " + shellQuote((runtime / "content.bin").string()));
    ASSERT_EQ(digest.status, 0) << digest.output;
    const std::string hash = testenv::readFile(runtime / "hash.bin");

    // An A3 certificate: the token way finds nothing, the store has the key.
    for (const char* name : {"person-a1", "person"}) {
        const fs::path pem = testenv::icpPki() / (std::string(name) + ".pem");
        const json reply = ask(host, {{"operation", "sign"},
                                      {"serial", serialOf(pem)},
                                      {"contentBase64", platform::base64::encode(hash, platform::base64::Layout::UrlSafe)},
                                      {"onlyEncrypt", "true"}});
        // With digest:sha512, pkeyutl takes its input as a finished hash and expects the signature
        // to hold it in a SHA-512 DigestInfo. Verification would fail if the host hashed the 64
        // bytes again or signed them without the DigestInfo.
        auto r = testenv::run("openssl pkeyutl -verify -pubin -inkey " + shellQuote(publicKey(pem).string()) +
                              " -pkeyopt digest:sha512 -in " + shellQuote((runtime / "hash.bin").string()) +
                              " -sigfile " + shellQuote(signatureFile(reply).string()));
        EXPECT_EQ(r.status, 0) << name << ": " << r.output;
        EXPECT_NE(r.output.find("Signature Verified Successfully"), std::string::npos) << r.output;
    }
    EXPECT_NE(log().find(": Failed to retrieve private key from hardware token.\r\n"), std::string::npos);

    // A SHA-256 hash is not signed as if it were SHA-512.
    const json refused = ask(host, {{"operation", "sign"},
                                    {"serial", serialOf(testenv::icpPki() / "person-a1.pem")},
                                    {"contentBase64", platform::base64::encode(std::string(32, 'h'),
                                                                               platform::base64::Layout::Standard)},
                                    {"onlyEncrypt", "true"}});
    // This refusal comes with success true and the error as the text of signedContent, so success
    // alone does not tell a caller that a signature was made.
    EXPECT_EQ(refused, json({{"success", true}, {"signedContent", "ERRO : Invalid hash length 32 for SHA-512 (64 bytes)"}}));
}

TEST_F(NssStore, UnknownSerialsAndKeylessCertificatesAnswerTheLookupsReason) {
    HostProcess host(options());
    EXPECT_EQ(ask(host, {{"operation", "sign"}, {"serial", "0:99:99"}, {"contentBase64", "QQ=="}}),
              json({{"success", false}, {"message", "Serial 0:99:99 de certificado inexistente"}}));
    const json keyless = ask(host, {{"operation", "sign"},
                                    {"serial", serialOf(testenv::icpPki() / "person-a2.pem")},
                                    {"contentBase64", "QQ=="},
                                    {"id_operation", "9"}});
    // id_operation is echoed on failure as well, and comparing the whole object shows that the
    // reply has no other fields.
    EXPECT_EQ(keyless, json({{"success", false}, {"message", KEY_INACCESSIBLE}, {"id_operation", "9"}}));
}

// The host's libcrypto is the one it started with (its own copy outside the
// sanitizer builds, else the system's library): listing and signing bring in
// no provider module, and a configuration that activates the legacy
// provider brings in no second libcrypto.
TEST_F(NssStore, AHostThatListedAndSignedHoldsOneLibcrypto) {
    testenv::writeFile(runtime / "legacy.cnf",
                       "openssl_conf = init\n[init]\nproviders = providers\n[providers]\ndefault = on\n"
                       "legacy = on\n[on]\nactivate = 1\n");
    for (const bool legacyConfig : {false, true}) {
        HostProcess::Options o = options();
        if (legacyConfig) o.env["OPENSSL_CONF"] = (runtime / "legacy.cnf").string();
        HostProcess host(o);
        // The file names of the mapped libcrypto libraries and provider modules.
        const auto mapped = [&host](bool modules) {
            // A library has a line for each of its mapped segments, so a set is used to count it
            // once.
            std::set<std::string> files;
            std::istringstream maps(testenv::readFile("/proc/" + std::to_string(host.pid()) + "/maps"));
            for (std::string line; std::getline(maps, line);) {
                const auto slash = line.find('/');
                if (slash == std::string::npos) continue;
                const fs::path file = line.substr(slash);
                if (modules ? file.parent_path().filename() == "ossl-modules"
                            : file.filename().string().starts_with("libcrypto.so"))
                    files.insert(file.filename().string());
            }
            return files;
        };
        ASSERT_EQ(ask(host, {{"operation", "version"}})["success"], true);
        const bool builtIn = mapped(false).empty();
        EXPECT_EQ(ask(host, {{"operation", "listcerts"}})["success"], true);
        const json signed_ = ask(host, {{"operation", "sign"},
                                        {"serial", serialOf(testenv::icpPki() / "person-a1.pem")},
                                        {"contentBase64", "QQ=="}});
        EXPECT_EQ(signed_["success"], true) << signed_.dump();
        // A host with libcrypto linked in maps no such file and gets 1 added: 0 + 1 = 1. One that
        // uses the system's library must show 1 + 0 = 1. A further library brings either sum to 2.
        EXPECT_EQ(mapped(false).size() + (builtIn ? 1 : 0), 1u) << "legacy configuration: " << legacyConfig;
        // The legacy configuration asks for a provider that may come as a module, so an empty
        // module list is demanded of the plain run alone.
        if (!legacyConfig) {
            EXPECT_EQ(mapped(true), std::set<std::string>{});
        }
        host.closeInput();
        EXPECT_EQ(host.wait(), 0);
    }
}
