/*
 * Turns the bytes of a time-stamp token into one State that copies of the token share, and checks
 * such a token against a certificate, trust anchors and data. Reading goes in two layers: the
 * project's own DER reader takes the SignedData apart, then OpenSSL parses the TSTInfo found
 * inside. Certificates and the CMS object wait for their first use behind once flags. verifyToken
 * draws on all of it: the signed attributes name the signer, the CMS object carries the signature,
 * genTime fixes the moment of validity, and the imprint is compared last.
 */
#include "platform/tsp/TimeStampToken.hpp"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <mutex>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include "platform/Der.hpp"
#include "platform/DigestAlgorithm.hpp"
#include "platform/cms/SignedData.hpp"
#include "platform/cms/SigningCertificate.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/tsp/detail/Asn1.hpp"

namespace platform::tsp {

namespace {

using Bytes = std::vector<std::uint8_t>;
using detail::oidText;
using detail::spanOf;

constexpr std::string_view kTstInfo = "1.2.840.113549.1.9.16.1.4";

Bytes digestWith(std::string_view oid, std::span<const std::uint8_t> data) {
    auto out = digestByOid(oid, data);
    if (!out) throw TspError("the hash algorithm " + std::string(oid) + " is not available");
    return std::move(*out);
}

// genTime with its fraction, which ASN1_TIME_to_tm drops.
DateValue timeOf(const ASN1_GENERALIZEDTIME* time) {
    std::tm tm{};
    if (ASN1_TIME_to_tm(time, &tm) != 1) throw TspError("the token's genTime is malformed");
    // tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 is January 2024.
    const auto day = std::chrono::sys_days(std::chrono::year(tm.tm_year + 1900) /
                                           std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)) /
                                           std::chrono::day(static_cast<unsigned>(tm.tm_mday)));
    DateValue when = day + std::chrono::hours(tm.tm_hour) + std::chrono::minutes(tm.tm_min) +
                     std::chrono::seconds(tm.tm_sec);
    const auto text = spanOf(time);
    const auto dot = std::find(text.begin(), text.end(), '.');
    if (dot != text.end()) {
        int millis = 0, scale = 100;
        // Each digit weighs a tenth of the one before: ".25" gives 2*100 + 5*10 = 250 ms. From the
        // fourth digit on scale is 0, so ".1239" is cut to 123 ms, not rounded. The loop ends at
        // the zone letter.
        for (auto it = dot + 1; it != text.end() && *it >= '0' && *it <= '9'; ++it, scale /= 10)
            millis += (*it - '0') * scale;
        when += std::chrono::milliseconds(millis);
    }
    return when;
}

// The signing-certificate attributes of the token's signer, v1 first.
std::vector<cms::SigningCertificateReference> signingCertificateReferences(const Bytes& signedAttributes) {
    // No signed attributes means no references, which callers see as a missing attribute and not
    // as an error; the DER reader is not asked to read empty input.
    if (signedAttributes.empty()) return {};
    try {
        return cms::SigningCertificateReference::read(der::readSingle(signedAttributes, der::Rules::Ber));
    } catch (const cms::CmsError& e) {
        throw TspError(std::string("the token's signed attributes: ") + e.what());
    } catch (const der::DerError& e) {
        throw TspError(std::string("the token's signed attributes are malformed: ") + e.what());
    }
}

}  // namespace

// The fields down to signedAttributes are filled by read() and stay as they are. The rest is
// filled on demand, even through const methods, and each once flag guards the fields next to it,
// so go through certificates() and cms() and not to the fields.
struct TimeStampToken::State {
    Bytes encoded;
    Bytes tstInfo;
    TstInfoPtr tst;
    MessageImprint imprint;
    DateValue genTime{};
    std::vector<Bytes> certificateDer;
    // The signer's [0] signed attributes as encoded; empty when none.
    Bytes signedAttributes;

    // A failure is stored, not thrown out of call_once: an exception leaving it would keep the
    // flag unset and the parsing would be repeated at each call.
    std::once_flag certificatesOnce;
    std::vector<X509CertificatePtr> certificates;
    std::exception_ptr certificatesFailure;
    std::once_flag cmsOnce;
    CmsPtr cms;
};

TimeStampToken TimeStampToken::read(std::span<const std::uint8_t> encoded) {
    TimeStampToken t;
    t.state_ = std::make_shared<State>();
    State& s = *t.state_;
    // The copy comes first, so everything below reads the token's own bytes and the caller's
    // buffer may go away afterwards.
    s.encoded.assign(encoded.begin(), encoded.end());
    try {
        // The structure from our own DER reader: OpenSSL's CMS parser decodes
        // every certificate, which most readers of a token never need.
        der::readSingle(s.encoded, der::Rules::Ber).validate();
        const auto view = cms::SignedDataView::read(s.encoded);
        if (view.contentType() != kTstInfo) throw TspError("a time-stamp token does not hold a TSTInfo");
        if (!view.content()) throw TspError("a time-stamp token has no TSTInfo content");
        if (view.signerInfos().size() != 1) throw TspError("a time-stamp token has exactly one signer");
        const auto signer = view.signerInfo(0);
        if (const auto& attributes = signer.signedAttributes())
            s.signedAttributes.assign(attributes->raw().begin(), attributes->raw().end());
        // The set may also hold other certificate forms, which carry a different tag; only a
        // SEQUENCE is an X.509 certificate, and the rest are passed over. The bytes are kept
        // undecoded for certificates().
        for (const auto& c : view.certificates())
            if (c.isSequence()) s.certificateDer.emplace_back(c.raw().begin(), c.raw().end());
        s.tstInfo.assign(view.content()->begin(), view.content()->end());
    } catch (const TspError&) {
        // Passed on as it is, since the handler below would otherwise put its "malformed" prefix
        // before a message that is already complete.
        throw;
    } catch (const Exception& e) {
        throw TspError(std::string("a time-stamp token is malformed: ") + e.what());
    }
    const unsigned char* q = s.tstInfo.data();
    TS_TST_INFO* tst = d2i_TS_TST_INFO(nullptr, &q, static_cast<long>(s.tstInfo.size()));
    // d2i moves q past what it has read, so q short of the end means bytes trail the TSTInfo. The
    // object may exist in that case and has to be freed here; freeing null does nothing.
    if (tst == nullptr || q != s.tstInfo.data() + s.tstInfo.size()) {
        TS_TST_INFO_free(tst);
        ERR_clear_error();
        throw TspError("a time-stamp token's TSTInfo is malformed");
    }
    // From here the state owns the object, so a later throw releases it. The raw pointer stays
    // usable for the rest of the function.
    s.tst.reset(tst);
    if (TS_TST_INFO_get_version(tst) != 1) throw TspError("a TSTInfo is not of version 1");

    const TS_MSG_IMPRINT* imprint = TS_TST_INFO_get_msg_imprint(tst);
    // The casts are there because these OpenSSL getters take non-const pointers. What they return
    // still belongs to the TSTInfo, hence the copies into imprint.
    const X509_ALGOR* algorithm = TS_MSG_IMPRINT_get_algo(const_cast<TS_MSG_IMPRINT*>(imprint));
    const ASN1_OBJECT* algorithmOid = nullptr;
    X509_ALGOR_get0(&algorithmOid, nullptr, nullptr, algorithm);
    s.imprint.algorithm = oidText(algorithmOid);
    const auto hashed = spanOf(TS_MSG_IMPRINT_get_msg(const_cast<TS_MSG_IMPRINT*>(imprint)));
    s.imprint.hashedMessage.assign(hashed.begin(), hashed.end());
    s.genTime = timeOf(TS_TST_INFO_get_time(tst));
    return t;
}

// The references returned here and below point into the shared state and last as long as one copy
// of the token does.
const std::vector<std::uint8_t>& TimeStampToken::encoded() const { return state_->encoded; }
const std::vector<std::uint8_t>& TimeStampToken::tstInfo() const { return state_->tstInfo; }
const MessageImprint& TimeStampToken::imprint() const { return state_->imprint; }
DateValue TimeStampToken::genTime() const { return state_->genTime; }
TS_TST_INFO* TimeStampToken::native() const { return state_->tst.get(); }

const std::vector<X509CertificatePtr>& TimeStampToken::certificates() const {
    State& s = *state_;
    std::call_once(s.certificatesOnce, [&s] {
        try {
            for (const auto& der : s.certificateDer) s.certificates.push_back(X509Certificate::fromDer(der));
        } catch (const Exception& e) {
            // Drops the certificates parsed before the bad one, so a partial list is never kept.
            s.certificates.clear();
            s.certificatesFailure = std::make_exception_ptr(
                TspError(std::string("a certificate in the time-stamp token is malformed: ") + e.what()));
        }
    });
    if (s.certificatesFailure) std::rethrow_exception(s.certificatesFailure);
    return s.certificates;
}

CMS_ContentInfo* TimeStampToken::cms() const {
    State& s = *state_;
    // A failed parse leaves the pointer null and is not tried again; every later call then throws
    // at the check below.
    std::call_once(s.cmsOnce, [&s] {
        const unsigned char* p = s.encoded.data();
        s.cms.reset(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(s.encoded.size())));
        ERR_clear_error();
    });
    if (!s.cms) throw TspError("a time-stamp token is not a CMS ContentInfo");
    return s.cms.get();
}

std::string TimeStampToken::policy() const { return oidText(TS_TST_INFO_get_policy_id(native())); }

BigInteger TimeStampToken::serialNumber() const { return BigInteger::fromAsn1(TS_TST_INFO_get_serial(native())); }

std::optional<BigInteger> TimeStampToken::nonce() const {
    const ASN1_INTEGER* nonce = TS_TST_INFO_get_nonce(native());
    if (nonce == nullptr) return std::nullopt;
    return BigInteger::fromAsn1(nonce);
}

// The attributes are parsed anew at each call, so malformed ones throw here instead of giving
// false.
bool TimeStampToken::hasSigningCertificateAttribute() const {
    return !signingCertificateReferences(state_->signedAttributes).empty();
}

X509CertificatePtr TimeStampToken::signerCertificate(std::span<const X509CertificatePtr> others) const {
    const auto references = signingCertificateReferences(state_->signedAttributes);
    if (references.empty()) return nullptr;
    try {
        // Only the first reference counts as the signer's; further ones are not consulted. Null
        // candidates are skipped.
        auto names = [&](const X509CertificatePtr& c) { return c && references.front().names(*c); };
        // The token's own certificates go first. One that does not parse throws here, even when
        // `others` holds the signer.
        for (const auto& c : certificates())
            if (names(c)) return c;
        for (const auto& c : others)
            if (names(c)) return c;
        return nullptr;
    } catch (const cms::CmsError& e) {
        throw TspError(std::string("the token's signing-certificate attribute: ") + e.what());
    }
}

void requireTimeStampingCertificate(const X509Certificate& certificate) {
    if (certificate.getVersion() != 3) throw TspError("a time-stamping certificate must be of version 3");
    X509* x = certificate.native();
    const int at = X509_get_ext_by_NID(x, NID_ext_key_usage, -1);
    if (at < 0) throw TspError("the time-stamping certificate has no extended key usage");
    // The critical flag is read from the raw extension, because the list of usages fetched next
    // holds only OIDs.
    if (X509_EXTENSION_get_critical(X509_get_ext(x, at)) == 0)
        throw TspError("the time-stamping certificate's extended key usage is not critical");
    const auto usages = certificate.getExtendedKeyUsage();
    if (!usages || usages->size() != 1 || usages->front() != "1.3.6.1.5.5.7.3.8")
        throw TspError("the time-stamping certificate's extended key usage is not time stamping alone");
}

X509CertificatePtr verifyToken(const TimeStampToken& token, const TokenCheck& check) {
    X509CertificatePtr signer = token.signerCertificate(check.certificates);
    // The anchors are searched only after the token and the caller's certificates gave nothing.
    if (!signer && check.trustAnchors) signer = token.signerCertificate(check.trustAnchors->certificates());
    if (!signer) {
        // A null signer has two causes, told apart here for the message.
        if (!token.hasSigningCertificateAttribute())
            throw TspError("the time-stamp token carries no signing-certificate attribute");
        throw TspError("the certificate that the time-stamp token names is not at hand");
    }
    requireTimeStampingCertificate(*signer);
    const DateValue at = token.genTime();
    // Both ends of the validity period count as valid. The time compared is the token's, not the
    // clock's, so a certificate that has expired since still passes.
    if (at < signer->getNotBefore() || at > signer->getNotAfter())
        throw TspError("the time-stamping certificate is not valid at the token's time");

    // The signature, with that certificate alone (the signer's sid must name it).
    const ossl::X509StackPtr signers(sk_X509_new_null());
    sk_X509_push(signers.get(), signer->share().release());
    // The content comes from inside the token, so no detached data is passed. CMS_NOINTERN keeps
    // OpenSSL from picking a signer among the token's certificates, CMS_BINARY leaves the content
    // bytes untranslated, and CMS_NO_SIGNER_CERT_VERIFY skips the chain, which is the next step's
    // work.
    const int verified = CMS_verify(token.cms(), signers.get(), nullptr, nullptr, nullptr,
                                    CMS_NO_SIGNER_CERT_VERIFY | CMS_NOINTERN | CMS_BINARY);
    if (verified != 1) {
        const ossl::OpenSslError cause("CMS_verify");
        throw TspError(std::string("the time-stamp token's signature does not verify: ") + cause.what());
    }

    // Without anchors no chain is checked: the signer returned then matches the signature, but
    // nothing here says who issued it.
    if (check.trustAnchors) {
        PkixParameters parameters;
        parameters.intermediates = token.certificates();
        parameters.intermediates.insert(parameters.intermediates.end(), check.certificates.begin(),
                                        check.certificates.end());
        parameters.date = at;
        try {
            validatePkix(signer, *check.trustAnchors, parameters);
        } catch (const CertPathValidatorError& e) {
            throw TspError(std::string("the time-stamping certificate's chain is not trusted: ") + e.what());
        }
    }

    // Without data the imprint is left uncompared, and the caller has to match it with what was
    // stamped.
    if (check.data) {
        const auto& imprint = token.imprint();
        const Bytes expected = digestWith(imprint.algorithm, *check.data);
        // Sizes are compared first because CRYPTO_memcmp reads the same count from both sides:
        // against a 32-byte digest, a 20-byte imprint would be read past its end.
        if (expected.size() != imprint.hashedMessage.size() ||
            CRYPTO_memcmp(expected.data(), imprint.hashedMessage.data(), expected.size()) != 0)
            throw TspError("the time-stamp token's imprint is not the digest of the data");
    }
    return signer;
}

}  // namespace platform::tsp
