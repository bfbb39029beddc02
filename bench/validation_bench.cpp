// Validation of packages of 1, 10 and 100 signers (each with its own
// ICP-Brasil-like certificate under the fixture PKI, CAdES attributes and
// the AD-RB policy) over 1 KiB and 64 MiB of content: validateP7S against
// what `openssl cms -verify -noverify -binary` does (d2i_CMS_ContentInfo
// and CMS_verify without the certificate check), and against CMS_verify
// with the path to the same root (the work validateP7S does besides the
// report fields). Prints the ratios, and how the cost of one more signer
// changes from 1-10 to 10-100 signers (linear growth: about 1).
#include <benchmark/benchmark.h>

#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <map>

#include "RatioReporter.hpp"
#include "digitalsignatures/sign/SignaturePolicyIdentifierAttribute.hpp"
#include "digitalsignatures/sign/SigningCertificateAttribute.hpp"
#include "digitalsignatures/util/P7SValidatorUtil.hpp"
#include "platform/CertPath.hpp"
#include "platform/Log.hpp"
#include "platform/cms/SignedData.hpp"
#include "platform/keys/SoftwarePrivateKey.hpp"
#include "support/IcpPki.hpp"
#include "support/TestEnv.hpp"

using Bytes = std::vector<std::uint8_t>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, platform::CDeleter<CMS_ContentInfo_free>>;
namespace cms = platform::cms;
namespace ossl = platform::ossl;

namespace {

constexpr std::int64_t kSmall = 1024;
constexpr std::int64_t kLarge = std::int64_t{64} << 20;

ossl::EvpPkeyPtr pkiKey(const std::string& name) {
    const std::string pem = testenv::readFile(testenv::icpPki() / (name + ".key"));
    ossl::BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return ossl::EvpPkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

platform::X509CertificatePtr pkiCert(const std::string& name) {
    return platform::X509Certificate::fromDer(testenv::icpDer(name));
}

// The person's certificate issued again with another serial number and
// name: a signer of its own with the same ICP-Brasil data.
platform::X509CertificatePtr signerCertificate(int serial, EVP_PKEY* issuerKey) {
    ossl::X509Ptr x(X509_dup(pkiCert("person")->native()));
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), serial);
    X509_NAME* name = X509_get_subject_name(x.get());
    X509_NAME_ENTRY_free(X509_NAME_delete_entry(name, X509_NAME_get_index_by_NID(name, NID_commonName, -1)));
    const std::string cn = "SIGNATARIO " + std::to_string(serial) + ":12345678909";
    X509_NAME_add_entry_by_NID(name, NID_commonName, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()),
                               -1, -1, 0);
    X509_sign(x.get(), issuerKey, EVP_sha256());
    return platform::X509Certificate::fromX509(x.get());
}

struct Setup {
    platform::TrustAnchors anchors{{pkiCert("root")}};
    ossl::X509StorePtr store{X509_STORE_new()};
    std::vector<platform::X509CertificatePtr> signers;
    platform::SoftwarePrivateKey key{pkiKey("person")};

    Setup() {
        platform::log::setSink([](std::string_view) {});
        X509_STORE_add_cert(store.get(), anchors.certificates().front()->native());
        const auto issuerKey = pkiKey("issuing");
        for (int i = 1; i <= 100; ++i) signers.push_back(signerCertificate(1000 + i, issuerKey.get()));
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

const Bytes& contentOf(std::int64_t size) {
    static std::map<std::int64_t, Bytes> contents;
    auto& content = contents[size];
    if (content.empty()) {
        content.resize(static_cast<std::size_t>(size));
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
    }
    return content;
}

// `count` signers over the content, the issuing CA's certificate beside
// theirs; made once per shape.
const Bytes& packageOf(std::int64_t count, std::int64_t size) {
    static std::map<std::pair<std::int64_t, std::int64_t>, Bytes> packages;
    auto& package = packages[{count, size}];
    if (!package.empty()) return package;
    auto& s = setup();
    const Bytes& content = contentOf(size);
    // The content digested once for every signer.
    const auto digest = cms::messageDigestAttribute(platform::digest(platform::DigestAlgorithm::SHA256, content));
    cms::SignedDataBuilder builder;
    builder.setContent(content);
    builder.addCertificate(*pkiCert("issuing"));
    for (std::int64_t i = 0; i < count; ++i) {
        const auto& certificate = s.signers[static_cast<std::size_t>(i)];
        cms::SignerSetup signer;
        signer.certificate = certificate;
        // Within the fixture certificates' validity, whenever they were made.
        signer.signingTime = std::chrono::floor<std::chrono::seconds>(certificate->getNotBefore()) + std::chrono::hours(1);
        signer.signedAttributes = {
            digest, digitalsignatures::sign::SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV21RB(),
            digitalsignatures::sign::SigningCertificateAttribute::getSigningCertificateV24CADESAttribute(*certificate)};
        builder.addSigner(signer, s.key);
        builder.addCertificate(*certificate);
    }
    package = builder.encode();
    return package;
}

void shapes(benchmark::internal::Benchmark* b) {
    for (const std::int64_t count : {1, 10, 100}) b->Args({count, kSmall});
    for (const std::int64_t count : {1, 100}) b->Args({count, kLarge});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_ValidateP7S(benchmark::State& state) {
    const Bytes& package = packageOf(state.range(0), state.range(1));
    const auto& anchors = setup().anchors;
    for (auto _ : state) {
        const auto result = digitalsignatures::util::P7SValidatorUtil::validateP7S(package, std::nullopt, nullptr, anchors);
        if (result.getSignatures().size() != static_cast<std::size_t>(state.range(0)) ||
            !result.getSignatures().back().isSignatureValid())
            state.SkipWithError("the package does not validate");
    }
}
BENCHMARK(BM_ValidateP7S)->Apply(shapes);

// openssl cms -verify [-noverify] -binary -out /dev/null, in process.
void cmsVerify(benchmark::State& state, X509_STORE* store, unsigned flags) {
    const Bytes& package = packageOf(state.range(0), state.range(1));
    for (auto _ : state) {
        const unsigned char* p = package.data();
        CmsPtr parsed(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(package.size())));
        ossl::BioPtr out(BIO_new(BIO_s_null()));
        if (CMS_verify(parsed.get(), nullptr, store, nullptr, out.get(), CMS_BINARY | flags) != 1)
            state.SkipWithError("CMS_verify refuses the package");
    }
}

void BM_CmsVerifyNoVerify(benchmark::State& state) { cmsVerify(state, nullptr, CMS_NO_SIGNER_CERT_VERIFY); }
BENCHMARK(BM_CmsVerifyNoVerify)->Apply(shapes);

void BM_CmsVerifyChain(benchmark::State& state) { cmsVerify(state, setup().store.get(), 0); }
BENCHMARK(BM_CmsVerifyChain)->Apply(shapes);

std::string name(const std::string& benchmark, std::int64_t count, std::int64_t size) {
    return benchmark + "/" + std::to_string(count) + "/" + std::to_string(size) + "/real_time";
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [count, size] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {1, kSmall}, {10, kSmall}, {100, kSmall}, {1, kLarge}, {100, kLarge}}) {
        const std::string shape =
            std::to_string(count) + " signers, " + (size == kSmall ? std::string("1 KiB") : std::string("64 MiB"));
        reporter.printRatio(name("BM_ValidateP7S", count, size), name("BM_CmsVerifyNoVerify", count, size),
                            "validateP7S / CMS_verify -noverify, " + shape);
        reporter.printRatio(name("BM_ValidateP7S", count, size), name("BM_CmsVerifyChain", count, size),
                            "validateP7S / CMS_verify with the path, " + shape);
    }
    // The cost of one more signer, from 10 to 100 signers against from 1 to 10.
    const auto& t = reporter.seconds;
    for (const std::string benchmark : {"BM_ValidateP7S", "BM_CmsVerifyNoVerify"}) {
        const auto one = t.find(name(benchmark, 1, kSmall)), ten = t.find(name(benchmark, 10, kSmall)),
                   hundred = t.find(name(benchmark, 100, kSmall));
        if (one != t.end() && ten != t.end() && hundred != t.end() && ten->second > one->second)
            std::cout << benchmark << " per added signer, 10-100 / 1-10, 1 KiB: "
                      << ((hundred->second - ten->second) / 90) / ((ten->second - one->second) / 9) << "\n";
    }
    benchmark::Shutdown();
    return 0;
}
