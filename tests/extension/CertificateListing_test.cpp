#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "digitalsignatures/extension/CacheManager.hpp"
#include "digitalsignatures/extension/TalvorHostExtension.hpp"
#include "digitalsignatures/extension/Utils.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/codec/Base64.hpp"
#include "platform/keystore/memory/MemoryKeyStore.hpp"
#include "platform/keystore/nss/NssKeyStore.hpp"
#include "support/IcpPki.hpp"
#include "support/NssDb.hpp"
#include "support/HostLog.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::extension;
using platform::X509Certificate;
using platform::keystore::memory::MemoryKeyStore;
using json = nlohmann::ordered_json;

namespace {

platform::X509CertificatePtr fixture(const std::string& name) { return X509Certificate::fromDer(testenv::icpDer(name)); }

platform::X509CertificatePtr pemFile(const std::filesystem::path& path) {
    return X509Certificate::fromPem(testenv::readFile(path));
}

// The eleven digits after the first eight, 12345678909, are the cpf the listing is expected to
// report for a certificate built with this name.
const std::string PERSON_SAN =
    "otherName:2.16.76.1.3.1;UTF8:15031980123456789090001234567800000001234567" "8SSP/SP";

// Serial 0x1A2B (6699), valid until 2099-05-31 23:59:59 UTC: a fixed end, far
// enough that the listing keeps it.
const platform::X509CertificatePtr& serial1A2B() {
    static const auto cert = pemFile(testenv::icpRsaLeaf("serial-1a2b", "/C=BR/O=ICP-Brasil/CN=SERIAL HEX:12345678909",
                                                         PERSON_SAN, "2.16.76.1.2.1.1", "1A2B", "260101000000Z",
                                                         "20990531235959Z") /
                                     "serial-1a2b.pem");
    return cert;
}

// Serial 0x1234 (4660): written with digits only it reads as decimal.
const platform::X509CertificatePtr& serial1234() {
    // Only the serial is passed after the policy, so the validity dates are the helper's defaults.
    static const auto cert = pemFile(testenv::icpRsaLeaf("serial-1234", "/C=BR/O=ICP-Brasil/CN=SERIAL DIGITS:1",
                                                         PERSON_SAN, "2.16.76.1.2.1.1", "1234") /
                                     "serial-1234.pem");
    return cert;
}

// Self-issued, so its issuer is a name without a common name.
platform::X509CertificatePtr issuerWithoutCommonName() {
    testenv::TempDir dir;
    // The cd makes the relative names k.pem and c.pem land in the temporary folder. The literal is
    // split after \x91 because a hex escape takes in every hex digit that follows, and the a of
    // "and" would become part of it.
    auto r = testenv::run("cd " + testenv::shellQuote(dir.path().string()) +
                          " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout k.pem"
                          " -out c.pem -days 30 -utf8 -subj '/C=BR/O=Autoridade \xC3\x91" "and\xC3\xBA/OU=Ger\xC3\xAAncia'"
                          " -addext " + testenv::shellQuote("subjectAltName=" + PERSON_SAN));
    // Throwing with the command's output makes a failed openssl run show its own message instead
    // of a missing c.pem.
    if (r.status != 0) throw std::runtime_error(r.output);
    return pemFile(dir / "c.pem");
}

// Googletest builds a new fixture for each test, so entries added to store and lines captured by
// runtime do not carry over to the next one.
class Listing : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected expiry text is local time with an offset, so it depends on the process-wide
        // default zone. adoptDefault takes ownership of the zone, which is why nothing deletes it
        // here.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/Sao_Paulo"));
        store.load(nullptr);
    }
    // A filter left at nullopt is switched off; an empty string is a real filter, and the tests
    // expect it to match nothing.
    json list(const std::optional<std::string>& serial = std::nullopt,
              const std::optional<std::string>& cpf = std::nullopt) const {
        // Starting from an array matters for an empty result: a default json value is null and
        // would not equal json::array().
        json out = json::array();
        TalvorHostExtension::loadCertsFromKeystore(&store, out, serial, cpf);
        return out;
    }
    static std::vector<std::string> aliases(const json& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e["alias"]);
        return out;
    }

    testenv::HostLog runtime;
    MemoryKeyStore store;
};

}  // namespace

TEST(NormalizeSerial, HexBecomesDecimalAndDigitsStayAsWritten) {
    // Separators and blanks are dropped first; then a 0x prefix or a letter A-F makes the rest
    // hexadecimal. For 1a2b that gives 4096 + 2560 + 32 + 11 = 6699. Text of digits only is not
    // read as a number, so 012 keeps its zero.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"0:f:f", "255"},     {"0 F F", "255"}, {"0-f-f", "255"},  {"0x123", "291"}, {"0X1A2B", "6699"},
        {"0:1a:2b", "6699"},  {"1a2b", "6699"}, {"\t1a\n2b ", "6699"}, {"0x0", "0"},     {"1 2", "12"},
        {"012", "012"},       {"6699", "6699"}, {"", ""},          {"  \t ", ""},      {std::nullopt, ""},
        {"0x00ff", "255"},
        // The number reader takes one leading plus sign.
        {"+ff", "255"},       {"0x+1A2B", "6699"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TalvorHostExtension::normalizeSerial(in), out) << in.value_or("null");
}

TEST_F(Listing, AnUnreadableHexSerialIsComparedAsCleanedText) {
    // The prefix selects hex, the g makes the reading fail, and the cleaned upper-case text comes
    // back with its prefix still on, although the warning quotes only the part after it.
    EXPECT_EQ(TalvorHostExtension::normalizeSerial("0x1g"), "0X1G");
    EXPECT_TRUE(runtime.logged("Warning: Could not parse serial '0X1G', returning as is. Error: Not a hexadecimal integer: "
                       "\"1G\""));
    EXPECT_EQ(TalvorHostExtension::normalizeSerial("0x"), "0X");
    EXPECT_EQ(TalvorHostExtension::normalizeSerial("ag"), "AG");
    // One plus sign is accepted, as +ff shows, but a second one makes the number unreadable.
    EXPECT_EQ(TalvorHostExtension::normalizeSerial("++ff"), "++FF");
    EXPECT_EQ(TalvorHostExtension::normalizeSerial("0x+"), "0X+");
    // No serial has more than 20 octets: a longer number is not converted.
    const std::string max = std::string(40, 'f');
    // The limit is on the value and not on the digits written: with its two leading zeros this has
    // 42 digits, yet it fits 20 octets and converts to 2^160 - 1.
    EXPECT_EQ(TalvorHostExtension::normalizeSerial("0x00" + max), "1461501637330902918203684832716283019655932542975");
    // A leading 1 before forty f digits needs a 21st octet, so the text is returned in upper case
    // instead.
    EXPECT_EQ(TalvorHostExtension::normalizeSerial("1" + max), "1" + std::string(40, 'F'));
    EXPECT_TRUE(runtime.logged("Warning: Could not parse serial '1" + std::string(40, 'F') +
                               "', returning as is. Error: longer than 20 octets"));
    // Without A-F nothing is read as hex, so nothing is warned about.
    EXPECT_EQ(TalvorHostExtension::normalizeSerial("12g"), "12G");
    EXPECT_FALSE(runtime.logged("Warning: Could not parse serial '12G', returning as is. Error: Not a hexadecimal integer: "
                        "\"12G\""));
}

TEST_F(Listing, KeepsUnexpiredPersonAndCompanyCertificatesOnceEach) {
    store.setEntry("AC Teste", fixture("issuing"));
    store.setEntry("person", fixture("person"));
    store.setEntry("Jos\xC3\xA9 \xC3\x81vila da Concei\xC3\xA7\xC3\xA3o:12345678909", fixture("person-a1"));
    store.setEntry("person again", fixture("person"));  // the same certificate under a second alias
    store.setEntry("company", fixture("company"));
    store.setEntry("plain", fixture("plain"));
    store.setEntry("email-only", fixture("email-only"));
    store.setEntry("bad-san", fixture("bad-san"));
    store.setEntry("person-expired", fixture("person-expired"));
    store.setEntry("no certificate", nullptr);
    store.setEntry("hex", serial1A2B());

    const json entries = list();
    EXPECT_EQ(aliases(entries), (std::vector<std::string>{"PERSON", "JOSE AVILA DA CONCEICAO", "COMPANY", "HEX"}));
    // The reader's failure follows the fixed text.
    EXPECT_TRUE(runtime.loggedStart("Cert : bad-san is not ICP-Brasil or not CPF/CNPJ "));
    EXPECT_TRUE(runtime.loggedStart("Cert : no certificate is not ICP-Brasil or not CPF/CNPJ "));
    EXPECT_FALSE(runtime.loggedStart("Cert : plain"));

    const auto person = fixture("person");
    const json& first = entries[0];
    EXPECT_EQ(first["issuer"], "AC Teste");
    EXPECT_EQ(first["cpf"], testenv::kIcpPersonCpf);
    EXPECT_EQ(first["serial"], person->getSerialNumber().toDecimal());
    EXPECT_EQ(platform::base64::decode(first["certBase64"].get<std::string>()), person->getEncoded());
    EXPECT_EQ(first["certBase64"].get<std::string>().find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(entries[2]["cpf"], testenv::kIcpCompanyCpf);  // the responsible person's

    const json& hex = entries[3];
    EXPECT_EQ(hex.dump(), json({{"alias", "HEX"},
                                {"issuer", "AC Teste"},
                                {"cpf", "12345678909"},
                                {"expires", "2099-05-31T20:59:59.000-0300"},
                                {"serial", "6699"},
                                {"certBase64", platform::base64::encode(serial1A2B()->der(),
                                                                        platform::base64::Layout::Standard)}})
                              .dump());
}

TEST_F(Listing, IssuerWithoutCommonNameIsTheWholeNameWithoutAccents) {
    store.setEntry("self", issuerWithoutCommonName());
    const json entries = list();
    ASSERT_EQ(entries.size(), 1u);
    // The parts come out in reverse of the order given to openssl, C, O, OU. Accents are removed
    // but the case is kept, unlike in the alias, which is upper-cased.
    EXPECT_EQ(entries[0]["issuer"], "OU=Gerencia,O=Autoridade Nandu,C=BR");
    EXPECT_EQ(entries[0]["alias"], "SELF");
}

TEST_F(Listing, FiltersBySerialInAnyWritingOrByCpf) {
    store.setEntry("person", fixture("person-a1"));
    store.setEntry("company", fixture("company"));
    store.setEntry("hex", serial1A2B());
    store.setEntry("digits", serial1234());
    store.setEntry("expired", fixture("person-expired"));
    // The fixtures' serials are read from the certificates, so the table does not depend on how
    // they were generated.
    const std::string personSerial = fixture("person-a1")->getSerialNumber().toDecimal();
    const std::string expiredSerial = fixture("person-expired")->getSerialNumber().toDecimal();

    // The filter is normalized and then compared as text with the decimal serial, so 0:1a:2b finds
    // 6699 while 06699 does not. The expired certificate is not listed even when its own serial is
    // asked for.
    const std::pair<std::string, std::vector<std::string>> bySerial[] = {
        {"0:1a:2b", {"HEX"}},
        {"0X1A2B", {"HEX"}},
        {"1a-2b", {"HEX"}},
        {"6699", {"HEX"}},
        {"06699", {}},      // decimal with a leading zero
        {"1234", {}},       // digits only: decimal 1234, not 0x1234
        {"4660", {"DIGITS"}},
        {"0x1234", {"DIGITS"}},
        {personSerial, {"PERSON"}},
        {expiredSerial, {}},
        {"", {}},
        {"  ", {}},
    };
    for (const auto& [serial, expected] : bySerial) EXPECT_EQ(aliases(list(serial)), expected) << serial;
    EXPECT_TRUE(runtime.logged("Filtering by normalized serial: 6699 (original: 0:1a:2b)"));
    // Two blanks normalize to an empty serial, hence the two spaces after "serial:" and the blanks
    // kept in the original text.
    EXPECT_TRUE(runtime.logged("Filtering by normalized serial:  (original:   )"));

    // Unlike a serial, a cpf is compared as written: the form with dots and a hyphen matches
    // nothing.
    const std::pair<std::string, std::vector<std::string>> byCpf[] = {
        {testenv::kIcpPersonCpf, {"PERSON", "HEX", "DIGITS"}},
        {testenv::kIcpCompanyCpf, {"COMPANY"}},
        {"123.456.789-09", {}},
        {"", {}},
    };
    for (const auto& [cpf, expected] : byCpf) EXPECT_EQ(aliases(list(std::nullopt, cpf)), expected) << cpf;
}

TEST_F(Listing, AnEmptyStoreOrOneWithoutIcpCertificatesListsNothing) {
    EXPECT_EQ(list(), json::array());
    store.setEntry("plain", fixture("plain"));
    store.setEntry("root", fixture("root"));
    EXPECT_EQ(list(), json::array());
    EXPECT_TRUE(runtime.logged("Executing loadCertsFromKeystore"));
}

TEST_F(Listing, ACertificateThatCannotBeDecodedIsLoggedAndSkipped) {
    // A store holding one certificate its reader cannot decode.
    class OneBroken : public MemoryKeyStore {
    public:
        // Only the alias "broken" fails; other aliases go to the real store, so the test can see
        // whether the listing carries on.
        std::shared_ptr<const X509Certificate> getCertificate(std::string_view alias) const override {
            if (alias == "broken") throw platform::CertificateParsingError("bad issuer name");
            return MemoryKeyStore::getCertificate(alias);
        }
    } broken;
    // This store is separate from the fixture's, so SetUp has not loaded it.
    broken.load(nullptr);
    // The entry holds a certificate that would otherwise be listed, so its absence can only come
    // from the failed read.
    broken.setEntry("broken", fixture("person"));
    broken.setEntry("company", fixture("company"));
    json out = json::array();
    TalvorHostExtension::loadCertsFromKeystore(&broken, out, std::nullopt, std::nullopt);
    EXPECT_EQ(aliases(out), std::vector<std::string>{"COMPANY"});
    EXPECT_TRUE(runtime.logged("Cert : broken is not ICP-Brasil or not CPF/CNPJ bad issuer name"));
}

TEST_F(Listing, TheLinuxHostOpensThePersonalStoreAndAnswersItsFailuresAsJson) {
    // HOME without a database: an empty store.
    ::setenv("HOME", runtime.dir().c_str(), 1);
    CacheManager caches;
    TalvorHostExtension host({caches, {}});
    EXPECT_TRUE(host.isLinux);
    EXPECT_FALSE(host.isWindows || host.isMac);
    ASSERT_TRUE(host.keyStore);
    // The host reports this store type on Linux too.
    EXPECT_EQ(host.keyStore->type(), "Windows-MY");
    EXPECT_TRUE(runtime.logged("Linux keystore initialized."));
    EXPECT_TRUE(runtime.logged("Linux keystore loaded successfully. Total aliases: 0"));
    EXPECT_EQ(TalvorHostExtension::process(host, R"({"operation":"listcerts"})"), R"({"certificates":[],"success":true})");

    // Swapping in a store that was never loaded makes the same request fail, and process() must
    // turn that into a JSON answer and not let an exception out.
    host.keyStore = std::make_unique<platform::NssKeyStore>(runtime / "db");  // never loaded
    EXPECT_EQ(TalvorHostExtension::process(host, R"({"operation":"listcerts"})"),
              R"({"success":false,"message":"Error Getting Certificates : Keystore not loaded"})");
}
