/*
 * Creates, extends and checks CMS signed-data packages. New signers pass through addSigner into a
 * SignedDataBuilder and are time-stamped afterwards, because a stamp covers the finished signature
 * value; verify and getSignatures read a CheckedPackage and leave the judgement to checkSigner.
 * Signing outside this class takes two calls, getBytesToSign and then generateCMSPackage, which
 * must get the same date, data, certificate and parameters. The parameters are the one state the
 * methods share. Failures inside an operation mostly surface as SignerException, through
 * reportStyle or causeStyle.
 */
#include "digitalsignatures/sign/impl/BouncyCastlePKCS7Signer.hpp"

#include <cxxabi.h>
#include <openssl/cms.h>
#include <openssl/err.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>
#include <typeinfo>

#include "digitalsignatures/sign/ExternalSignatureCMSSignedDataGenerator.hpp"
#include "digitalsignatures/sign/ExternalSignatureSignerInfoGenerator.hpp"
#include "digitalsignatures/sign/SignaturePolicyIdentifierAttribute.hpp"
#include "digitalsignatures/sign/SignerException.hpp"
#include "digitalsignatures/sign/SigningCertificateAttribute.hpp"
#include "digitalsignatures/timestamp/TimeStampClient.hpp"
#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampHelper.hpp"
#include "digitalsignatures/util/Assert.hpp"
#include "digitalsignatures/util/BouncyCastleProviderHelper.hpp"
#include "digitalsignatures/util/Require.hpp"
#include "platform/Ascii.hpp"
#include "platform/Log.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/Providers.hpp"
#include "platform/cms/SignedData.hpp"
#include "platform/cms/SignerCheck.hpp"
#include "platform/tsp/TimeStampToken.hpp"

namespace digitalsignatures::sign::impl {

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::cms::Attribute;
using platform::cms::CmsError;
using platform::cms::SignedDataBuilder;
using platform::cms::SignedDataView;
using platform::cms::SignerInfoView;
using util::Assert;
using util::Require;

// How a new signer signs, chosen by the parameters' cryptAlg.
struct Mode {
    platform::DigestAlgorithm digest;
    platform::SignatureScheme scheme;
    // Besides the engine, this selects the signing-certificate attribute and the policy version,
    // so that all of a signer's parts use the same hash family.
    bool sha256;
};

// Only the SHA-256 name is recognised, in any letter case; an absent name or any other one falls
// back to SHA-1 with RSA instead of failing.
Mode modeOf(const PKCS7SignatureParameters& parameters) {
    const auto& name = parameters.getCryptAlg();
    if (name && platform::ascii::equalsIgnoreCase(*name, BouncyCastlePKCS7Signer::CMS_CRYPT_ALG_SHA256WITHRSA))
        return {platform::DigestAlgorithm::SHA256, platform::SignatureScheme::SHA256_RSA, true};
    return {platform::DigestAlgorithm::SHA1, platform::SignatureScheme::SHA1_RSA, false};
}

// AD-RT when a time stamp is requested (unless AD-RB is asked for), else AD-RB.
Attribute policyAttributeOf(const PKCS7SignatureParameters& parameters, const Mode& mode) {
    using P = SignaturePolicyIdentifierAttribute;
    // This settles the policy named, not whether a stamp is fetched: sign and cosign stamp
    // whenever a client is set. With a client and the AD-RB flag, the signer names AD-RB and is
    // still stamped; with isUseTimestamp alone it names AD-RT and gets no stamp from them.
    const bool requested = parameters.getTimeStampClient() != nullptr || parameters.isUseTimestamp();
    const bool rt = requested && !parameters.isUseTimestampForADRB();
    if (mode.sha256) return rt ? P::getPolicyIdentifierAttributeV21RT_V2() : P::getPolicyIdentifierAttributeV21RB_V2();
    return rt ? P::getPolicyIdentifierAttributeV11RT() : P::getPolicyIdentifierAttributeV11RB();
}

// "BC" is OpenSSL; a token provider registered by the older token signer
// is that token (its keys sign on the token either way).
void requireProvider(const std::string& name) {
    // The name is only checked for existence. Nothing is fetched from the provider, as signing
    // goes through the key object that the store returns.
    if (name == util::BouncyCastleProviderHelper::PROVIDER_NAME || platform::Providers::find(name)) return;
    throw SignerException("no such provider: " + name);
}

// Works only inside a catch handler, where the runtime knows the current exception; elsewhere the
// type is null and the answer is "unknown". The demangled text is allocated with malloc, hence
// std::free as the deleter, and the mangled name is the fallback if demangling fails.
std::string currentTypeName() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) return "unknown";
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                           std::free);
    return status == 0 && demangled ? demangled.get() : type->name();
}

// A failure as a printed report: its type and message, then each cause.
std::string reportOf(const std::exception_ptr& failure) {
    std::string out;
    std::exception_ptr current = failure;
    // An exception_ptr can be inspected only by rethrowing it, so each pass throws one link and
    // catches it. The limit of 16 ends the loop even if causes refer back to each other. Two links
    // give "A: x", a line break, then "Caused by: B: y".
    for (int depth = 0; current && depth < 16; ++depth) {
        if (depth > 0) out += "\nCaused by: ";
        std::exception_ptr next;
        try {
            std::rethrow_exception(current);
        } catch (const platform::Exception& e) {
            // Only a platform exception supplies a cause; after the other two handlers next stays
            // null and the report ends there.
            out += currentTypeName() + ": " + platform::messageOf(e);
            next = e.cause();
        } catch (const std::exception& e) {
            out += currentTypeName() + ": " + e.what();
        } catch (...) {
            out += currentTypeName();
        }
        current = next;
    }
    return out;
}

// Runs the operation; a SignerException passes, anything else becomes one
// whose message is the failure's report (no cause).
template <class F>
auto reportStyle(F operation) {
    // The SignerException handler has to come before the catch-all, or messages raised on purpose
    // inside the operation would be wrapped in a second report.
    try {
        return operation();
    } catch (const SignerException&) {
        throw;
    } catch (...) {
        throw SignerException(reportOf(std::current_exception()));
    }
}

// The same, with the failure as the cause.
template <class F>
auto causeStyle(F operation) {
    try {
        return operation();
    } catch (const SignerException&) {
        throw;
    } catch (...) {
        // Keeps the original exception object, so a caller can still reach its type, where
        // reportStyle leaves only text.
        throw SignerException(std::current_exception());
    }
}

platform::DateValue now() {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

// Adds a new signer for the alias's key (and its chain's certificates);
// returns its index in the builder.
std::size_t addSigner(SignedDataBuilder& builder, const PKCS7SignatureParameters& parameters,
                      const store::AliasPtr& alias) {
    Require::notNull(parameters.getStore(), "store");
    Require::notNull(alias, "alias");
    const auto entry = parameters.getStore()->get(alias, store::StoreEntryType::PRIVATE_KEY);
    if (!entry) throw SignerException("PrivateKey not found for alias '" + alias->toString() + "'");
    // The cast is to a reference, so an entry of another kind raises std::bad_cast rather than
    // giving null; the wrapper around the caller turns that into a SignerException.
    const auto& keyEntry = dynamic_cast<const store::PrivateKeyEntry&>(*entry);
    const auto& key = keyEntry.getValue();
    if (!key) throw SignerException("PrivateKey not found for alias '" + alias->toString() + "'");
    if (!keyEntry.getChain() || keyEntry.getChain()->empty())
        throw CmsError("the key of alias '" + alias->toString() + "' has no certificate chain");
    // The first certificate is taken as the signer's own, so the store has to deliver the chain
    // with the key's certificate in front.
    const auto& chain = *keyEntry.getChain();

    const Mode mode = modeOf(parameters);
    const std::string provider = parameters.getProviderName();
    platform::log::line("Utilizando PROVIDER : " + provider);
    requireProvider(provider);
    // The engine is RSA's: another key fails as the engine would.
    platform::requireKeyAlgorithm(mode.scheme, key->algorithm());

    platform::cms::SignerSetup setup;
    setup.certificate = chain.front();
    setup.digest = mode.digest;
    setup.signingTime = now();
    // The certificate must be set by now, since its hash is computed here. Both attributes go into
    // the setup before builder.addSigner, because the signature covers the signed attributes and
    // they cannot be added later without breaking it.
    setup.signedAttributes.push_back(
        mode.sha256 ? SigningCertificateAttribute::getSigningCertificateV24CADESAttribute(*setup.certificate)
                    : SigningCertificateAttribute::getSigningCertificate4CADESAttribute(*setup.certificate));
    setup.signedAttributes.push_back(policyAttributeOf(parameters, mode));
    builder.addSigner(setup, *key);
    // The whole chain travels in the package, not just the signer's certificate, so a reader can
    // find the issuers there.
    for (const auto& certificate : chain) builder.addCertificate(*certificate);
    return builder.signerCount() - 1;
}

// The stamp is requested over the signature value, not over the content, which proves that this
// signature existed at the stamped time.
Attribute timeStampAttribute(timestamp::TimeStampClient& client, const SignerInfoView& signer) {
    const auto stamp = client.getTimeStamp(signer.signature());
    if (!stamp) throw SignerException("the time-stamp client returned no time stamp");
    // One DER value, as the token goes into the attribute.
    const auto& token = stamp->getEncoded();
    platform::der::readSingle(token);
    return {std::string(platform::cms::oid::SignatureTimeStampToken), {token}};
}

// Replaces the unsigned attributes of the builder's signer by the token alone.
void stampOnly(SignedDataBuilder& builder, std::size_t index, timestamp::TimeStampClient& client) {
    // The encoded bytes stay in a named local so that they outlive the view read from them.
    // Swapping unsigned attributes leaves the signature intact, as it does not cover them.
    const Bytes encoded = builder.signerInfo(index);
    const auto signer = SignerInfoView::read(encoded);
    builder.replaceSignerInfo(index, signer.withUnsignedAttributes({timeStampAttribute(client, signer)}));
}

// The package's content must be `data` when it carries one: other content
// would leave its signers failing.
void requireSameContent(const SignedDataView& package, std::span<const std::uint8_t> data) {
    // A package without content passes, since there is nothing to compare; cosign and
    // coSignInCMSPackage then put the given data into the result, so a detached input comes out
    // with content.
    if (package.content() && !std::ranges::equal(*package.content(), data))
        throw SignerException("the package's content differs from the content given");
}

// ---- Reading and checking with OpenSSL's CMS API ----

// The DER of an attribute's first value; absent for no attribute.
std::optional<Bytes> firstValue(X509_ATTRIBUTE* attribute) {
    if (attribute == nullptr) return std::nullopt;
    // Index 0 is the first member of the attribute's value set, and null means the set is empty.
    // The encoding returned includes the value's own tag, so callers can parse it as a complete
    // element.
    const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
    if (value == nullptr) throw CmsError("an attribute without a value");
    return platform::ossl::encode(value, i2d_ASN1_TYPE, "i2d_ASN1_TYPE");
}

// The first value of the attribute, looked up in the signed attributes
// first, then (when asked) in the unsigned ones; its DER, absent when none.
std::optional<Bytes> attributeValue(CMS_SignerInfo* signer, int nid, bool unsignedToo) {
    // The search starts after the given position, so -1 means from the beginning, and a negative
    // result means not found. A signed attribute wins over an unsigned one of the same type, which
    // matters because only the former is covered by the signature.
    if (const int i = CMS_signed_get_attr_by_NID(signer, nid, -1); i >= 0) return firstValue(CMS_signed_get_attr(signer, i));
    if (const int j = unsignedToo ? CMS_unsigned_get_attr_by_NID(signer, nid, -1) : -1; j >= 0)
        return firstValue(CMS_unsigned_get_attr(signer, j));
    return std::nullopt;
}

// A signing time in either of its encodings.
std::optional<platform::DateValue> signingTimeOf(CMS_SignerInfo* signer, bool unsignedToo) {
    const auto value = attributeValue(signer, NID_pkcs9_signingTime, unsignedToo);
    if (!value) return std::nullopt;
    return platform::der::readSingle(*value).time();
}

// The signer's time-stamp token as the reports look it up: signed
// attributes, then unsigned.
std::optional<platform::tsp::TimeStampToken> tokenOf(CMS_SignerInfo* signer) {
    const auto value = attributeValue(signer, NID_id_smime_aa_timeStampToken, true);
    if (!value) return std::nullopt;
    return platform::tsp::TimeStampToken::read(*value);
}

// Whether one signer check lets `verify` answer true. A signature value
// that does not verify answers false; any other failed step of the
// signature raises. A signing-certificate attribute naming another
// certificate or, with anchors, a path that does not validate answers false
// and says why on standard error.
bool accepted(const platform::cms::SignerVerdict& verdict) {
    if (!verdict.signature.isValid() && !verdict.signatureValueFailed) throw CmsError(verdict.signature.reason);
    // Stamp results are left out because verify judges the first signer's stamp itself, after all
    // signers.
    const auto answer = verdict.withoutStamps();
    if (answer.isValid()) return true;
    // The reason is printed only when the signature itself holds and something around it fails; a
    // wrong signature value returns false silently.
    if (verdict.signature.isValid()) std::cerr << answer.reason << std::endl;
    return false;
}

// Rebuilds a package from its pieces, its content as it was.
SignedDataBuilder rebuild(const SignedDataView& package) {
    SignedDataBuilder builder(package.contentType());
    if (package.content()) builder.setContent(*package.content());
    builder.addAllFrom(package);
    return builder;
}

}  // namespace

BouncyCastlePKCS7Signer::BouncyCastlePKCS7Signer(std::shared_ptr<PKCS7SignatureParameters> parameters)
    : parameters_(std::move(parameters)) {
    // Done once per object, before any method can run. The parameters may be null at this point;
    // each public method checks them when called.
    util::BouncyCastleProviderHelper::ensureRegistered();
}

std::vector<std::uint8_t> BouncyCastlePKCS7Signer::sign(std::span<const std::uint8_t> data) const {
    // These two checks stand outside reportStyle, so their failures reach the caller as they are,
    // not as a SignerException report.
    Require::notNull(parameters_, "parameters");
    Assert::notEmpty(data, "data");
    return reportStyle([&] {
        const auto client = parameters_->getTimeStampClient();
        SignedDataBuilder builder;
        builder.setContent(data);
        // Signers take the order of the alias list, all over the same content.
        for (const auto& alias : parameters_->getAliases()) addSigner(builder, *parameters_, alias);
        // Runs after every signer has its signature value. Each signer gets its own request to the
        // client, so two aliases mean two stamps.
        if (client)
            for (std::size_t i = 0; i < builder.signerCount(); ++i) stampOnly(builder, i, *client);
        return builder.encode();
    });
}

std::vector<std::uint8_t> BouncyCastlePKCS7Signer::cosign(std::span<const std::uint8_t> cms,
                                                          std::span<const std::uint8_t> data,
                                                          const store::AliasPtr& alias) const {
    Require::notNull(parameters_, "parameters");
    Assert::notEmpty(cms, "data");
    return causeStyle([&] {
        const auto existing = SignedDataView::read(cms);
        requireSameContent(existing, data);
        SignedDataBuilder builder;
        builder.setContent(data);
        // The builder is still empty, so the new signer gets index 0 and the existing ones are
        // added behind it. Only that index is stamped later; the alias comes from the argument,
        // not from the parameters' list.
        const std::size_t added = addSigner(builder, *parameters_, alias);
        builder.addAllFrom(existing);
        if (const auto client = parameters_->getTimeStampClient()) stampOnly(builder, added, *client);
        return builder.encode();
    });
}

std::vector<std::uint8_t> BouncyCastlePKCS7Signer::coSignInCMSPackage(std::span<const std::uint8_t> first,
                                                                      std::span<const std::uint8_t> data,
                                                                      std::span<const std::uint8_t> second) const {
    Require::notNull(parameters_, "parameters");
    // Merges the signers of two packages over the same data without using a key or a time-stamp
    // client. Neither package's signatures are verified here; only the contents are compared with
    // the data.
    return reportStyle([&] {
        const auto one = SignedDataView::read(first);
        const auto other = SignedDataView::read(second);
        requireSameContent(one, data);
        requireSameContent(other, data);
        SignedDataBuilder builder;
        builder.setContent(data);
        builder.addAllFrom(one);
        builder.addAllFrom(other);
        return builder.encode();
    });
}

std::vector<std::uint8_t> BouncyCastlePKCS7Signer::timestampPKCS7(std::span<const std::uint8_t> cms,
                                                                  const platform::BigInteger& serialNumber) const {
    Require::notNull(parameters_, "parameters");
    // No wrapper is used in this method, so read and time-stamp failures keep their own types. The
    // client may be null here, as it is required only once a matching signer turns out to lack a
    // stamp.
    const auto package = SignedDataView::read(cms);
    const auto client = parameters_->getTimeStampClient();
    SignedDataBuilder builder = rebuild(package);
    bool found = false;
    for (std::size_t i = 0; i < package.signerInfos().size(); ++i) {
        const auto signer = package.signerInfo(i);
        // Only the serial number is compared, not the issuer, and the loop goes on after a match,
        // so several signers can qualify. With serials 5, 7 and 7 and a request for 7, the first
        // is left alone and the other two are each stamped unless they already carry a token.
        if (signer.sidSerialNumber() != serialNumber) continue;
        found = true;
        const auto existing = signer.unsignedAttributes()
                                  ? platform::cms::findAttributeValue(*signer.unsignedAttributes(),
                                                                      platform::cms::oid::SignatureTimeStampToken)
                                  : std::nullopt;
        if (existing) {
            platform::tsp::TimeStampToken::read(existing->raw());  // must be a token; the signer stays
            continue;
        }
        Require::notNull(client, "timeStampClient");
        // The package's index is used on the builder too, which works because rebuild copies the
        // signers into an empty builder. Other unsigned attributes are kept, unlike in stampOnly.
        builder.replaceSignerInfo(i, signer.withAddedUnsignedAttribute(timeStampAttribute(*client, signer)));
    }
    if (!found) throw SignerException("no signer with the serial number " + serialNumber.toDecimal());
    return builder.encode();
}

bool BouncyCastlePKCS7Signer::verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const {
    Assert::notEmpty(data, "data");
    Assert::notEmpty(signature, "signature");
    Require::notNull(parameters_, "parameters");
    return causeStyle([&] {
        requireProvider(parameters_->getProviderName());
        const auto package = platform::cms::CheckedPackage::read(signature);
        // Without this test an empty package would pass, since valid starts as true and the loop
        // would have nothing to refute.
        if (package.signerCount() == 0) throw CmsError("the package has no signers");
        if (!package.view().content()) throw CmsError("the package carries no content");
        const auto anchors = parameters_->getTrustAnchors();

        bool valid = true;
        std::vector<platform::cms::StampVerdict> firstStamps;
        std::optional<platform::DateValue> firstStampTime;
        for (std::size_t i = 0; i < package.signerCount(); ++i) {
            const auto matching = package.signerCertificates(i);
            // The loop carries on after a failure, here and below, so a later signer with a broken
            // structure still raises instead of being hidden by an earlier false.
            if (matching.empty()) valid = false;
            platform::cms::SignerCheckOptions options;
            options.anchors = anchors.get();
            // Only the first signer's time stamp is examined; the time it
            // proves dates that signer's path.
            options.timeStamps = i == 0;
            // With no certificate the inner loop does not run, so the stamps are collected by a
            // separate check; the stamp is then still examined below.
            if (i == 0 && matching.empty()) firstStamps = platform::cms::checkSigner(package, 0, options).stamps;
            for (const auto& certificate : matching) {
                options.certificate = certificate;
                const auto verdict = platform::cms::checkSigner(package, i, options);
                // Stamps are examined once, with the first matching certificate. With two matching
                // certificates, the second check skips the stamps and takes its date from the one
                // that counted; if none counted, the date stays unset.
                if (options.timeStamps) {
                    firstStamps = verdict.stamps;
                    if (const auto* counted = verdict.countedStamp()) firstStampTime = counted->token->genTime();
                    options.timeStamps = false;
                    options.date = firstStampTime;
                }
                if (!accepted(verdict)) valid = false;
            }
        }
        // The signers were checked against the content inside the package, so it must also equal
        // the caller's data; otherwise a sound package over other data would answer true.
        if (valid) valid = std::ranges::equal(*package.view().content(), data);

        // The first signer's time stamp: a token over its signature value.
        if (!firstStamps.empty()) {
            const auto& stamp = firstStamps.front();
            // An unreadable token raises even if valid is already false, while a readable one that
            // does not verify only makes the answer false. A signer without any stamp is not
            // failed for that.
            if (!stamp.token) throw platform::tsp::TspError(stamp.verdict.reason);
            if (!stamp.verdict.isValid()) {
                std::cerr << "the first signer's time stamp does not verify: " << stamp.verdict.reason << std::endl;
                valid = false;
            }
        }
        return valid;
    });
}

std::vector<Signature> BouncyCastlePKCS7Signer::getSignatures(std::span<const std::uint8_t> cms) const {
    Require::notNull(parameters_, "parameters");
    return causeStyle([&] {
        // Read once: the report fields and the checks come from the same
        // structure. Without content no signer checks; the reports are still
        // made.
        const auto checked = platform::cms::CheckedPackage::read(cms);
        const auto anchors = parameters_->getTrustAnchors();
        std::vector<Signature> out;
        for (std::size_t i = 0; i < checked.signerCount(); ++i) {
            CMS_SignerInfo* signer = checked.nativeSigner(i);
            if (signer == nullptr) throw CmsError("OpenSSL does not read the signer");
            Signature report;
            if (const auto token = tokenOf(signer))
                report.setTimeStamp(timestamp::impl::BouncyCastleTimeStampHelper::toTimeStamp(&*token));
            // The date may come from an unsigned attribute when no signed one exists, and stays
            // absent when there is neither.
            report.setDate(signingTimeOf(signer, true));
            platform::X509CertificatePtr found;
            for (const auto& certificate : checked.certificates()) {
                // Zero means that the certificate fits the signer's identifier; the first fit is
                // used, whereas verify checks every matching certificate.
                if (CMS_SignerInfo_cert_cmp(signer, certificate->native()) == 0) {
                    found = certificate;
                    break;
                }
            }
            // A signer whose certificate is not in the package is still reported, as invalid and
            // with no signatory.
            bool valid = false;
            if (found) {
                Signatory signatory;
                signatory.setSubject(util::BouncyCastleProviderHelper::getName(X509_get_subject_name(found->native())));
                signatory.setIssuer(util::BouncyCastleProviderHelper::getName(X509_get_issuer_name(found->native())));
                signatory.setCertificate(util::BouncyCastleProviderHelper::getCertificate(found->native()));
                platform::cms::SignerCheckOptions options;
                options.certificate = found;
                options.anchors = anchors.get();
                // The valid flag therefore says nothing about the stamp, even though the report
                // carries one, and a path is not dated by it as in verify.
                options.timeStamps = false;
                const auto verdict = platform::cms::checkSigner(checked, i, options);
                // The verdict is read directly rather than through accepted, so a failed step
                // marks this one report invalid instead of ending the whole listing.
                valid = verdict.withoutStamps().isValid();
                report.getSignatories().push_back(std::move(signatory));
            }
            report.setValid(valid);
            out.push_back(std::move(report));
        }
        return out;
    });
}

namespace {

// The two-step flow's own generator, attributes and digest: SHA-512 and
// rsaEncryption whatever cryptAlg says, the 2.3 policy of the parameters.
ExternalSignatureSignerInfoGenerator twoStepSigner(const PKCS7SignatureParameters& parameters,
                                                   const platform::X509Certificate& certificate) {
    ExternalSignatureSignerInfoGenerator generator(std::string(platform::oidOf(platform::DigestAlgorithm::SHA512)),
                                                   std::string(platform::cms::oid::RsaEncryption));
    // The argument is only a reference, so a certificate object of the generator's own is made
    // from the native handle.
    generator.setCertificate(platform::X509Certificate::fromX509(certificate.native()));
    const bool stamped = parameters.getTimeStampClient() != nullptr || parameters.isUseTimestamp();
    generator.setsAttr(std::vector<platform::cms::Attribute>{
        stamped && !parameters.isUseTimestampForADRB()
            ? SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV23RT_V2()
            : SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV23RB_V2()});
    return generator;
}

}  // namespace

std::vector<std::uint8_t> BouncyCastlePKCS7Signer::getBytesToSign(std::optional<platform::DateValue> date,
                                                                  std::span<const std::uint8_t> data,
                                                                  const platform::X509Certificate& certificate) const {
    return reportStyle([&] {
        if (!parameters_) throw SignerException("no signature parameters");
        // The generator is discarded on return, and nothing is remembered for the second step;
        // generateCMSPackage has to rebuild it from equal inputs to arrive at the bytes that were
        // signed.
        auto generator = twoStepSigner(*parameters_, certificate);
        return generator.getBytesToSignOfContent(platform::cms::oid::Data, data, date);
    });
}

std::vector<std::uint8_t> BouncyCastlePKCS7Signer::generateCMSPackage(std::optional<platform::DateValue> date,
                                                                      std::span<const std::uint8_t> data,
                                                                      const platform::X509Certificate& certificate,
                                                                      std::span<const std::uint8_t> signature) const {
    return reportStyle([&] {
        if (!parameters_) throw SignerException("no signature parameters");
        auto generator = twoStepSigner(*parameters_, certificate);
        // The returned bytes are dropped. The call repeats the first step on this new generator,
        // so that it holds what the external signature was made over before the signature is set.
        generator.getBytesToSignOfContent(platform::cms::oid::Data, data, date);
        // Not verified here: a wrong signature makes a package that fails to verify.
        generator.setSignedBytes(Bytes(signature.begin(), signature.end()));
        ExternalSignatureCMSSignedDataGenerator package;
        // Fetched before the generator is moved into the package, after which it must not be read.
        // Only the signer's certificate is included, not its chain.
        const std::array<platform::X509CertificatePtr, 1> certificates{generator.getCertificate()};
        package.addSignerInf(std::move(generator));
        package.addCertificatesAndCRLs(certificates);
        return package.generate(data, true);
    });
}

}  // namespace digitalsignatures::sign::impl
