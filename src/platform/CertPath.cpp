#include "platform/CertPath.hpp"

#include <chrono>
#include <stdexcept>
#include <string_view>

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include "platform/Ascii.hpp"
#include "platform/CommandLine.hpp"
#include "platform/IoError.hpp"
#include "platform/Resources.hpp"
#include "platform/Der.hpp"
#include "platform/Narrow.hpp"
#include "platform/codec/Base64.hpp"

namespace platform {

namespace {

bool sameName(const X509_NAME* a, const X509_NAME* b) { return X509_NAME_cmp(a, b) == 0; }
const X509_NAME* subjectOf(const X509CertificatePtr& c) { return X509_get_subject_name(c->native()); }
const X509_NAME* issuerOf(const X509CertificatePtr& c) { return X509_get_issuer_name(c->native()); }

// Runs ahead of the code that calls native() on the elements, where a null pointer would be
// dereferenced.
void requirePresent(const std::vector<X509CertificatePtr>& certificates) {
    for (const auto& c : certificates)
        if (!c) throw std::invalid_argument("not an X.509 certificate");
}

// A root anchor's own dates are not part of the path (a verify callback
// sees them at the top of the chain); a target that is its own anchor keeps
// them. An anchor that is a CA issued by another (the bundles hold the
// intermediate CAs too) keeps its dates: an expired CA vouches for nothing.
int ignoreAnchorDates(int ok, X509_STORE_CTX* ctx) {
    if (ok) return 1;
    const int error = X509_STORE_CTX_get_error(ctx);
    if (error != X509_V_ERR_CERT_HAS_EXPIRED && error != X509_V_ERR_CERT_NOT_YET_VALID) return 0;
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx);
    const int length = sk_X509_num(chain);
    if (length < 2 || X509_STORE_CTX_get_error_depth(ctx) != length - 1) return 0;
    return X509_self_signed(sk_X509_value(chain, length - 1), 0) == 1 ? 1 : 0;
}

struct StackOfRefs {
    // Holds no references of its own: the certificates outlive the stack.
    STACK_OF(X509) * stack = sk_X509_new_null();
    // sk_X509_free releases the stack alone. Freeing the elements as well would drop references
    // that the certificate objects still hold.
    ~StackOfRefs() { sk_X509_free(stack); }
};

using CmsPtr = std::unique_ptr<CMS_ContentInfo, CDeleter<CMS_ContentInfo_free>>;

// A CMS ContentInfo of type SignedData, or null.
CmsPtr signedData(std::span<const std::uint8_t> der) {
    if (der.empty()) return nullptr;
    const unsigned char* p = der.data();
    // This is a probe that may well fail, as on a plain certificate. Clearing the thread's error
    // queue before and after keeps its leftovers from being reported by a later OpenSSL call.
    ERR_clear_error();
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, narrow<long>(der.size(), "PKCS#7 DER")));
    ERR_clear_error();
    if (cms && OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) cms.reset();
    return cms;
}

std::vector<X509CertificatePtr> certificatesOf(CMS_ContentInfo* cms) {
    // get1 returns a stack with its own references, which the smart pointer releases, or null when
    // there are no certificates. The loop tests for that null and the result is then empty.
    ossl::X509StackPtr certs(CMS_get1_certs(cms));
    ERR_clear_error();
    std::vector<X509CertificatePtr> out;
    for (int i = 0; certs && i < sk_X509_num(certs.get()); ++i) out.push_back(X509Certificate::fromX509(sk_X509_value(certs.get(), i)));
    return out;
}

// The next block of a certificate stream, as the X.509 factory reads one: a
// DER element when the next byte opens a SEQUENCE, else the Base64 body of
// the next "-----BEGIN x-----" ... "-----END x-----" block, whatever comes
// before it. Absent at the end.
std::optional<std::vector<std::uint8_t>> nextBlock(std::span<const std::uint8_t> bytes, std::size_t& pos) {
    if (pos >= bytes.size()) return std::nullopt;
    if (bytes[pos] == 0x30) {
        try {
            der::Reader reader(bytes.subspan(pos), der::Rules::Ber);
            const auto element = reader.next();
            // Moves past the whole element, so the next call starts at the byte after it and
            // certificates may follow one another without separators.
            pos += element.raw().size();
            return std::vector<std::uint8_t>(element.raw().begin(), element.raw().end());
        } catch (const der::DerError& e) {
            throw CertificateParsingError(std::string("could not parse certificate: ") + e.what());
        }
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    static constexpr std::string_view kBegin = "-----BEGIN", kEnd = "-----END", kDashes = "-----";
    const auto begin = text.find(kBegin, pos);
    if (begin == std::string_view::npos) {
        // With no further BEGIN marker the remaining text is skipped, and the position is left at
        // the end so that another call also finds nothing.
        pos = bytes.size();
        return std::nullopt;
    }
    const auto headerEnd = text.find(kDashes, begin + kBegin.size());
    // A marker that is not found passes npos down through the later searches, so the single test
    // of footerEnd covers a block broken off at any point.
    const auto end = headerEnd == std::string_view::npos ? headerEnd : text.find(kEnd, headerEnd + kDashes.size());
    const auto footerEnd = end == std::string_view::npos ? end : text.find(kDashes, end + kEnd.size());
    if (footerEnd == std::string_view::npos) throw CertificateParsingError("could not parse certificate: incomplete PEM block");
    // The text between the marker words and the closing dashes: "-----BEGIN CERTIFICATE-----"
    // gives "CERTIFICATE". Any label will do here as long as the footer repeats it; the content
    // decides later what the block is.
    const auto label = ascii::trim(text.substr(begin + kBegin.size(), headerEnd - begin - kBegin.size()));
    const auto footer = ascii::trim(text.substr(end + kEnd.size(), footerEnd - end - kEnd.size()));
    if (label != footer) throw CertificateParsingError("could not parse certificate: header and footer do not match");
    pos = footerEnd + kDashes.size();
    return base64::decode(text.substr(headerEnd + kDashes.size(), end - headerEnd - kDashes.size()));
}

}  // namespace

std::vector<X509CertificatePtr> signedDataCertificates(std::span<const std::uint8_t> der) {
    CmsPtr cms = signedData(der);
    if (!cms) throw CertificateParsingError("not a PKCS#7 SignedData structure");
    return certificatesOf(cms.get());
}

std::vector<X509CertificatePtr> generateCertificates(std::span<const std::uint8_t> bytes) {
    std::size_t pos = 0;
    auto block = nextBlock(bytes, pos);
    if (!block) return {};
    // Only the first block is tried as PKCS#7. When it is one, its certificates are the whole
    // result and later blocks are not read.
    if (CmsPtr cms = signedData(*block)) return certificatesOf(cms.get());
    std::vector<X509CertificatePtr> out;
    for (; block; block = nextBlock(bytes, pos)) out.push_back(X509Certificate::fromDer(*block));
    return out;
}

std::vector<X509CertificatePtr> orderCertPath(std::vector<X509CertificatePtr> certificates) {
    requirePresent(certificates);
    if (certificates.size() < 2) return certificates;
    bool chained = true;
    for (std::size_t i = 0; chained && i + 1 < certificates.size(); ++i)
        chained = sameName(issuerOf(certificates[i]), subjectOf(certificates[i + 1]));
    if (chained) return certificates;

    std::vector<X509CertificatePtr> ordered;
    std::vector<X509CertificatePtr> rest;
    for (const auto& candidate : certificates) {
        bool issuesOne = false;
        for (const auto& other : certificates)
            if (sameName(issuerOf(other), subjectOf(candidate))) {
                issuesOne = true;
                break;
            }
        (issuesOne ? rest : ordered).push_back(candidate);
    }
    if (ordered.size() != 1) return certificates;
    // A self-issued certificate ends the path.
    for (std::size_t i = 0; i < ordered.size() && !sameName(issuerOf(ordered[i]), subjectOf(ordered[i])); ++i) {
        for (auto it = rest.begin(); it != rest.end(); ++it)
            if (sameName(issuerOf(ordered[i]), subjectOf(*it))) {
                ordered.push_back(*it);
                rest.erase(it);
                break;
            }
    }
    // A leftover, such as a duplicate or an unrelated certificate, means there is no single path,
    // so the input order is returned.
    return rest.empty() ? ordered : certificates;
}

TrustAnchors::TrustAnchors(std::vector<X509CertificatePtr> certificates)
    : certificates_(std::move(certificates)),
      ownSignature_(std::make_unique<std::atomic<signed char>[]>(certificates_.size())) {
    requirePresent(certificates_);
    store_.reset(ossl::check(X509_STORE_new(), "X509_STORE_new"));
    for (const auto& c : certificates_) ossl::check(X509_STORE_add_cert(store_.get(), c->native()), "X509_STORE_add_cert");
}

bool TrustAnchors::ownSignatureHolds(X509* top) const {
    const auto check = [top] {
        const int selfSigned = X509_self_signed(top, 0);
        const bool holds = selfSigned == 0 || (selfSigned == 1 && X509_check_issued(top, top) == X509_V_OK &&
                                               X509_verify(top, X509_get0_pubkey(top)) == 1);
        ERR_clear_error();
        return holds;
    };
    for (std::size_t i = 0; i < certificates_.size(); ++i) {
        if (certificates_[i]->native() != top) continue;
        // Threads that ask at once each compute the same answer.
        signed char known = ownSignature_[i].load(std::memory_order_relaxed);
        if (known == 0) {
            known = check() ? 1 : -1;
            ownSignature_[i].store(known, std::memory_order_relaxed);
        }
        return known == 1;
    }
    return check();
}

const TrustAnchors& TrustAnchors::embedded(bool withTestHierarchy) {
    static const auto load = [](std::string_view name) {
        const auto bytes = Resources::find(name);
        if (!bytes) throw IoError("missing resource " + std::string(name));
        return TrustAnchors(generateCertificates(*bytes));
    };
    if (withTestHierarchy) {
        static const TrustAnchors withTest = load("digitalsignatures/cas/keystore/AllCAs-WITHQA.pem");
        return withTest;
    }
    static const TrustAnchors plain = load("digitalsignatures/cas/keystore/AllCAs.pem");
    return plain;
}

TrustAnchors TrustAnchors::fromFile(const std::string& path) {
    auto certificates = generateCertificates(readFileBytes(path));
    if (certificates.empty()) throw CertificateError("no trust anchors in " + path);
    return TrustAnchors(std::move(certificates));
}

std::shared_ptr<const TrustAnchors> TrustAnchors::fromSetting(const std::optional<std::string>& path) {
    if (path) return std::make_shared<const TrustAnchors>(fromFile(*path));
    // The bundle lives as long as the process: share it without owning it.
    return std::shared_ptr<const TrustAnchors>(std::shared_ptr<void>(), &embedded());
}

std::string PkixResult::toString() const {
    std::string key = "null";
    if (subjectPublicKey) {
        // The type name can be null, and building a std::string from a null pointer is undefined,
        // hence the fallback.
        const char* type = EVP_PKEY_get0_type_name(subjectPublicKey.get());
        key = std::string(type != nullptr ? type : "unknown") + " public key, " +
              std::to_string(EVP_PKEY_get_bits(subjectPublicKey.get())) + " bits";
    }
    return "PKIXCertPathValidatorResult: [Trust Anchor: [" + (trustAnchor ? trustAnchor->getSubjectDN() : "null") +
           "]; Policy Tree: null; Subject Public Key: " + key + "]";
}

namespace {

// OpenSSL's verifier over the path; with `checkTopSignature` it also
// verifies the own signature of a self-signed certificate at the top.
ossl::X509StoreCtxPtr runVerifier(X509* target, const TrustAnchors& anchors, STACK_OF(X509) * untrusted,
                                  const PkixParameters& parameters, bool checkTopSignature, int& verified) {
    ossl::X509StoreCtxPtr ctx(ossl::check(X509_STORE_CTX_new(), "X509_STORE_CTX_new"));
    ERR_clear_error();
    ossl::check(X509_STORE_CTX_init(ctx.get(), anchors.store(), target, untrusted), "X509_STORE_CTX_init");
    // Any anchor ends the path, as a trust anchor does in PKIX.
    X509_STORE_CTX_set_flags(ctx.get(),
                             X509_V_FLAG_PARTIAL_CHAIN | (checkTopSignature ? X509_V_FLAG_CHECK_SS_SIGNATURE : 0));
    X509_VERIFY_PARAM_set_depth(X509_STORE_CTX_get0_param(ctx.get()), parameters.maxPathLength);
    if (parameters.date) {
        const auto seconds = std::chrono::floor<std::chrono::seconds>(*parameters.date).time_since_epoch().count();
        X509_STORE_CTX_set_time(ctx.get(), 0, static_cast<time_t>(seconds));
    }
    X509_STORE_CTX_set_verify_cb(ctx.get(), ignoreAnchorDates);
    verified = X509_verify_cert(ctx.get());
    return ctx;
}

}  // namespace

PkixResult validatePkix(const X509CertificatePtr& target, const TrustAnchors& anchors,
                        const PkixParameters& parameters) {
    if (!target) throw std::invalid_argument("no target certificate");
    requirePresent(parameters.intermediates);
    StackOfRefs untrusted;
    ossl::check(untrusted.stack, "sk_X509_new_null");
    for (const auto& c : parameters.intermediates) ossl::check(sk_X509_push(untrusted.stack, c->native()), "sk_X509_push");

    // A self-signed anchor's own signature (PKIX checks it) belongs to the
    // anchor, not to the path: it is checked once per anchor, and the path
    // checked again with OpenSSL's own check of it only when it fails, so
    // that the answer is always OpenSSL's.
    int verified = 0;
    auto ctx = runVerifier(target->native(), anchors, untrusted.stack, parameters, false, verified);
    if (verified >= 0) {
        STACK_OF(X509)* built = X509_STORE_CTX_get0_chain(ctx.get());
        const int n = sk_X509_num(built);
        if (n > 0 && !anchors.ownSignatureHolds(sk_X509_value(built, n - 1)))
            ctx = runVerifier(target->native(), anchors, untrusted.stack, parameters, true, verified);
    }
    if (verified < 0) throw ossl::OpenSslError("X509_verify_cert");
    ERR_clear_error();
    if (verified == 0) {
        const int error = X509_STORE_CTX_get_error(ctx.get());
        throw CertPathValidatorError(X509_verify_cert_error_string(error), error,
                                     X509_STORE_CTX_get_error_depth(ctx.get()));
    }
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx.get());
    const int length = sk_X509_num(chain);
    if (length < 1) throw CertPathValidatorError("no path built", X509_V_ERR_UNSPECIFIED, 0);
    X509* anchor = sk_X509_value(chain, length - 1);
    // OpenSSL takes a target found among the anchors as trusted; PKIX needs
    // an anchor that issued it.
    if (length == 1 && X509_self_signed(anchor, 0) != 1)
        throw CertPathValidatorError("unable to get local issuer certificate",
                                     X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, 0);
    // The path in the caller's own objects: OpenSSL's chain holds the very
    // X509 handles it was given.
    const auto own = [&](X509* x509) {
        for (const auto* list : {&parameters.intermediates, &anchors.certificates()})
            for (const auto& c : *list)
                if (c->native() == x509) return c;
        return X509Certificate::fromX509(x509);
    };
    PkixResult result{own(anchor), target->getPublicKey(), {}};
    result.path.reserve(static_cast<std::size_t>(length));
    result.path.push_back(target);
    for (int i = 1; i < length; ++i) result.path.push_back(own(sk_X509_value(chain, i)));
    return result;
}

}  // namespace platform
