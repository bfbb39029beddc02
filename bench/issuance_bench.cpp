// Issuing an ICP-Brasil person certificate and reading a certificate file,
// each against the raw OpenSSL calls doing the same work.
#include <benchmark/benchmark.h>

#include <openssl/conf.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <sstream>

#include "RatioReporter.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/PessoaFisicaCertificateBuilderRequest.hpp"
#include "digitalsignatures/cert/impl/BouncyCastleCertificateBuilder.hpp"
#include "digitalsignatures/util/SecurityUtils.hpp"

using namespace digitalsignatures::cert;
using namespace digitalsignatures::cert::ext::icpbrasil;
namespace ossl = platform::ossl;

namespace {

// Two pairs of timings run here: a person certificate built by the library against the same fields
// set by hand in OpenSSL, and a PEM certificate read by the library against PEM_read_bio_X509. The
// four benchmarks share one Setup holding the subject keys, the CA and its PEM text, made at the
// first call of setup() and read-only afterwards. Key generation therefore stays outside the timed
// loops. After the run, main pairs the results by their reported names and prints a ratio for both
// pairs.
constexpr const char* kPersonData = "15031980123456789090001234567800000001234567SSP/SP";

// Members are initialised in declaration order, and caPem's initialiser reads ca, so ca has to
// stay above it.
struct Setup {
    // Both builds certify this one key pair. Making an RSA key per pass would swamp the signing
    // and encoding being compared.
    platform::KeyPair subjectKeys = platform::generateKeyPair(platform::KeyAlgorithm::RSA, 2048);
    PrivateKeyHolder ca = impl::BouncyCastleCertificateBuilder::getInstance().build(
        CertificateBuilderRequest("AC Bench", "AC Bench")
            .withCa(true)
            .withKeySize(2048)
            .withSignType(digitalsignatures::sign::SignatureType::SHA256_RSA));
    std::string caPem = [this] {
        ossl::BioPtr bio(BIO_new(BIO_s_mem()));
        PEM_write_bio_X509(bio.get(), ca.getChain().front()->native());
        char* data = nullptr;
        // The data pointer leads into the BIO's own buffer, which has no terminating zero. The
        // text is therefore copied by length, before bio goes out of scope and frees it.
        const long n = BIO_get_mem_data(bio.get(), &data);
        return std::string(data, static_cast<std::size_t>(n));
    }();
};

// A function-local static is built once, on the first call. The benchmarks call this ahead of
// their loops, so that cost is not timed.
const Setup& setup() {
    static const Setup s;
    return s;
}

void BM_BuildV3Person(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        // The request is filled inside the loop, so parsing the person data and setting the fields
        // count towards the library's time.
        PessoaFisicaCertificateBuilderRequest request("MARIA DA SILVA:12345678909");
        request.withDadoTitular(DadoPessoa::fromOtherNameString(kPersonData))
            .withTituloEleitor("1234567890")
            .withCei("12345")
            .withRic("123")
            .withTipoFormato(TipoFormato::A3)
            .withEmail("maria@example.com")
            .withKeyUsage(KeyUsageType::DIGITAL_SIGNATURE, KeyUsageType::NON_REPUDIATION)
            .withExtendedKeyUsage(ExtendedKeyUsageType::CLIENT_AUTH)
            .withSignType(digitalsignatures::sign::SignatureType::SHA256_RSA)
            .withKeyPair(s.subjectKeys)
            .withIssuerKeyHolder(s.ca);
        benchmark::DoNotOptimize(impl::BouncyCastleCertificateBuilder::getInstance().build(request));
    }
}
// UseRealTime appends "/real_time" to the reported name, and main has to spell the name with that
// suffix to find the result.
BENCHMARK(BM_BuildV3Person)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Turns a value in OpenSSL's configuration syntax into an extension and appends it (-1 means at
// the end). X509_add_ext stores a copy, so the local ext is still freed here.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    std::unique_ptr<CONF, void (*)(CONF*)> conf(NCONF_new(nullptr), NCONF_free);
    X509V3_CTX ctx;
    // The context tells the value parser where to look: "keyid" is taken from the issuer, "hash"
    // from the public key of cert. Swapping the two certificates would produce wrong identifiers.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509V3_set_nconf(&ctx, conf.get());
    ossl::X509ExtensionPtr ext(X509V3_EXT_nconf_nid(conf.get(), &ctx, nid, value.c_str()));
    X509_add_ext(cert, ext.get(), -1);
}

// The same certificate straight from OpenSSL: fields, extensions, sign, DER.
void BM_RawOpensslX509Build(benchmark::State& state) {
    const Setup& s = setup();
    X509* issuer = s.ca.getChain().front()->native();
    // The raw signing call needs an EVP_PKEY, which is taken from the software key class. Casting
    // to a reference throws std::bad_cast if the CA key is of another kind.
    const auto& issuerKey = dynamic_cast<const platform::SoftwarePrivateKey&>(*s.ca.getPrivateKey());
    for (auto _ : state) {
        ossl::X509Ptr cert(X509_new());
        X509_set_version(cert.get(), X509_VERSION_3);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 12345);
        // The times are offsets in seconds from now: one day back for the start, and 86400 * 365 =
        // 31,536,000 seconds ahead for the end.
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -86400);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * 365);
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>("MARIA DA SILVA:12345678909"), -1, -1, 0);
        X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));
        // The key must be in place before the subject key identifier is added below, because
        // "hash" is computed from it.
        X509_set_pubkey(cert.get(), s.subjectKeys.publicKey->native());
        addExtension(cert.get(), issuer, NID_authority_key_identifier, "keyid");
        addExtension(cert.get(), issuer, NID_subject_key_identifier, "hash");
        addExtension(cert.get(), issuer, NID_key_usage, "critical,digitalSignature,nonRepudiation");
        addExtension(cert.get(), issuer, NID_ext_key_usage, "critical,clientAuth");
        addExtension(cert.get(), issuer, NID_certificate_policies, "2.16.76.1.2.3.1");
        // Commas separate the names in this list, so no value may contain one. The numbers
        // 1234567890 and 12345 given to the library build stand here already zero-filled to twelve
        // digits.
        addExtension(cert.get(), issuer, NID_subject_alt_name,
                     std::string("email:maria@example.com,otherName:2.16.76.1.3.1;OCTETSTRING:") + kPersonData +
                         ",otherName:2.16.76.1.3.5;OCTETSTRING:001234567890"
                         ",otherName:2.16.76.1.3.6;OCTETSTRING:000000012345"
                         ",otherName:2.16.76.1.3.9;OCTETSTRING:123        ");
        // Signing comes last because the signature covers the fields and extensions set above; a
        // later change would invalidate it.
        X509_sign(cert.get(), issuerKey.native(), EVP_sha256());
        // With a null pointer, i2d_X509 allocates the output buffer itself and leaves der at its
        // start, so it is released with OPENSSL_free.
        unsigned char* der = nullptr;
        const int n = i2d_X509(cert.get(), &der);
        benchmark::DoNotOptimize(n);
        OPENSSL_free(der);
    }
}
BENCHMARK(BM_RawOpensslX509Build)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CertificateRead(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        // Reading uses up the stream, so a new one is made per pass, and its copy of the PEM text
        // is part of the measured time.
        std::istringstream in(s.caPem);
        benchmark::DoNotOptimize(digitalsignatures::util::SecurityUtils::getCertificateFromFile(in, CertificateType::X509));
    }
}
BENCHMARK(BM_CertificateRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PemReadBioX509(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        // This BIO reads straight from caPem without copying it, which works because the shared
        // Setup outlives the loop.
        ossl::BioPtr bio(BIO_new_mem_buf(s.caPem.data(), static_cast<int>(s.caPem.size())));
        ossl::X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        benchmark::DoNotOptimize(cert.get());
    }
}
BENCHMARK(BM_PemReadBioX509)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("BM_BuildV3Person/real_time", "BM_RawOpensslX509Build/real_time",
                        "ICP-Brasil person certificate, built / raw OpenSSL X509 build and sign");
    reporter.printRatio("BM_CertificateRead/real_time", "BM_PemReadBioX509/real_time",
                        "certificate read from a PEM stream / PEM_read_bio_X509");
    benchmark::Shutdown();
    return 0;
}
