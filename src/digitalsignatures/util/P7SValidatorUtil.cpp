/*
 * Checks the signers of a CMS package one by one and gathers what it finds into a result that can
 * be printed as a Portuguese report. validateP7S reads the package once, then validateSigner fills
 * one entry per signer: signed attributes and policy first, then the verdicts of the signer check,
 * the time stamps, and revocation last, because it works on the validated path stored just before.
 * A failure inside one signer ends up in that signer's entry, while a package that cannot be read
 * throws to the caller. printReport and main work from the finished result, and main derives the
 * exit code from it.
 */
#include "digitalsignatures/util/P7SValidatorUtil.hpp"

#include <array>
#include <exception>
#include <map>
#include <memory>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <openssl/ts.h>
#include <openssl/x509v3.h>

#include "digitalsignatures/cert/impl/CRLCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/OCSPCertificateVerifier.hpp"
#include "digitalsignatures/sign/policy/PolicyFactory.hpp"
#include "digitalsignatures/util/BouncyCastleProviderHelper.hpp"
#include "platform/CertPath.hpp"
#include "platform/CommandLine.hpp"
#include "platform/Der.hpp"
#include "platform/DigestAlgorithm.hpp"
#include "platform/Utf8.hpp"
#include "platform/cms/Attribute.hpp"
#include "platform/cms/SignedData.hpp"
#include "platform/cms/SignerCheck.hpp"

namespace digitalsignatures::util {

namespace {

namespace cms = platform::cms;
namespace der = platform::der;
using Bytes = std::vector<std::uint8_t>;

// Compared with the type of each signed attribute; its value is the SEQUENCE that readPolicy takes
// apart.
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
// The second byte of "Ã" is 0x83, which read as a character is an invisible control code, so it is
// written as an escape. The "í" of the next texts has the same need: its second byte 0xAD is a
// soft hyphen.
constexpr std::string_view kNotStamped = "A assinatura NÃ\u0083O possui um carimbo do tempo";
constexpr std::string_view kCompatible = "A assinatura digital Ã© compatÃ\u00advel com o conteÃºdo do arquivo assinado";
constexpr std::string_view kIncompatible =
    "A assinatura digital nÃ£o Ã© compatÃ\u00advel com o conteÃºdo do arquivo assinado";

// A text written in plain UTF-8, in the report's form: each byte read as
// one character (ISO 8859-1) and written as UTF-8 again.
std::string asReported(std::string_view utf8) {
    std::string out;
    // Twice the input is the upper bound, since a byte of 0x80 or more becomes two bytes and a
    // smaller one stays one. "ã" is C3 A3 in UTF-8 and comes out as C3 83 C2 A3.
    out.reserve(utf8.size() * 2);
    // The cast keeps the byte in 0..255. Where char is signed, 0xC3 would otherwise arrive as -61
    // and not as the character U+00C3.
    for (const char c : utf8) platform::utf8::append(out, static_cast<unsigned char>(c));
    return out;
}

// One line per condition a signer fails besides those the report always
// prints.
const std::string kUntrusted = asReported("O certificado utilizado para assinatura não é confiável: ");
const std::string kUnbound =
    asReported("O atributo do certificado de assinatura não identifica o certificado utilizado: ");
const std::string kUnboundMissing = asReported("A assinatura não possui o atributo do certificado de assinatura");
const std::string kPolicyHash = asReported("O hash da PA indicada na assinatura não confere com o da PA publicada: ");
const std::string kStampRefused = asReported("Um carimbo do tempo da assinatura não é válido: ");
constexpr std::string_view kPolicyRepeated = "A assinatura indica mais de uma PA";

// Two digits per byte, high half first, so 0x0A gives "0a" and an empty span gives an empty text.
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

// Both parts count in a comparison: equal bytes under another algorithm are not the same hash.
struct PolicyHash {
    std::string algorithm;  // dotted OID
    Bytes value;
};

// The hash each embedded policy stores, by its identifier; read once.
const std::map<std::string, PolicyHash>& embeddedPolicyHashes() {
    // Built on the first call and shared after that. The language makes this initialisation safe
    // across threads, and if it throws, the next call tries again.
    static const std::map<std::string, PolicyHash> hashes = [] {
        using sign::policy::PolicyFactory;
        std::map<std::string, PolicyHash> out;
        for (const auto policyName : platform::enums::values<PolicyFactory::Policies>()) {
            const auto policy = PolicyFactory::getInstance().loadPolicy(policyName);
            const auto& info = policy.getSignPolicyInfo();
            const auto& hash = policy.getSignPolicyHash();
            const auto& algorithm = policy.getSignPolicyHashAlg();
            // The order of the tests matters, as each one guards the dereference after it. A
            // policy lacking its identifier, hash or algorithm is left out, so a signer naming it
            // gets "not embedded" and not a comparison with an empty hash.
            if (!info || !info->getSignPolicyIdentifier() || !info->getSignPolicyIdentifier()->getValue() || !hash ||
                !hash->getDerOctetString() || !algorithm || !algorithm->getAlgorithm() ||
                !algorithm->getAlgorithm()->getValue())
                continue;
            // The policy holds its hash as an encoded OCTET STRING. It is unwrapped here so that
            // it compares with the bare bytes readPolicy extracts.
            out[*info->getSignPolicyIdentifier()->getValue()] = {
                *algorithm->getAlgorithm()->getValue(),
                cms::octetStringValue(der::readSingle(*hash->getDerOctetString()))};
        }
        return out;
    }();
    return hashes;
}

// The signer's policy hash against the embedded policy's.
platform::cms::Verdict policyHashVerdict(const std::string& id, const PolicyHash& given) {
    const auto& hashes = embeddedPolicyHashes();
    const auto it = hashes.find(id);
    // An unknown policy is not checked rather than not valid, because there is nothing to compare
    // with. printReport prints a hash line only for the not valid case, so this one stays silent
    // there.
    if (it == hashes.end()) return platform::cms::Verdict::notChecked("the policy " + id + " is not embedded");
    if (it->second.algorithm != given.algorithm || it->second.value != given.value)
        return platform::cms::Verdict::notValid("the hash " + given.algorithm + " #" + lowerHex(given.value) +
                                                " is not the policy's, " + it->second.algorithm + " #" +
                                                lowerHex(it->second.value));
    return platform::cms::Verdict::valid();
}

// SignaturePolicyId { sigPolicyId, sigPolicyHash, sigPolicyQualifiers OPTIONAL };
// the hash is OtherHashAlgAndValue or, for SHA-1, a bare OCTET STRING.
void readPolicy(const der::Element& value, FileValidationResultSignature& sig) {
    // The fields are read strictly in their encoded order, since the reader only moves forward. A
    // malformed field throws and ends the reading of this signer in validateSigner.
    PoliticaICPBrasil politica;
    auto reader = value.reader();
    const std::string id = reader.next().oid();
    politica.setId(id);
    // Set before the hash is looked for, so a value that ends after its identifier keeps this
    // verdict.
    sig.setPolicyHash(platform::cms::Verdict::notValid("the policy names no hash"));
    if (!reader.atEnd()) {
        const der::Element hash = reader.next();
        // SHA-1 is the starting assumption for the bare OCTET STRING form; the SEQUENCE form
        // replaces it with the algorithm it names.
        PolicyHash given{std::string(platform::oidOf(platform::DigestAlgorithm::SHA1)), {}};
        if (hash.isSequence()) {
            const auto parts = hash.elements();
            // The first part is an algorithm identifier, of which only the leading OID is taken
            // and any parameters are ignored. at() throws on a SEQUENCE with fewer than two parts
            // instead of reading past its end.
            given.algorithm = parts.at(0).reader().next().oid();
            given.value = cms::octetStringValue(parts.at(1));
        } else {
            given.value = cms::octetStringValue(hash);
        }
        politica.setHash("#" + lowerHex(given.value));
        sig.setPolicyHash(policyHashVerdict(id, given));
    }
    // This second test is for the optional qualifiers: the reader may have reached its end with
    // the hash.
    if (!reader.atEnd()) {
        for (const der::Element& qualifier : reader.next().children()) {
            const auto parts = qualifier.elements();
            // The count is tested before the parts are indexed. Qualifiers of another kind or
            // shape are passed over, and with several URIs the last one stays.
            if (parts.size() == 2 && parts[0].oid() == kSpqEtsUri && parts[1].isString())
                politica.setUrlMachineCode(parts[1].stringValue());
        }
    }
    // Stored only once the whole value has been read, so a value that throws midway leaves no
    // half-filled policy in the entry.
    sig.setPolitica(std::move(politica));
}

// An absent attribute set gives an empty list, so callers loop without testing for it.
std::vector<cms::Attribute> attributesOf(const std::optional<der::Element>& set) {
    std::vector<cms::Attribute> out;
    if (set)
        for (const der::Element& child : set->children()) out.push_back(cms::Attribute::read(child));
    return out;
}

void readSignedAttributes(const cms::SignerInfoView& signer, FileValidationResultSignature& sig) {
    // Counts values across all policy attributes, not attributes: one attribute with two values
    // and two attributes with one value each both reach 2 and mark the policy as repeated. A NULL
    // value counts too.
    std::size_t policies = 0;
    for (const auto& attribute : attributesOf(signer.signedAttributes())) {
        // Guards the front() below, which needs at least one value.
        if (attribute.values.empty()) continue;
        // The first signing time wins; later ones are ignored.
        if (attribute.type == cms::oid::SigningTime && !sig.getSigningDate()) {
            sig.setSigningDate(der::readSingle(attribute.values.front()).time());
        } else if (attribute.type == kSigPolicyId) {
            for (const auto& value : attribute.values) {
                // One policy governs a signature: with two, neither can be taken for it.
                if (++policies > 1) sig.setPolicyRepeated(true);
                const der::Element element = der::readSingle(value);
                // The NULL of an implied policy names none.
                if (element.isSequence()) readPolicy(element, sig);
            }
        }
    }
}

// Tells only that a stamp is present among the unsigned attributes. Whether one holds is decided
// by the signer check and recorded in readTimeStamps.
bool carriesTimeStamp(const cms::SignerInfoView& signer) {
    for (const auto& attribute : attributesOf(signer.unsignedAttributes()))
        if (attribute.type == cms::oid::SignatureTimeStampToken) return true;
    return false;
}

// What the signer check found about the time stamps: the one that counted,
// else (as the report always read them) the last value read; and why the
// others fail.
void readTimeStamps(const platform::cms::SignerVerdict& verdict, FileValidationResultSignature& sig) {
    std::vector<std::string> failures;
    for (const auto& stamp : verdict.stamps) {
        // Comes before the skip below, so failures are collected even after a good stamp was
        // found. With stamps bad, good, bad, the second one is shown and both other reasons are
        // listed.
        if (!stamp.verdict.isValid()) failures.push_back(stamp.verdict.reason);
        if (sig.isTimestampVerified()) continue;
        sig.setTimestampToken(stamp.token);
        // Cleared for each stamp, so the certificate of an earlier one is never shown beside this
        // token.
        sig.setTimestampCertificate(nullptr);
        try {
            if (stamp.token && !stamp.token->certificates().empty())
                sig.setTimestampCertificate(stamp.token->certificates().front());
        } catch (const platform::Exception&) {
            // A certificate in the token that does not parse: none to show.
        }
        // For a stamp that holds, the authority established by the check replaces the token's
        // first certificate, which was only a guess at the signer. The flag then stops later
        // stamps from overwriting it.
        if (stamp.verdict.isValid()) {
            sig.setTimestampCertificate(stamp.authority);
            sig.setTimestampVerified(true);
        }
    }
    sig.setTimestampFailures(std::move(failures));
}

// The issuer comes from the validated path, never from what the package
// says of itself.
void checkRevocation(FileValidationResultSignature& sig, const digitalsignatures::cert::CertificateVerifier& revocation) {
    const auto& path = sig.getCertificatePath();
    // No validated path means no issuer to rely on, so the signer stays unchecked.
    if (path.empty()) return;
    try {
        // The verifier gets the certificate followed by its issuer. A path of a single certificate
        // has no other issuer, so that certificate fills both places.
        const std::array<platform::X509CertificatePtr, 2> chain{path.front(), path.size() > 1 ? path[1] : path.front()};
        const bool good = revocation.verify(chain);
        // The result fields change only after verify has returned. If it throws, the checked flag
        // is not set and the report does not present the earlier "not revoked" value as a finding.
        sig.setCertificateRevoked(!good);
        sig.setRevocationChecked(true);
    } catch (const std::exception&) {
        // Could not be checked: the report says so.
    }
}

FileValidationResultSignature validateSigner(const platform::cms::CheckedPackage& package, std::size_t index,
                                             const digitalsignatures::cert::CertificateVerifier* revocation,
                                             const platform::TrustAnchors& anchors) {
    FileValidationResultSignature sig;
    sig.setValid(true);
    // Records that a check was asked for, apart from whether it could be done, so the two cases
    // remain distinguishable.
    sig.setRevocationRequested(revocation != nullptr);
    try {
        const auto signer = package.view().signerInfo(index);
        readSignedAttributes(signer, sig);
        sig.setTimestamped(carriesTimeStamp(signer));
        platform::cms::SignerCheckOptions options;
        // The options hold a pointer, not a copy; the caller's anchors outlive the check.
        options.anchors = &anchors;
        const auto verdict = platform::cms::checkSigner(package, index, options);
        sig.setCertificate(verdict.certificate);
        // A starting value for a signer whose certificate was found. It means something only
        // together with the revocation checked flag, which checkRevocation sets.
        if (sig.getCertificate()) sig.setCertificateRevoked(false);
        // Covers the signature alone. Trust, certificate binding, policy hash and time stamps keep
        // verdicts of their own, so a signature can be compatible with its content and still be
        // reported as untrusted.
        sig.setValid(verdict.signature.isValid());
        sig.setSigningCertificateBinding(verdict.signingCertificate);
        sig.setCertificateTrust(verdict.trust);
        // Must come before checkRevocation, which reads the path back from the entry and does
        // nothing when it is empty.
        sig.setCertificatePath(verdict.path);
        readTimeStamps(verdict, sig);
        if (revocation != nullptr) checkRevocation(sig, *revocation);
    } catch (const std::exception& e) {
        // Whatever was read before the failure stays in the entry, and the entry is still
        // returned, so the result has one per signer even when some cannot be read.
        sig.setValid(false);
        sig.setCertificateTrust(cms::Verdict::notChecked(std::string("the signer could not be read: ") + e.what()));
    }
    return sig;
}

// The TSA name the token carries, else the subject of its certificate.
std::string tsaName(const FileValidationResultSignature& sig) {
    // Needs a token to be present; printReport tests for it before calling.
    const auto& token = *sig.getTimestampToken();
    const GENERAL_NAME* name = TS_TST_INFO_get_tsa(token.native());
    // Only the directory name form can be printed as a distinguished name, so other forms fall
    // through to the certificate. The pointer belongs to the token and must not be freed here.
    if (name != nullptr && name->type == GEN_DIRNAME) return platform::x500Text(name->d.directoryName);
    if (sig.getTimestampCertificate()) return sig.getTimestampCertificate()->getSubjectDN();
    return "null";
}

std::string signerName(const FileValidationResultSignature& sig) {
    if (!sig.getCertificate()) return "null";
    try {
        // Throwing is the expected way out for a certificate that is not of this kind, not an
        // error for the report. The fallback prefers the common name and uses the full subject
        // when there is none.
        return sig.getCertificateICPBrasilPF()->getSubjectDN();
    } catch (const std::exception&) {
        // A company's or another certificate: its common name.
        return sig.getCertificate()->getSubjectCommonName().value_or(sig.getCertificate()->getSubjectDN());
    }
}

}  // namespace

FileValidationResult P7SValidatorUtil::validateP7S(std::span<const std::uint8_t> signature) {
    // Each shorter overload supplies one default and passes on to the next, so all of them end in
    // the four-argument one. No content is nullopt, which is different from content that is empty.
    return validateP7S(signature, std::nullopt);
}

FileValidationResult P7SValidatorUtil::validateP7S(std::span<const std::uint8_t> signature,
                                                   std::optional<std::span<const std::uint8_t>> content) {
    return validateP7S(signature, content, nullptr);
}

FileValidationResult P7SValidatorUtil::validateP7S(std::span<const std::uint8_t> signature,
                                                   std::optional<std::span<const std::uint8_t>> content,
                                                   const cert::CertificateVerifier* revocation) {
    return validateP7S(signature, content, revocation, platform::TrustAnchors::embedded());
}

FileValidationResult P7SValidatorUtil::validateP7S(std::span<const std::uint8_t> signature,
                                                   std::optional<std::span<const std::uint8_t>> content,
                                                   const cert::CertificateVerifier* revocation,
                                                   const platform::TrustAnchors& anchors) {
    BouncyCastleProviderHelper::ensureRegistered();
    // Outside the per-signer handling on purpose of scope: what it throws concerns the whole
    // package, so no result is returned.
    const auto package = platform::cms::CheckedPackage::read(signature, content);
    FileValidationResult result;
    for (std::size_t i = 0; i < package.signerCount(); ++i)
        result.getSignatures().push_back(validateSigner(package, i, revocation, anchors));
    return result;
}

void P7SValidatorUtil::printReport(const FileValidationResult& result, std::ostream& out) {
    out << "Encontradas " << result.getSignatures().size() << " assinaturas\n";
    for (const auto& sig : result.getSignatures()) {
        out << kRule << '\n';
        out << "Assinatura de " << signerName(sig) << '\n';
        out << "Assinatura efetuada em "
            << (sig.getSigningDate() ? platform::defaultDateText(*sig.getSigningDate()) : std::string("null")) << '\n';
        // Tested first because the revoked flag is also false when no check took place.
        if (!sig.isRevocationChecked()) out << kNotChecked << '\n';
        else out << (sig.isCertificateRevoked() ? kRevoked : kNotRevoked) << '\n';
        if (sig.getPolitica()) out << "Assinatura criada de acordo com a PA " << sig.getPolitica()->getName() << '\n';
        else out << kNoPolicy << '\n';
        // Asks for a stamp that holds, not just one that is present. A signer whose only stamp
        // fails therefore gets the "not stamped" line here and the reason for the refusal further
        // down.
        if (sig.isTimestampVerified() && sig.getTimestampToken()) {
            out << kStamped << '\n';
            out << "O carimbo do tempo foi efetuado em " << platform::defaultDateText(sig.getTimestampToken()->genTime())
                << '\n';
            out << "O carimbo do tempo foi assinado por " << tsaName(sig) << '\n';
        } else {
            out << kNotStamped << '\n';
        }
        out << (sig.isValid() ? kCompatible : kIncompatible) << '\n';
        // Printed for a trust verdict that was not checked as well as for one that is not valid,
        // so an unreadable signer shows its error here.
        if (!sig.getCertificateTrust().isValid()) out << kUntrusted << sig.getCertificateTrust().reason << '\n';
        // The verdict has three states. Not valid prints its reason; neither valid nor invalid
        // means the attribute is missing, which is said only when there is a certificate it could
        // have named.
        if (sig.getSigningCertificateBinding().isNotValid())
            out << kUnbound << sig.getSigningCertificateBinding().reason << '\n';
        else if (!sig.getSigningCertificateBinding().isValid() && sig.getCertificate())
            out << kUnboundMissing << '\n';
        if (sig.getPolitica() && sig.getPolicyHash().isNotValid()) out << kPolicyHash << sig.getPolicyHash().reason << '\n';
        if (sig.isPolicyRepeated()) out << kPolicyRepeated << '\n';
        for (const auto& failure : sig.getTimestampFailures()) out << kStampRefused << failure << '\n';
        out << kRule << '\n';
    }
}

int P7SValidatorUtil::main(int argc, const char* const* argv) {
    return platform::runConsoleProgram(
        "P7SValidatorUtil",
        "P7SValidatorUtil --signature=FILE [--content=FILE] [--anchors=CAS.pem] [--check-revocation=crl|ocsp]", [&] {
        const platform::CommandLine line(argc, argv, {"signature", "content", "anchors", "check-revocation"});
        // Stays null without the option, which is how validateP7S is told to leave revocation out.
        std::unique_ptr<cert::CertificateVerifier> revocation;
        if (const auto kind = line.get("check-revocation")) {
            if (*kind == "crl") revocation = std::make_unique<cert::impl::CRLCertificateVerifier>();
            else if (*kind == "ocsp") revocation = std::make_unique<cert::impl::OCSPCertificateVerifier>();
            else throw platform::UsageError("--check-revocation takes crl or ocsp");
        }
        const auto anchors = platform::TrustAnchors::fromSetting(line.get("anchors"));
        const Bytes signature = platform::readFileBytes(line.require("signature"));
        std::optional<Bytes> content;
        // A missing option leaves this empty, while an empty file gives present content of zero
        // bytes; the two are passed on as different cases.
        if (const auto path = line.get("content")) content = platform::readFileBytes(*path);
        // The spans and pointers passed here only borrow from the locals above, which live until
        // the program body returns.
        const auto result =
            validateP7S(signature,
                        content ? std::optional<std::span<const std::uint8_t>>(*content) : std::nullopt,
                        revocation.get(), *anchors);
        // Printed before the exit code is decided, so a run that ends in 1 still shows its
        // findings.
        printReport(result, std::cout);
        std::cout.flush();
        // No signer vouches for nothing.
        if (result.getSignatures().empty()) return 1;
        for (const auto& sig : result.getSignatures())
            if (!sig.isSignatureValid()) return 1;
        return platform::EXIT_DONE;
    });
}

}  // namespace digitalsignatures::util
