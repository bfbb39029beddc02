/*
 * Reads a CMS package through two decoders, the library's own view and OpenSSL, and then judges
 * one signer at a time. CheckedPackage::read indexes the certificates under byte-string keys and
 * pulls the content through OpenSSL's digest chain once; checkSigner reuses both for whichever
 * signer it is asked about. The signature, the signing-certificate attribute, the time stamps and
 * the path get separate verdicts, so one failing does not stop the others unless the signer cannot
 * be parsed at all. Stamps come before the path, because a verified stamp can supply the date at
 * which the path is validated.
 */
#include "platform/cms/SignerCheck.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "platform/OpenSsl.hpp"
#include "platform/cms/Attribute.hpp"
#include "platform/cms/SigningCertificate.hpp"

namespace platform::cms {

namespace {

using CmsPtr = std::unique_ptr<CMS_ContentInfo, CDeleter<CMS_ContentInfo_free>>;

// OpenSSL's reason for the last failure, after `what`; clears the queue.
std::string withReason(const std::string& what) {
    const unsigned long code = ERR_peek_last_error();
    std::string reason = what;
    if (code != 0) {
        std::array<char, 256> text{};
        // ERR_error_string_n cuts long text to the buffer and ends it with a null, so the array
        // can be appended as a C string.
        ERR_error_string_n(code, text.data(), text.size());
        reason += ": ";
        reason += text.data();
    }
    // The queue belongs to the thread and outlives this call; an entry left here could be quoted
    // as the reason of a later, unrelated failure.
    ERR_clear_error();
    return reason;
}

// OpenSSL's answer on the signature value: 1 verifies, 0 does not, below
// it could not be checked.
void signatureAnswer(int r, SignerVerdict& out) {
    if (r == 1) {
        ERR_clear_error();
        out.signature = Verdict::valid();
        return;
    }
    // Only 0 sets the flag. A negative answer also becomes not valid, but leaves the flag false,
    // because the value was never compared.
    out.signatureValueFailed = r == 0;
    out.signature = Verdict::notValid(withReason("the signature does not verify"));
}

// RFC 5652 5.6 with the certificate set on the signer; the signature value
// is checked last, so that its failure alone means a wrong signature.
void checkSignature(const SignerInfoView& view, CMS_SignerInfo* signer, BIO* digested, const std::string& contentType,
                    const X509Certificate& certificate, SignerVerdict& out) {
    // Stores the certificate and its public key in the package's shared CMS structure, replacing
    // those of an earlier check. The verify calls below take their key from there, so this must
    // come first.
    CMS_SignerInfo_set1_signer_cert(signer, certificate.native());
    const auto& attributes = view.signedAttributes();
    if (!attributes) {
        // No signed attributes: the signature is over the content itself.
        signatureAnswer(CMS_SignerInfo_verify_content(signer, digested), out);
        return;
    }
    // The attributes are read here before their signature is verified. That decides nothing in the
    // signer's favour: a valid verdict comes only from the last step, which covers these same
    // attributes. A signer without a signing time skips this test.
    if (const auto when = findAttributeValue(*attributes, oid::SigningTime)) {
        try {
            certificate.checkValidity(when->time());
        } catch (const Exception& e) {
            out.signature = Verdict::notValid(std::string("the certificate is not valid at the signing time: ") + e.what());
            return;
        }
    }
    const auto type = findAttributeValue(*attributes, oid::ContentType);
    if (!type) {
        out.signature = Verdict::notValid("the content-type attribute is missing");
        return;
    }
    if (type->oid() != contentType) {
        out.signature = Verdict::notValid("content-type attribute value does not match eContentType");
        return;
    }
    // With signed attributes present this compares the content's digest with the message-digest
    // attribute and does not look at the signature value. OpenSSL works on a copy of the digest
    // state, so the same chain serves the next signer too.
    if (CMS_SignerInfo_verify_content(signer, digested) != 1) {
        out.signature = Verdict::notValid(withReason("message-digest attribute value does not match calculated value"));
        return;
    }
    signatureAnswer(CMS_SignerInfo_verify(signer), out);
}

// Every reference has to name the certificate, not just one. If a v1 reference matches and a v2
// reference names another certificate, the result is not valid and the reason says "-v2". Having
// no signed attributes gives the same not-checked answer as having them without a reference.
Verdict checkBinding(const SignerInfoView& view, const X509Certificate& certificate) {
    const auto& attributes = view.signedAttributes();
    const auto references = attributes ? SigningCertificateReference::read(*attributes)
                                       : std::vector<SigningCertificateReference>{};
    if (references.empty()) return Verdict::notChecked("the signer carries no signing-certificate attribute");
    for (const auto& reference : references)
        if (!reference.names(certificate))
            return Verdict::notValid(std::string("the signing-certificate") + (reference.v2() ? "-v2" : "") +
                                     " attribute names another certificate");
    return Verdict::valid();
}

// RFC 5280 4.2.1.3: a certificate that names its key's uses lets it sign
// nothing else (a key for encipherment alone may be held in escrow).
bool maySign(const X509Certificate& certificate) {
    X509* x = certificate.native();
    // No key usage extension means no restriction. With one, either bit is enough: non-repudiation
    // alone passes, key encipherment alone does not.
    return (X509_get_extension_flags(x) & EXFLAG_KUSAGE) == 0 ||
           (X509_get_key_usage(x) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) != 0;
}

// Every value of every signature-time-stamp attribute, in the order stored.
std::vector<StampVerdict> checkStamps(const CheckedPackage& package, const SignerInfoView& view,
                                      const TrustAnchors* anchors) {
    std::vector<StampVerdict> out;
    const auto& attributes = view.unsignedAttributes();
    if (!attributes) return out;
    // A local copy that has to live until the loop ends, because the check below is handed a span
    // over it and not the bytes themselves.
    const std::vector<std::uint8_t> signatureValue = view.signature();
    tsp::TokenCheck check;
    check.data = std::span<const std::uint8_t>(signatureValue);
    // The authority's certificate may travel in the package (or be one of
    // the anchors); the token's signing-certificate attribute names it.
    check.certificates = package.certificates();
    check.trustAnchors = anchors;
    for (const auto& attribute : attributes->children()) {
        if (!attribute.isSequence()) continue;
        auto r = attribute.reader();
        // The reader moves forward with each next(): this call consumes the attribute's type, so
        // the following one yields its values. The atEnd() test has to stay first, since it keeps
        // next() from running on an empty sequence.
        if (r.atEnd() || r.next().oid() != oid::SignatureTimeStampToken) continue;
        const der::Element values = r.next();
        if (!values.isSet()) {
            // Recorded instead of skipped, so that overall() turns not valid for a signer whose
            // time-stamp attribute cannot be read.
            out.push_back({std::nullopt, nullptr, Verdict::notValid("the time-stamp attribute holds no SET of values")});
            continue;
        }
        for (const auto& value : values.children()) {
            StampVerdict stamp;
            try {
                stamp.token = tsp::TimeStampToken::read(value.raw());
            } catch (const Exception&) {
                stamp.verdict = Verdict::notValid("the value is not a time-stamp token");
                out.push_back(std::move(stamp));
                continue;
            }
            try {
                // Failure arrives as an exception, so authority stays null unless the token
                // verified. The token itself stays set either way, and a caller can still show
                // what a rejected stamp said.
                stamp.authority = tsp::verifyToken(*stamp.token, check);
                stamp.verdict = Verdict::valid();
            } catch (const Exception& e) {
                stamp.verdict = Verdict::notValid(e.what());
            }
            out.push_back(std::move(stamp));
        }
    }
    return out;
}

}  // namespace

struct CheckedPackage::Native {
    CmsPtr cms;
    // The content through one digest per algorithm of the package; null
    // when there is no content (or OpenSSL would not read it: `failure`).
    ossl::BioPtr digested;
    // Set on each path of read() that has content but leaves `digested` null; checkSigner gives it
    // as the reason for the signature verdict.
    std::string failure;
    // Certificates by what a signer identifier names of them (issuer and
    // serial number, or subject key identifier): their indexes, in order.
    std::unordered_map<std::string, std::vector<std::size_t>> named;
};

namespace {

// The leading letter keeps the two kinds of key apart in one map, so a key identifier can never
// equal an issuer and serial. The issuer is compared byte for byte as encoded, so the same name in
// another encoding is a different key.
std::string issuerSerialKey(std::span<const std::uint8_t> issuer, const BigInteger& serial) {
    const auto bytes = serial.toTwosComplement();
    std::string key = "I";
    key.append(issuer.begin(), issuer.end());
    key.append(bytes.begin(), bytes.end());
    return key;
}

std::string keyIdentifierKey(std::span<const std::uint8_t> identifier) {
    std::string key = "K";
    key.append(identifier.begin(), identifier.end());
    return key;
}

// What the signer's identifier names, as the certificates are indexed.
std::string sidKey(const SignerInfoView& signer) {
    if (signer.sidIsIssuerAndSerialNumber()) return issuerSerialKey(*signer.sidIssuer(), *signer.sidSerialNumber());
    // Only the content octets are used, without tag and length, to match the bare identifier bytes
    // that read() takes from each certificate's extension.
    return keyIdentifierKey(signer.sid().content());
}

}  // namespace

// Defaulted here and not in the header, because destroying the unique_ptr needs the full
// definition of Native, which the header only declares.
CheckedPackage::CheckedPackage(CheckedPackage&&) noexcept = default;
CheckedPackage& CheckedPackage::operator=(CheckedPackage&&) noexcept = default;
CheckedPackage::~CheckedPackage() = default;

CheckedPackage CheckedPackage::read(std::span<const std::uint8_t> package,
                                    std::optional<std::span<const std::uint8_t>> content) {
    if (package.size() > static_cast<std::size_t>(std::numeric_limits<long>::max())) throw CmsError("package too large");
    CheckedPackage p;
    p.view_ = SignedDataView::read(package);
    p.detached_ = content;
    // Needs view_ and detached_ to be set already, since content() chooses between them.
    const auto checked = p.content();
    // BIO_new_mem_buf takes its length as an int and treats a negative one as a request to measure
    // a null-terminated string, so a larger size must not reach the cast further down.
    if (checked && checked->size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw CmsError("content too large");

    // OpenSSL decodes the package without its content and reads the content
    // apart, from the caller's bytes: the content is never copied.
    std::vector<std::uint8_t> withoutContent;
    std::span<const std::uint8_t> decoded = package;
    if (p.view_.content()) {
        withoutContent = p.view_.withoutContent();
        decoded = withoutContent;
    }
    p.native_ = std::make_unique<Native>();
    const unsigned char* q = decoded.data();
    p.native_->cms.reset(d2i_CMS_ContentInfo(nullptr, &q, static_cast<long>(decoded.size())));
    if (!p.native_->cms) throw CmsError(withReason("OpenSSL does not read the package"));

    // Its certificates, decoded once: the ones OpenSSL holds.
    const ossl::X509StackPtr certificates(CMS_get1_certs(p.native_->cms.get()));
    ERR_clear_error();
    for (int i = 0; certificates && i < sk_X509_num(certificates.get()); ++i) {
        const auto certificate = X509Certificate::fromX509(sk_X509_value(certificates.get(), i));
        // Taken before the push_back, so it is the position the certificate is about to get. The
        // third certificate is filed as 2 under its issuer and serial, and again under its key
        // identifier if it has one. Certificates sharing a key are listed in stored order, for
        // example 0 and 2.
        const std::size_t index = p.certificates_.size();
        p.native_->named[issuerSerialKey(certificate->getIssuerEncoded(), certificate->getSerialNumber())].push_back(index);
        if (const ASN1_OCTET_STRING* ski = X509_get0_subject_key_id(certificate->native()))
            p.native_->named[keyIdentifierKey({ASN1_STRING_get0_data(ski), static_cast<std::size_t>(ASN1_STRING_length(ski))})]
                .push_back(index);
        p.certificates_.push_back(certificate);
    }
    // Without content both `digested` and `failure` stay empty, so checkSigner has to test for
    // missing content before it looks at either.
    if (!checked) return p;
    // Judged on the content given, a package carrying other content would
    // pass on what it does not sign.
    if (content && p.view_.content() && !std::ranges::equal(*content, *p.view_.content())) {
        // Kept as a reason and not thrown, so the certificates, bindings and paths of the package
        // can still be checked.
        p.native_->failure = "the package carries content other than the one given";
        return p;
    }

    // The chain owns the memory BIO over the content.
    static const std::uint8_t none = 0;
    BIO* source = BIO_new_mem_buf(checked->empty() ? &none : checked->data(), static_cast<int>(checked->size()));
    if (source == nullptr) throw ossl::OpenSslError("BIO_new_mem_buf");
    BIO* chain = CMS_dataInit(p.native_->cms.get(), source);
    if (chain == nullptr) {
        // On failure CMS_dataInit does not take over the source, so it is freed here; on success
        // it is part of the chain and goes with it.
        BIO_free(source);
        p.native_->failure = withReason("the content could not be read");
        return p;
    }
    p.native_->digested.reset(chain);
    std::array<char, 64 * 1024> buffer{};
    // The bytes read are thrown away; pulling them through the chain is what feeds the digests.
    // For 150,000 bytes the reads return 65,536, 65,536 and 18,928, then 0 ends the loop.
    while (BIO_read(chain, buffer.data(), static_cast<int>(buffer.size())) > 0) {
    }
    ERR_clear_error();
    return p;
}

std::vector<X509CertificatePtr> CheckedPackage::signerCertificates(std::size_t index) const {
    std::vector<X509CertificatePtr> out;
    const auto found = native_->named.find(sidKey(view_.signerInfo(index)));
    if (found != native_->named.end())
        for (const std::size_t i : found->second) out.push_back(certificates_[i]);
    return out;
}

X509CertificatePtr CheckedPackage::signerCertificate(std::size_t index) const {
    const auto found = native_->named.find(sidKey(view_.signerInfo(index)));
    // front() is always there: an entry of `named` is created only together with its first index.
    return found != native_->named.end() ? certificates_[found->second.front()] : nullptr;
}

// The index counts signers in the library's view, so this relies on OpenSSL keeping them in the
// same stored order. The pointer belongs to the CMS structure and must not be freed or outlive the
// package.
CMS_SignerInfo* CheckedPackage::nativeSigner(std::size_t index) const {
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(native_->cms.get());
    return signers != nullptr && index < static_cast<std::size_t>(sk_CMS_SignerInfo_num(signers))
               ? sk_CMS_SignerInfo_value(signers, static_cast<int>(index))
               : nullptr;
}

std::optional<std::span<const std::uint8_t>> CheckedPackage::content() const {
    // Content that was given but is empty still counts as content; only an absent optional falls
    // through to the package's own.
    if (detached_) return detached_;
    if (view_.content()) return std::span<const std::uint8_t>(*view_.content());
    return std::nullopt;
}

// First means first in stored order, not earliest in time. The pointer leads into `stamps` and
// dies with that vector's storage.
const StampVerdict* SignerVerdict::countedStamp() const {
    for (const auto& stamp : stamps)
        if (stamp.verdict.isValid()) return &stamp;
    return nullptr;
}

// Two passes, so that a definite failure outranks an unanswered question: with the signature not
// checked and the second stamp not valid, the stamp's reason is returned. Since not checked also
// blocks valid, a signer without a signing-certificate attribute, or checked without anchors,
// never gets valid here.
Verdict SignerVerdict::overall() const {
    std::vector<const Verdict*> all{&signature, &signingCertificate, &trust};
    for (const auto& stamp : stamps) all.push_back(&stamp.verdict);
    for (const Verdict* v : all)
        if (v->isNotValid()) return *v;
    for (const Verdict* v : all)
        if (!v->isValid()) return *v;
    return Verdict::valid();
}

// The parts are held to different standards: the signature must be valid, the signing-certificate
// attribute must merely not fail, and trust counts only when anchors were given. A valid signature
// with no such attribute and no anchors therefore passes here but not in overall().
Verdict SignerVerdict::withoutStamps() const {
    if (!signature.isValid()) return signature;
    if (signingCertificate.isNotValid()) return signingCertificate;
    if (anchored && !trust.isValid()) return trust;
    return Verdict::valid();
}

SignerVerdict checkSigner(const CheckedPackage& package, std::size_t index, const SignerCheckOptions& options) {
    if (index >= package.signerCount()) throw std::out_of_range("no such signer");
    SignerVerdict out;
    out.anchored = options.anchors != nullptr;
    std::optional<SignerInfoView> view;
    try {
        view = package.view().signerInfo(index);
        out.certificate = options.certificate ? options.certificate : package.signerCertificate(index);
    } catch (const Exception& e) {
        out.signature = Verdict::notValid(std::string("the signer is malformed: ") + e.what());
        // The remaining verdicts keep their default of not checked with no reason. Past this point
        // `view` is set, which the dereferences below depend on.
        return out;
    }

    CMS_SignerInfo* signer = package.nativeSigner(index);
    // The order of these branches matters: once content is known to exist, a null `digested` means
    // read() stored a reason in `failure`. A missing certificate or missing content is not
    // checked, while a signer or content that could not be processed is not valid.
    if (!out.certificate) {
        out.signature = Verdict::notChecked("the package carries no certificate of the signer");
    } else if (signer == nullptr) {
        out.signature = Verdict::notValid("OpenSSL does not read the signer");
    } else if (!package.content()) {
        out.signature = Verdict::notChecked("the package carries no content and none was given");
    } else if (!package.native_->digested) {
        out.signature = Verdict::notValid(package.native_->failure);
    } else {
        try {
            checkSignature(*view, signer, package.native_->digested.get(), package.view().contentType(), *out.certificate,
                           out);
        } catch (const Exception& e) {
            ERR_clear_error();
            out.signature = Verdict::notValid(e.what());
        }
    }

    if (!out.certificate) {
        out.signingCertificate = Verdict::notChecked("the package carries no certificate of the signer");
    } else {
        try {
            out.signingCertificate = checkBinding(*view, *out.certificate);
        } catch (const Exception& e) {
            out.signingCertificate = Verdict::notValid(e.what());
        }
    }

    if (options.timeStamps) out.stamps = checkStamps(package, *view, options.anchors);

    if (options.anchors == nullptr) {
        out.trust = Verdict::notChecked("no trust anchors were given");
    } else if (!out.certificate) {
        out.trust = Verdict::notChecked("the package carries no certificate of the signer");
    } else {
        PkixParameters parameters;
        parameters.intermediates = package.certificates();
        parameters.date = options.date;
        // A date in the options wins, then the first verified stamp's time; otherwise the date
        // stays absent. The stamp's time lets a certificate that has since expired validate as of
        // a moment when the signature already existed. Dereferencing the token is sound because a
        // stamp turns valid only after its token was read.
        if (const StampVerdict* stamp = out.countedStamp(); stamp != nullptr && !parameters.date)
            parameters.date = stamp->token->genTime();
        try {
            auto path = validatePkix(out.certificate, *options.anchors, parameters).path;
            // The path is handed out only after the key usage test, so `path` stays empty unless
            // trust is valid.
            if (maySign(*out.certificate)) {
                out.path = std::move(path);
                out.trust = Verdict::valid();
            } else {
                out.trust = Verdict::notValid("the certificate's key usage allows no digital signature");
            }
        } catch (const CertPathValidatorError& e) {
            out.trust = Verdict::notValid(std::string("the certificate does not chain to the trust anchors: ") + e.what());
        } catch (const Exception& e) {
            out.trust = Verdict::notChecked(std::string("the certificate's path could not be checked: ") + e.what());
        }
    }
    return out;
}

}  // namespace platform::cms
