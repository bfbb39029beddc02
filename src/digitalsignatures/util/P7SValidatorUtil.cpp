/*
 * Judges each signer of a CMS signed-data package and prints the outcome in Portuguese.
 * validateP7S parses the package once, then validateSigner fills one result per signer: it finds
 * the certificate inside the package, asks a revocation verifier if one was given, reads the
 * signed attributes and time stamps, and verifies the signature last. A std::exception raised
 * while one signer is handled marks that result invalid and the loop goes on, whereas a throw
 * while parsing the package reaches the caller. printReport works from the filled results, and
 * main turns them into an exit code.
 */
#include "digitalsignatures/util/P7SValidatorUtil.hpp"

#include <array>
#include <exception>
#include <memory>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <openssl/ts.h>
#include <openssl/x509v3.h>

#include "digitalsignatures/cert/impl/CRLCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/OCSPCertificateVerifier.hpp"
#include "digitalsignatures/util/BouncyCastleProviderHelper.hpp"
#include "platform/CommandLine.hpp"
#include "platform/Der.hpp"
#include "platform/cms/Attribute.hpp"
#include "platform/cms/SignedData.hpp"
#include "platform/cms/SignerCheck.hpp"

namespace digitalsignatures::util {

namespace {

namespace cms = platform::cms;
namespace der = platform::der;
namespace tsp = platform::tsp;
using Bytes = std::vector<std::uint8_t>;

// Kept as dotted text because attribute types and the values of oid() are compared in that form.
constexpr std::string_view kSigPolicyId = "1.2.840.113549.1.9.16.2.15";
constexpr std::string_view kSpqEtsUri = "1.2.840.113549.1.9.16.5.1";

// The texts as the report has always printed them (UTF-8 read one byte per
// character, then written as UTF-8 again).
const std::string kRule(125, '-');
constexpr std::string_view kRevoked =
    "A certificado utilizado para assinatura estava REVOGADO no momento da assinatura";
constexpr std::string_view kNotRevoked =
    "A certificado utilizado para assinatura nÃ£o estava revogado no momento da assinatura";
constexpr std::string_view kNotChecked =
    "NÃ£o foi verificado se o certificado utilizado para assinatura estava revogado no momento da assinatura";
constexpr std::string_view kNoPolicy = "NÃ£o foi encontrada uma indicaÃ§Ã£o de PA na assinatura";
constexpr std::string_view kStamped = "A assinatura possui um carimbo do tempo";
// Escapes stand for characters that would not show in an editor. The letter before the O is C3 83
// in UTF-8, so its second byte reads as the control character U+0083; in the two texts below, the
// accented i is C3 AD and leaves the soft hyphen U+00AD.
constexpr std::string_view kNotStamped = "A assinatura NÃ\u0083O possui um carimbo do tempo";
constexpr std::string_view kCompatible = "A assinatura digital Ã© compatÃ\u00advel com o conteÃºdo do arquivo assinado";
constexpr std::string_view kIncompatible =
    "A assinatura digital nÃ£o Ã© compatÃ\u00advel com o conteÃºdo do arquivo assinado";

// Two digits per byte, high half first: 0xA7 gives "a7", 0x05 gives "05". Empty input gives an
// empty text.
std::string lowerHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

// SignaturePolicyId { sigPolicyId, sigPolicyHash, sigPolicyQualifiers OPTIONAL };
// the hash is OtherHashAlgAndValue or, for SHA-1, a bare OCTET STRING.
PoliticaICPBrasil readPolicy(const der::Element& value) {
    // The fields have no names in the encoding, so they must be taken from the reader in exactly
    // this order. The hash and the qualifiers may each be missing at the end, which leaves the
    // matching setters uncalled.
    PoliticaICPBrasil politica;
    auto reader = value.reader();
    politica.setId(reader.next().oid());
    if (!reader.atEnd()) {
        const der::Element hash = reader.next();
        // In the sequence form the algorithm comes first and the hash value second, hence index 1.
        // The algorithm itself is not kept.
        const der::Element octets = hash.isSequence() ? hash.elements().at(1) : hash;
        politica.setHash("#" + lowerHex(cms::octetStringValue(octets)));
    }
    if (!reader.atEnd()) {
        for (const der::Element& qualifier : reader.next().children()) {
            const auto parts = qualifier.elements();
            // Qualifiers of another kind or shape are passed over without an error. If several
            // URIs are present, the last one stays.
            if (parts.size() == 2 && parts[0].oid() == kSpqEtsUri && parts[1].isString())
                politica.setUrlMachineCode(parts[1].stringValue());
        }
    }
    return politica;
}

// An absent set gives an empty list, so callers can loop without asking whether the signer has
// attributes at all.
std::vector<cms::Attribute> attributesOf(const std::optional<der::Element>& set) {
    std::vector<cms::Attribute> out;
    if (set)
        for (const der::Element& child : set->children()) out.push_back(cms::Attribute::read(child));
    return out;
}

// Takes the signing time and the signature policy out of the signed attributes. The first signing
// time wins, because the date is set only while it is still empty, but a later policy replaces an
// earlier one.
void readSignedAttributes(const cms::SignerInfoView& signer, FileValidationResultSignature& sig) {
    for (const auto& attribute : attributesOf(signer.signedAttributes())) {
        // front() below needs at least one value.
        if (attribute.values.empty()) continue;
        if (attribute.type == cms::oid::SigningTime && !sig.getSigningDate()) {
            sig.setSigningDate(der::readSingle(attribute.values.front()).time());
        } else if (attribute.type == kSigPolicyId) {
            for (const auto& value : attribute.values) {
                const der::Element element = der::readSingle(value);
                // The NULL of an implied policy names none.
                if (element.isSequence()) sig.setPolitica(readPolicy(element));
            }
        }
    }
}

// Every value of the signature time-stamp attribute is tried; the last that
// reads is kept, and the stamp counts when one of them verifies over this
// signer's signature value.
void readTimeStamps(const cms::SignerInfoView& signer, FileValidationResultSignature& sig) {
    sig.setTimestamped(false);
    // Held in a local because check.data is only a span over these bytes and they must outlive
    // verifyToken.
    const Bytes signatureValue = signer.signature();
    for (const auto& attribute : attributesOf(signer.unsignedAttributes())) {
        if (attribute.type != cms::oid::SignatureTimeStampToken) continue;
        sig.setTimestamped(true);
        for (const auto& value : attribute.values) {
            std::optional<tsp::TimeStampToken> token;
            try {
                token = tsp::TimeStampToken::read(value);
                // The first certificate the token carries stands for the stamp's signer; a token
                // without certificates leaves null, which tsaName allows for.
                sig.setTimestampCertificate(token->certificates().empty() ? nullptr : token->certificates().front());
            } catch (const tsp::TspError&) {
                sig.setTimestampToken(std::nullopt);
                sig.setTimestampCertificate(nullptr);
                continue;
            }
            sig.setTimestampToken(token);
            try {
                tsp::TokenCheck check;
                check.data = std::span<const std::uint8_t>(signatureValue);
                tsp::verifyToken(*token, check);
                sig.setTimestampVerified(true);
            } catch (const tsp::TspError&) {
                // Read but not verified over this signature: it does not count.
            }
        }
    }
}

// Finds the signer's certificate among those carried in the package, by the identifier in its
// signer info. The first match is returned; null means the package does not include it, and
// validateSigner then marks the signature invalid.
platform::X509CertificatePtr signerCertificate(const cms::SignedDataView& package, const cms::SignerInfoView& signer) {
    for (const der::Element& choice : package.certificates()) {
        if (!choice.isSequence()) continue;  // attribute and other certificates
        auto certificate = platform::X509Certificate::fromDer(choice.raw());
        if (signer.sidMatches(*certificate)) return certificate;
    }
    return nullptr;
}

// Looks for the issuer within the package only. X509_check_issued compares names and extensions
// such as the key identifiers and does not verify the signature on the certificate. A self-signed
// certificate can be found as its own issuer.
platform::X509CertificatePtr issuerOf(const cms::SignedDataView& package, const platform::X509Certificate& certificate) {
    for (const der::Element& choice : package.certificates()) {
        if (!choice.isSequence()) continue;
        auto candidate = platform::X509Certificate::fromDer(choice.raw());
        if (X509_check_issued(candidate->native(), certificate.native()) == X509_V_OK) return candidate;
    }
    return nullptr;
}

// Needs sig to hold a certificate already, since it is dereferenced at once. The outcome goes only
// into the two revocation flags; the valid flag is not touched here.
void checkRevocation(const cms::SignedDataView& package, FileValidationResultSignature& sig,
                     const digitalsignatures::cert::CertificateVerifier& revocation) {
    const auto issuer = issuerOf(package, *sig.getCertificate());
    // With no issuer there is no chain to hand over, so the signature stays marked as not checked.
    if (!issuer) return;
    try {
        // The order matters to the verifier's view of the chain: the signer's certificate first,
        // its issuer second.
        const std::array<platform::X509CertificatePtr, 2> chain{sig.getCertificate(), issuer};
        const bool good = revocation.verify(chain);
        // Both flags are set only after verify has returned. If it throws, revoked keeps the false
        // set by validateSigner and checked stays unset, so the report prints the "not checked"
        // text.
        sig.setCertificateRevoked(!good);
        sig.setRevocationChecked(true);
    } catch (const std::exception&) {
        // Could not be checked: the report says so.
    }
}

// Starts from valid and lets any std::exception turn that to false. What was filled in before the
// throw stays in the result, so the report can still show it.
FileValidationResultSignature validateSigner(std::span<const std::uint8_t> bytes, const cms::SignedDataView& package,
                                             std::size_t index, std::optional<std::span<const std::uint8_t>> content,
                                             const digitalsignatures::cert::CertificateVerifier* revocation) {
    FileValidationResultSignature sig;
    sig.setValid(true);
    try {
        const auto signer = package.signerInfo(index);
        sig.setCertificate(signerCertificate(package, signer));
        if (sig.getCertificate()) {
            sig.setCertificateRevoked(false);
            if (revocation != nullptr) checkRevocation(package, sig, *revocation);
        }
        // Attributes and stamps are read before the missing certificate is dealt with, so that
        // even such a signer is reported with its date, policy and time stamp.
        readSignedAttributes(signer, sig);
        readTimeStamps(signer, sig);
        if (!sig.getCertificate()) {
            sig.setValid(false);
            return sig;
        }
        // The certificate is tested against the claimed signing time, not the present; its
        // complaint arrives as an exception. With no signing time this step is skipped.
        if (sig.getSigningDate()) sig.getCertificate()->checkValidity(*sig.getSigningDate());
        cms::verifySigner(bytes, index, *sig.getCertificate(), content);
    } catch (const std::exception&) {
        sig.setValid(false);
    }
    return sig;
}

// The TSA name the token carries, else the subject of its certificate.
std::string tsaName(const FileValidationResultSignature& sig) {
    // The token must be present: printReport calls this only after testing for it.
    const auto& token = *sig.getTimestampToken();
    // The name belongs to the token and must not be freed here. Forms other than a directory name
    // fall through to the certificate's subject.
    const GENERAL_NAME* name = TS_TST_INFO_get_tsa(token.native());
    if (name != nullptr && name->type == GEN_DIRNAME) return platform::x500Text(name->d.directoryName);
    if (sig.getTimestampCertificate()) return sig.getTimestampCertificate()->getSubjectDN();
    return "null";
}

// The personal certificate reading is tried first and a throw from it selects the common name, or
// the whole subject when there is none. Without a certificate the text is "null".
std::string signerName(const FileValidationResultSignature& sig) {
    if (!sig.getCertificate()) return "null";
    try {
        return sig.getCertificateICPBrasilPF()->getSubjectDN();
    } catch (const std::exception&) {
        // A company's or another certificate: its common name.
        return sig.getCertificate()->getSubjectCommonName().value_or(sig.getCertificate()->getSubjectDN());
    }
}

}  // namespace

FileValidationResult P7SValidatorUtil::validateP7S(std::span<const std::uint8_t> signature) {
    return validateP7S(signature, std::nullopt);
}

FileValidationResult P7SValidatorUtil::validateP7S(std::span<const std::uint8_t> signature,
                                                   std::optional<std::span<const std::uint8_t>> content) {
    // A null verifier means revocation is not looked up.
    return validateP7S(signature, content, nullptr);
}

FileValidationResult P7SValidatorUtil::validateP7S(std::span<const std::uint8_t> signature,
                                                   std::optional<std::span<const std::uint8_t>> content,
                                                   const cert::CertificateVerifier* revocation) {
    BouncyCastleProviderHelper::ensureRegistered();
    const auto package = cms::SignedDataView::read(signature);
    FileValidationResult result;
    // Results keep the order of the signer infos. A package without signers gives an empty result,
    // which prints as 0 signatures.
    for (std::size_t i = 0; i < package.signerInfos().size(); ++i)
        result.getSignatures().push_back(validateSigner(signature, package, i, content, revocation));
    return result;
}

void P7SValidatorUtil::printReport(const FileValidationResult& result, std::ostream& out) {
    out << "Encontradas " << result.getSignatures().size() << " assinaturas\n";
    for (const auto& sig : result.getSignatures()) {
        out << kRule << '\n';
        out << "Assinatura de " << signerName(sig) << '\n';
        out << "Assinatura efetuada em "
            << (sig.getSigningDate() ? platform::defaultDateText(*sig.getSigningDate()) : std::string("null")) << '\n';
        // The checked flag is asked first because the revoked flag is preset to false and would
        // otherwise read as a real answer.
        if (!sig.isRevocationChecked()) out << kNotChecked << '\n';
        else out << (sig.isCertificateRevoked() ? kRevoked : kNotRevoked) << '\n';
        if (sig.getPolitica()) out << "Assinatura criada de acordo com a PA " << sig.getPolitica()->getName() << '\n';
        else out << kNoPolicy << '\n';
        // Merely carrying a stamp is not enough: a package whose stamp never verified is printed
        // as not stamped.
        if (sig.isTimestampVerified() && sig.getTimestampToken()) {
            out << kStamped << '\n';
            out << "O carimbo do tempo foi efetuado em " << platform::defaultDateText(sig.getTimestampToken()->genTime())
                << '\n';
            out << "O carimbo do tempo foi assinado por " << tsaName(sig) << '\n';
        } else {
            out << kNotStamped << '\n';
        }
        out << (sig.isValid() ? kCompatible : kIncompatible) << '\n';
        out << kRule << '\n';
    }
}

// Runs the validation from the command line: prints the report, then returns 1 if at least one
// signature is not valid.
int P7SValidatorUtil::main(int argc, const char* const* argv) {
    return platform::runConsoleProgram(
        "P7SValidatorUtil", "P7SValidatorUtil --signature=FILE [--content=FILE] [--check-revocation=crl|ocsp]", [&] {
        const platform::CommandLine line(argc, argv, {"signature", "content", "check-revocation"});
        std::unique_ptr<cert::CertificateVerifier> revocation;
        if (const auto kind = line.get("check-revocation")) {
            // Another value is refused here, before either file is read.
            if (*kind == "crl") revocation = std::make_unique<cert::impl::CRLCertificateVerifier>();
            else if (*kind == "ocsp") revocation = std::make_unique<cert::impl::OCSPCertificateVerifier>();
            else throw platform::UsageError("--check-revocation takes crl or ocsp");
        }
        const Bytes signature = platform::readFileBytes(line.require("signature"));
        // Owns the content for the whole call, since validateP7S receives only a span over it.
        // Left empty when no --content was given.
        std::optional<Bytes> content;
        if (const auto path = line.get("content")) content = platform::readFileBytes(*path);
        const auto result =
            validateP7S(signature,
                        content ? std::optional<std::span<const std::uint8_t>>(*content) : std::nullopt,
                        revocation.get());
        printReport(result, std::cout);
        // Flushed before the verdict is turned into an exit code, so the full report is out even
        // when the result is 1.
        std::cout.flush();
        for (const auto& sig : result.getSignatures())
            if (!sig.isSignatureValid()) return 1;
        return platform::EXIT_DONE;
    });
}

}  // namespace digitalsignatures::util
