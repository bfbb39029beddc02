// Reading ICP-Brasil data: the host runs the reader once per certificate of
// the store on every listing.
#include <benchmark/benchmark.h>

#include <openssl/ec.h>
#include <openssl/conf.h>
#include <openssl/x509v3.h>

#include <memory>

#include "digitalsignatures/cert/ext/icpbrasil/CertificadoICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/DadoPessoa.hpp"
#include "platform/OpenSsl.hpp"

using namespace digitalsignatures::cert::ext::icpbrasil;

namespace {

constexpr const char* kPersonData = "15031980123456789090001234567800000001234567" "8SSP/SP";

void addExtension(X509* cert, int nid, const std::string& value) {
    // An empty configuration: the extension texts name no sections.
    std::unique_ptr<CONF, void (*)(CONF*)> conf(NCONF_new(nullptr), NCONF_free);
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509V3_set_nconf(&ctx, conf.get());
    platform::ossl::X509ExtensionPtr ext(
        platform::ossl::check(X509V3_EXT_nconf_nid(conf.get(), &ctx, nid, value.c_str()), "X509V3_EXT_nconf_nid"));
    platform::ossl::check(X509_add_ext(cert, ext.get(), -1), "X509_add_ext");
}

// A self-signed person certificate with the usual ICP-Brasil otherNames.
platform::X509CertificatePtr personCertificate() {
    platform::ossl::EvpPkeyPtr key(EVP_EC_gen("P-256"));
    platform::ossl::X509Ptr cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 12345);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * 365);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("MARIA:12345678909"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    addExtension(cert.get(), NID_subject_alt_name,
                 std::string("otherName:2.16.76.1.3.1;OCTETSTRING:") + kPersonData +
                     ",otherName:2.16.76.1.3.6;OCTETSTRING:000012345678,otherName:2.16.76.1.3.5;OCTETSTRING:"
                     "0000123456789012SAO PAULO SP,email:maria@example.com");
    addExtension(cert.get(), NID_certificate_policies, "2.16.76.1.2.3.1");
    X509_sign(cert.get(), key.get(), EVP_sha256());
    return std::make_shared<const platform::X509Certificate>(std::move(cert));
}

void BM_ReadPersonCertificate(benchmark::State& state) {
    const auto cert = personCertificate();
    for (auto _ : state) benchmark::DoNotOptimize(CertificadoICPBrasil::getInstance(cert));
}
BENCHMARK(BM_ReadPersonCertificate);

void BM_ParsePersonData(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(DadoPessoa::fromOtherNameString(kPersonData));
}
BENCHMARK(BM_ParsePersonData);

}  // namespace

BENCHMARK_MAIN();
