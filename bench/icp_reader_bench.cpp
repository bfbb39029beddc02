// Reading ICP-Brasil data: the host runs the reader once per certificate of
// the store on every listing. Against the floor of OpenSSL's own decoders
// walking the same extensions, and of slicing the person-data text with one
// prepared date reader. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <openssl/ec.h>
#include <openssl/conf.h>
#include <openssl/x509v3.h>
#include <unicode/smpdtfmt.h>

#include <map>
#include <memory>
#include <string>

#include "digitalsignatures/cert/ext/icpbrasil/CertificadoICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/DadoPessoa.hpp"
#include "RatioReporter.hpp"
#include "platform/OpenSsl.hpp"

using namespace digitalsignatures::cert::ext::icpbrasil;

namespace {

// The literals join into one text of fixed positions: 15031980, 12345678909, 00012345678,
// 000000012345678, then SSP/SP. The third number's successor ends with the 8 that opens the second
// literal.
constexpr const char* kPersonData = "15031980123456789090001234567800000001234567" "8SSP/SP";

// Parses value in OpenSSL's extension syntax and appends the result to cert. It must run before
// the certificate is signed, since the signature covers the extensions.
void addExtension(X509* cert, int nid, const std::string& value) {
    // An empty configuration: the extension texts name no sections.
    std::unique_ptr<CONF, void (*)(CONF*)> conf(NCONF_new(nullptr), NCONF_free);
    X509V3_CTX ctx;
    // The certificate is passed as both issuer and subject because it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509V3_set_nconf(&ctx, conf.get());
    platform::ossl::X509ExtensionPtr ext(
        platform::ossl::check(X509V3_EXT_nconf_nid(conf.get(), &ctx, nid, value.c_str()), "X509V3_EXT_nconf_nid"));
    // X509_add_ext stores a copy, so ext still owns its object and frees it on return. The -1
    // appends at the end.
    platform::ossl::check(X509_add_ext(cert, ext.get(), -1), "X509_add_ext");
}

// A self-signed person certificate with the usual ICP-Brasil otherNames.
platform::X509CertificatePtr personCertificate() {
    platform::ossl::EvpPkeyPtr key(EVP_EC_gen("P-256"));
    platform::ossl::X509Ptr cert(X509_new());
    // The field counts from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 12345);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    // Validity runs from now for 86400 * 365 = 31536000 seconds, one year.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * 365);
    // This pointer belongs to the certificate, so adding the entry changes the subject in place.
    // Copying the finished name to the issuer afterwards makes the two equal.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("MARIA:12345678909"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    // Commas separate the names in this syntax, so none of the values may contain one. Each
    // otherName is an OCTET STRING, the type BM_RawOpensslFields looks for.
    addExtension(cert.get(), NID_subject_alt_name,
                 std::string("otherName:2.16.76.1.3.1;OCTETSTRING:") + kPersonData +
                     ",otherName:2.16.76.1.3.6;OCTETSTRING:000012345678,otherName:2.16.76.1.3.5;OCTETSTRING:"
                     "0000123456789012SAO PAULO SP,email:maria@example.com");
    addExtension(cert.get(), NID_certificate_policies, "2.16.76.1.2.3.1");
    // Signing comes last, as any later change to the certificate would not be covered by the
    // signature.
    X509_sign(cert.get(), key.get(), EVP_sha256());
    return std::make_shared<const platform::X509Certificate>(std::move(cert));
}

void BM_ReadPersonCertificate(benchmark::State& state) {
    // Key generation and signing stay outside the loop, so only the reading is timed.
    const auto cert = personCertificate();
    for (auto _ : state) benchmark::DoNotOptimize(CertificadoICPBrasil::getInstance(cert));
}
BENCHMARK(BM_ReadPersonCertificate);

// The ICP-Brasil otherName values by OID, the e-mail and the first policy
// identifier, read with OpenSSL's decoders: what the reader gathers before it
// interprets the texts.
void BM_RawOpensslFields(benchmark::State& state) {
    const auto cert = personCertificate();
    // A borrowed pointer: cert has to stay alive for the whole loop.
    X509* x = cert->native();
    for (auto _ : state) {
        std::map<std::string, std::string> otherNames;
        std::string email, policy;
        // Each call decodes a new structure that the caller owns, so the decoding is part of every
        // round. A missing extension gives null, for which the count below is -1 and the loop does
        // not run.
        std::unique_ptr<GENERAL_NAMES, void (*)(GENERAL_NAMES*)> names(
            static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x, NID_subject_alt_name, nullptr, nullptr)),
            GENERAL_NAMES_free);
        for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
            const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), i);
            if (name->type == GEN_EMAIL) {
                // The length is passed explicitly because ASN.1 string data may hold NUL bytes and
                // need not end with one.
                email.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(name->d.rfc822Name)),
                             static_cast<std::size_t>(ASN1_STRING_length(name->d.rfc822Name)));
            } else if (name->type == GEN_OTHERNAME && name->d.otherName->value->type == V_ASN1_OCTET_STRING) {
                char oid[64];
                // The final 1 asks for dotted numbers instead of a name, giving keys such as
                // 2.16.76.1.3.1.
                OBJ_obj2txt(oid, sizeof oid, name->d.otherName->type_id, 1);
                const ASN1_OCTET_STRING* value = name->d.otherName->value->value.octet_string;
                // A repeated OID overwrites the earlier value, so the last one stays in the map.
                otherNames[oid].assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                                       static_cast<std::size_t>(ASN1_STRING_length(value)));
            }
        }
        std::unique_ptr<CERTIFICATEPOLICIES, void (*)(CERTIFICATEPOLICIES*)> policies(
            static_cast<CERTIFICATEPOLICIES*>(X509_get_ext_d2i(x, NID_certificate_policies, nullptr, nullptr)),
            CERTIFICATEPOLICIES_free);
        // The comparison covers both a missing extension, where the count is -1, and an empty
        // list. Only the first policy is read.
        if (sk_POLICYINFO_num(policies.get()) > 0) {
            char oid[64];
            OBJ_obj2txt(oid, sizeof oid, sk_POLICYINFO_value(policies.get(), 0)->policyid, 1);
            policy = oid;
        }
        benchmark::DoNotOptimize(otherNames);
        benchmark::DoNotOptimize(email);
        benchmark::DoNotOptimize(policy);
    }
}
BENCHMARK(BM_RawOpensslFields);

void BM_ParsePersonData(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(DadoPessoa::fromOtherNameString(kPersonData));
}
BENCHMARK(BM_ParsePersonData);

// The five fixed-position fields cut out, the birth date read by a date
// reader made once.
void BM_SlicePersonData(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat dates(icu::UnicodeString::fromUTF8("ddMMyyyy"), status);
    // Lenient parsing rolls impossible dates over instead of rejecting them: 30021980 reads as 1
    // March 1980.
    dates.setLenient(true);
    const std::string text = kPersonData;
    for (auto _ : state) {
        // The offsets add up from the 8 date characters: 8 + 11 = 19, 19 + 11 = 30, 30 + 15 = 45,
        // and the rest is the issuer, here SSP/SP.
        std::string cpf = text.substr(8, 11), pis = text.substr(19, 11), rg = text.substr(30, 15),
                    issuer = text.substr(45);
        // ICU calls return at once when handed a failed status, so one failure would turn all
        // later rounds into empty work without this reset.
        status = U_ZERO_ERROR;
        const UDate born = dates.parse(icu::UnicodeString::fromUTF8(text.substr(0, 8)), status);
        benchmark::DoNotOptimize(cpf);
        benchmark::DoNotOptimize(pis);
        benchmark::DoNotOptimize(rg);
        benchmark::DoNotOptimize(issuer);
        benchmark::DoNotOptimize(born);
    }
}
BENCHMARK(BM_SlicePersonData);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These benchmarks take no arguments and do not use UseRealTime, so their names are the bare
    // function names.
    reporter.printRatio("BM_ReadPersonCertificate", "BM_RawOpensslFields",
                        "ICP-Brasil reading of a person certificate / its otherNames, e-mail and policy by OpenSSL");
    reporter.printRatio("BM_ParsePersonData", "BM_SlicePersonData",
                        "person-data text read / its fields sliced and the date read by one ICU reader");
    benchmark::Shutdown();
    return 0;
}
