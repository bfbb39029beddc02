/*
 * Builds and signs X.509 certificates with OpenSSL and returns each with its subject's private
 * key. build completes the request, picks the version-1 or version-3 path and wraps failures other
 * than lack of memory in CertificateException. Both paths fill an X509 through setBody, set the
 * issuer name and pass it to signCertificate, which has the key sign the encoded inner part and
 * assembles the outer DER by hand. The version-3 path adds its extensions before that step,
 * because the signature covers only what is already in place. Ownership passes from a smart
 * pointer by release once another OpenSSL object has taken the value.
 */
#include "digitalsignatures/cert/impl/BouncyCastleCertificateBuilder.hpp"

#include <chrono>
#include <new>
#include <stdexcept>
#include <string>

#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include "digitalsignatures/cert/CertificateException.hpp"
#include "digitalsignatures/cert/impl/BouncyCastleCertificateHelper.hpp"
#include "digitalsignatures/util/ConditionUtils.hpp"
#include "digitalsignatures/util/SecurityUtils.hpp"
#include "platform/Narrow.hpp"
#include "platform/DigestAlgorithm.hpp"
#include "platform/Intl.hpp"

namespace digitalsignatures::cert::impl {

namespace {

namespace ossl = platform::ossl;

using Ia5Ptr = std::unique_ptr<ASN1_IA5STRING, ossl::Deleter<ASN1_IA5STRING_free>>;
using GeneralNamePtr = std::unique_ptr<GENERAL_NAME, ossl::Deleter<GENERAL_NAME_free>>;
using KeyUsagePtr = std::unique_ptr<ASN1_BIT_STRING, ossl::Deleter<ASN1_BIT_STRING_free>>;
using AlgorPtr = std::unique_ptr<X509_ALGOR, ossl::Deleter<X509_ALGOR_free>>;
using AuthorityKeyIdPtr = std::unique_ptr<AUTHORITY_KEYID, ossl::Deleter<AUTHORITY_KEYID_free>>;
using BasicConstraintsPtr = std::unique_ptr<BASIC_CONSTRAINTS, ossl::Deleter<BASIC_CONSTRAINTS_free>>;
using ExtendedKeyUsagePtr = std::unique_ptr<EXTENDED_KEY_USAGE, ossl::Deleter<EXTENDED_KEY_USAGE_free>>;
using CrlDistPointsPtr = std::unique_ptr<CRL_DIST_POINTS, ossl::Deleter<CRL_DIST_POINTS_free>>;
using InfoAccessPtr = std::unique_ptr<AUTHORITY_INFO_ACCESS, ossl::Deleter<AUTHORITY_INFO_ACCESS_free>>;

// The extension writers dereference the optional as soon as this returns false, so an absent text
// has to count as blank.
bool isBlank(const std::optional<std::string>& text) { return !util::ConditionUtils::isNotEmpty(text); }

// Each UTF-16 unit of the text cut to its low eight bits, as the classic
// IA5String constructor does (ASCII passes unchanged).
Ia5Ptr ia5(std::string_view text) {
    // Works on UTF-16 units and not on the UTF-8 input bytes: "é" is C3 A9 in UTF-8 but the one
    // unit 00E9, and so becomes the one byte E9. A unit above FF loses its high half, as 20AC
    // becomes AC.
    const icu::UnicodeString units = platform::intl::fromUtf8(text);
    std::string bytes(static_cast<std::size_t>(units.length()), '\0');
    for (int i = 0; i < units.length(); ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(units.charAt(i) & 0xFF);
    Ia5Ptr out(ossl::check(ASN1_IA5STRING_new(), "ASN1_IA5STRING_new"));
    ossl::check(ASN1_STRING_set(out.get(), bytes.data(), platform::narrow<int>(bytes.size(), "text length")), "ASN1_STRING_set");
    return out;
}

// Fits only the name types whose value is an IA5String, such as GEN_EMAIL and GEN_URI, because the
// value is stored untyped. GENERAL_NAME_set0_value takes ownership of the string, hence the
// release.
GeneralNamePtr generalName(int type, std::string_view text) {
    GeneralNamePtr name(ossl::check(GENERAL_NAME_new(), "GENERAL_NAME_new"));
    GENERAL_NAME_set0_value(name.get(), type, ia5(text).release());
    return name;
}

// A dotted identifier: first arc 0 to 2, then digits separated by single
// dots. Anything else is refused before OpenSSL reads it as a name.
ossl::Asn1ObjectPtr objectIdentifier(std::string_view text) {
    // The length test comes first, so the fixed positions and the loop's text[i - 1] stay inside
    // the text. "2.5.29" passes, "1..2" fails at its second dot and "1.2." at its last character.
    bool valid = text.size() >= 3 && text[0] >= '0' && text[0] <= '2' && text[1] == '.' && text.back() != '.';
    for (std::size_t i = 2; valid && i < text.size(); ++i) {
        const char c = text[i];
        valid = (c >= '0' && c <= '9') || (c == '.' && text[i - 1] != '.');
    }
    if (!valid) throw std::invalid_argument("not an object identifier: " + std::string(text));
    // The 1 limits OpenSSL to the numeric form. It can still refuse a text that passed the check
    // above: "1.40" is well formed, but a second arc under 0 or 1 must be below 40.
    ossl::Asn1ObjectPtr oid(OBJ_txt2obj(std::string(text).c_str(), 1));
    if (!oid) throw ossl::OpenSslError("OBJ_txt2obj");
    return oid;
}

// Encodes the value into the certificate and leaves it with the caller, who still frees it. The
// pointer is untyped, so it must be the structure OpenSSL expects for the nid. X509V3_ADD_DEFAULT
// fails when the extension is already there, so one nid can be added only once per certificate.
void addExtension(X509* certificate, int nid, void* value, bool critical) {
    ossl::check(X509_add1_ext_i2d(certificate, nid, value, critical ? 1 : 0, X509V3_ADD_DEFAULT), "X509_add1_ext_i2d");
}

void addIa5Extension(X509* certificate, int nid, std::string_view text) {
    // The temporary string lives to the end of the statement, long enough for addExtension to
    // encode it.
    addExtension(certificate, nid, ia5(text).get(), false);
}

ASN1_TIME* setTime(ASN1_TIME* target, platform::DateValue date) {
    using namespace std::chrono;
    // Rounds down to whole seconds, also before 1970: -1.5 s becomes -2, where a plain cast would
    // give -1.
    const auto seconds = floor<std::chrono::seconds>(date).time_since_epoch().count();
    return ossl::check(ASN1_TIME_set(target, static_cast<time_t>(seconds)), "ASN1_TIME_set");
}

// Version, serial number, validity, subject and public key.
void setBody(X509* certificate, const BouncyCastleCertificateBuilderRequest& request, long version) {
    // The version is the encoded number, one less than the usual name: X509_VERSION_1 is 0 and
    // X509_VERSION_3 is 2. The issuer name is left to the callers, since its source differs
    // between them.
    ossl::check(X509_set_version(certificate, version), "X509_set_version");
    ossl::Asn1IntegerPtr serial(
        ossl::check(BN_to_ASN1_INTEGER(request.getSerialNumber().native(), nullptr), "BN_to_ASN1_INTEGER"));
    ossl::check(X509_set_serialNumber(certificate, serial.get()), "X509_set_serialNumber");
    // The getm functions return the certificate's own time fields, so setTime writes in place and
    // nothing has to be freed.
    setTime(X509_getm_notBefore(certificate), request.getNotBefore());
    setTime(X509_getm_notAfter(certificate), request.getNotAfter());
    ossl::check(X509_set_subject_name(certificate, request.getSubjectAsX500Name().get()), "X509_set_subject_name");
    ossl::check(X509_set_pubkey(certificate, request.getPublicKey()->native()), "X509_set_pubkey");
}

// The AlgorithmIdentifier of a signature: RSA with NULL parameters, DSA and
// ECDSA without (RFC 3279, RFC 5758). The NONE rows have none.
void setSignatureAlgorithm(X509_ALGOR* algorithm, platform::SignatureScheme scheme) {
    const auto digest = platform::digestOf(scheme);
    const std::string_view keyAlgorithm = platform::keyAlgorithmOf(scheme);
    // A key algorithm other than RSA and DSA is looked up as elliptic curve.
    const int keyNid = keyAlgorithm == "RSA" ? NID_rsaEncryption
                       : keyAlgorithm == "DSA" ? NID_dsa
                                               : NID_X9_62_id_ecPublicKey;
    int signatureNid = NID_undef;
    // A scheme without a digest stops here before the optional is read. Otherwise digest and key
    // type are joined into one identifier, for example SHA-256 and RSA into
    // sha256WithRSAEncryption; a pair OpenSSL does not know is refused as well.
    if (!digest || !OBJ_find_sigid_by_algs(&signatureNid, EVP_MD_get_type(platform::evpMdOf(*digest)), keyNid))
        throw std::invalid_argument("no certificate signature algorithm for " +
                                    std::string(platform::algorithmName(scheme)));
    // V_ASN1_UNDEF leaves the parameters out altogether, while V_ASN1_NULL writes an explicit
    // NULL. The object from OBJ_nid2obj is one of OpenSSL's static ones, so handing it over costs
    // no copy.
    ossl::check(X509_ALGOR_set0(algorithm, OBJ_nid2obj(signatureNid), keyNid == NID_rsaEncryption ? V_ASN1_NULL : V_ASN1_UNDEF,
                                nullptr),
                "X509_ALGOR_set0");
}

// Writes a DER length. Below 128 it is the single byte itself; from there on a byte 0x80 plus the
// count of length bytes comes first, then those bytes with the highest in front.
void appendLength(std::vector<std::uint8_t>& out, std::size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    std::uint8_t bytes[sizeof(std::size_t)];
    int count = 0;
    // Collects the bytes lowest first and the last loop writes them in reverse. For 300, hex 12C,
    // it stores 2C and 01, so the output is 82 01 2C.
    for (std::size_t n = length; n != 0; n >>= 8) bytes[count++] = static_cast<std::uint8_t>(n & 0xFF);
    out.push_back(static_cast<std::uint8_t>(0x80 | count));
    while (count > 0) out.push_back(bytes[--count]);
}

template <typename T, typename Encode>
std::vector<std::uint8_t> der(T* value, Encode i2d, const char* function) {
    // With a null pointer passed in, the i2d function allocates the buffer itself and leaves the
    // pointer at its start. The owner below frees that buffer even if copying it into the vector
    // throws.
    unsigned char* bytes = nullptr;
    const int n = ossl::check(i2d(value, &bytes), function);
    const ossl::BufferPtr<unsigned char> owned(bytes);
    return std::vector<std::uint8_t>(bytes, bytes + n);
}

// Signs the to-be-signed part with the key (any platform key: in software,
// in a store or on a token) and reads the finished certificate back.
platform::X509CertificatePtr signCertificate(X509* certificate, const platform::PrivateKey& key,
                                             sign::SignatureType type) {
    const platform::SignatureScheme scheme = sign::getSignatureScheme(type);
    // One AlgorithmIdentifier serves both places, inside the signed part and beside the signature,
    // because X.509 requires the two to be equal.
    AlgorPtr algorithm(ossl::check(X509_ALGOR_new(), "X509_ALGOR_new"));
    setSignatureAlgorithm(algorithm.get(), scheme);
    // OpenSSL sets the inner algorithm only while signing with a key of its
    // own; the field is the certificate's own storage.
    ossl::check(X509_ALGOR_copy(const_cast<X509_ALGOR*>(X509_get0_tbs_sigalg(certificate)), algorithm.get()),
                "X509_ALGOR_copy");
    // Must follow the copy above, because the algorithm is part of the signed bytes. The re form
    // encodes the fields afresh instead of reusing a cached encoding.
    const auto tbs = der(certificate, i2d_re_X509_tbs, "i2d_re_X509_tbs");
    // The key receives the whole encoded part together with the scheme, not a digest made here.
    const auto signature = key.sign(scheme, tbs);
    const auto algorithmDer = der(algorithm.get(), i2d_X509_ALGOR, "i2d_X509_ALGOR");

    // Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, BIT STRING }
    std::vector<std::uint8_t> body;
    // The 16 leaves room for what is added around the three parts: the tag, at most nine length
    // bytes with a 64-bit size, and the unused-bits byte.
    body.reserve(tbs.size() + algorithmDer.size() + signature.size() + 16);
    body.insert(body.end(), tbs.begin(), tbs.end());
    body.insert(body.end(), algorithmDer.begin(), algorithmDer.end());
    body.push_back(0x03);
    // The extra 1 counts the unused-bits byte that opens a BIT STRING's content. A 256-byte
    // signature thus has length 257, written as 82 01 01.
    appendLength(body, signature.size() + 1);
    body.push_back(0x00);  // no unused bits
    body.insert(body.end(), signature.begin(), signature.end());
    std::vector<std::uint8_t> encoded;
    encoded.reserve(body.size() + 8);
    // The outer SEQUENCE header needs the length of the complete body, so the body is built first
    // and copied in behind it.
    encoded.push_back(0x30);
    appendLength(encoded, body.size());
    encoded.insert(encoded.end(), body.begin(), body.end());
    return util::SecurityUtils::getCertificateFromFile(encoded, CertificateType::X509);
}

// Pairs the certificate with the subject's private key, even when an issuer's key signed it. The
// chain holds the new certificate alone; the issuer's certificates are not appended.
PrivateKeyHolder holderOf(const BouncyCastleCertificateBuilderRequest& request, platform::X509CertificatePtr certificate) {
    return PrivateKeyHolder(request.getPrivateKey(), {std::move(certificate)}, "unnamed");
}

// Hashes the certificate's public key bits with SHA-1, which gives a 20-byte identifier. The
// public key must already be set, so a certificate under construction has to pass through setBody
// first.
ossl::Asn1OctetStringPtr keyIdentifierOf(const X509* certificate) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ossl::check(X509_pubkey_digest(certificate, EVP_sha1(), md, &length), "X509_pubkey_digest");
    ossl::Asn1OctetStringPtr id(ossl::check(ASN1_OCTET_STRING_new(), "ASN1_OCTET_STRING_new"));
    ossl::check(ASN1_OCTET_STRING_set(id.get(), md, platform::narrow<int>(length, "key identifier")), "ASN1_OCTET_STRING_set");
    return id;
}

}  // namespace

const BouncyCastleCertificateBuilder& BouncyCastleCertificateBuilder::getInstance() {
    // Created on the first call; the language makes that initialisation happen once even when
    // several threads arrive together.
    static const BouncyCastleCertificateBuilder instance;
    return instance;
}

PrivateKeyHolder BouncyCastleCertificateBuilder::build(const CertificateBuilderRequest& request) const {
    try {
        // Completed inside the try, so a failure while filling in defaults, such as key
        // generation, is wrapped like one from signing.
        const BouncyCastleCertificateBuilderRequest completed(request);
        return completed.getVersion() == CertificateVersionType::V3 ? buildV3Certificate(completed)
                                                                     : buildV1Certificate(completed);
    } catch (const std::bad_alloc&) {
        // Running out of memory passes through unchanged, as wrapping it would need further
        // allocation.
        throw;
    } catch (...) {
        throw CertificateException(std::current_exception());
    }
}

PrivateKeyHolder BouncyCastleCertificateBuilder::buildV1Certificate(
    const BouncyCastleCertificateBuilderRequest& request) const {
    ossl::X509Ptr certificate(ossl::check(X509_new(), "X509_new"));
    setBody(certificate.get(), request, X509_VERSION_1);
    // The issuer name comes from the request even when an issuer key holder is present, and it
    // must be set before signing because the signature covers it.
    ossl::check(X509_set_issuer_name(certificate.get(), request.getIssuerAsX500Name().get()), "X509_set_issuer_name");
    return holderOf(request, signCertificate(certificate.get(), *request.getPrivateKey(), request.getSignType()));
}

PrivateKeyHolder BouncyCastleCertificateBuilder::buildV3Certificate(
    const BouncyCastleCertificateBuilderRequest& request) const {
    ossl::X509Ptr certificate(ossl::check(X509_new(), "X509_new"));
    setBody(certificate.get(), request, X509_VERSION_3);

    const auto issuerKey = request.getIssuerPrivateKey();
    const auto issuerCertificate = request.getIssuerCertificate();
    // Both parts are needed to issue under another certificate. A holder without a private key
    // falls back to the request's own key and issuer name, while one without a certificate has
    // already thrown in getIssuerCertificate.
    const bool issued = issuerKey && issuerCertificate;
    if (issued) {
        // The issuer's subject as it is encoded, so that chains match byte for byte.
        ossl::check(X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuerCertificate->native())),
                    "X509_set_issuer_name");
        AuthorityKeyIdPtr authority(ossl::check(AUTHORITY_KEYID_new(), "AUTHORITY_KEYID_new"));
        // The issuer's own subject key identifier is preferred, whatever way it was computed, so
        // that the two extensions match. It is duplicated because the pointer belongs to the
        // issuer's certificate, while authority frees its keyid.
        if (const ASN1_OCTET_STRING* id = X509_get0_subject_key_id(issuerCertificate->native())) {
            authority->keyid = ossl::check(ASN1_OCTET_STRING_dup(id), "ASN1_OCTET_STRING_dup");
        } else {
            authority->keyid = keyIdentifierOf(issuerCertificate->native()).release();
        }
        addExtension(certificate.get(), NID_authority_key_identifier, authority.get(), false);
    } else {
        ossl::check(X509_set_issuer_name(certificate.get(), request.getIssuerAsX500Name().get()),
                    "X509_set_issuer_name");
    }
    // Relies on setBody having stored the subject's public key. An issuer certificate made here
    // carries this value, and certificates issued under it pick it up as their authority key
    // identifier.
    addExtension(certificate.get(), NID_subject_key_identifier, keyIdentifierOf(certificate.get()).get(), false);

    // The call order is the order of the extensions in the encoded certificate. The writers are
    // virtual, so an override must keep to identifiers that no other writer adds, or addExtension
    // fails.
    addV3KeyUsage(certificate.get(), request);
    addV3ExtendedKeyUsage(certificate.get(), request);
    addV3CertificatePolicies(certificate.get(), request);
    addV3OtherNames(certificate.get(), request);
    addV3Comment(certificate.get(), request);
    addV3CRLDistPoint(certificate.get(), request);
    addV3OcspUrl(certificate.get(), request);
    addV3PolicyUrl(certificate.get(), request);
    addV3CAExtensions(certificate.get(), request);

    const platform::PrivateKey& signingKey = issued ? *issuerKey : *request.getPrivateKey();
    auto built = signCertificate(certificate.get(), signingKey, request.getSignType());
    // Uses the public key from the issuer's certificate, so this tests that the holder's private
    // key and certificate belong together before the result is handed out.
    if (issued) built->verify(issuerCertificate->getPublicKey().get());
    return holderOf(request, std::move(built));
}

void BouncyCastleCertificateBuilder::addV3KeyUsage(X509* certificate,
                                                   const BouncyCastleCertificateBuilderRequest& request) const {
    // A CA gets this extension even when the request names no usages.
    if (!request.isCa() && request.getKeyUsage().empty()) return;
    KeyUsagePtr bits(ossl::check(ASN1_BIT_STRING_new(), "ASN1_BIT_STRING_new"));
    // For a CA the requested usages are ignored and this fixed set of seven is written instead.
    if (request.isCa()) {
        for (KeyUsageType type : {KeyUsageType::DIGITAL_SIGNATURE, KeyUsageType::NON_REPUDIATION,
                                  KeyUsageType::KEY_ENCIPHERMENT, KeyUsageType::DATA_ENCIPHERMENT,
                                  KeyUsageType::KEY_AGREEMENT, KeyUsageType::KEY_CERT_SIGN, KeyUsageType::CRL_SIGN})
            ossl::check(ASN1_BIT_STRING_set_bit(bits.get(), BouncyCastleCertificateHelper::toKeyUsage(type), 1),
                        "ASN1_BIT_STRING_set_bit");
    } else {
        // toKeyUsage supplies a bit number, not a mask. Bit 0 is the highest bit of the first
        // byte, so bit 5 alone gives the byte 04.
        for (KeyUsageType type : request.getKeyUsage())
            ossl::check(ASN1_BIT_STRING_set_bit(bits.get(), BouncyCastleCertificateHelper::toKeyUsage(type), 1),
                        "ASN1_BIT_STRING_set_bit");
    }
    addExtension(certificate, NID_key_usage, bits.get(), true);
}

void BouncyCastleCertificateBuilder::addV3ExtendedKeyUsage(X509* certificate,
                                                           const BouncyCastleCertificateBuilderRequest& request) const {
    if (request.getExtendedKeyUsage().empty()) return;
    ExtendedKeyUsagePtr purposes(ossl::check(sk_ASN1_OBJECT_new_null(), "sk_ASN1_OBJECT_new_null"));
    for (ExtendedKeyUsageType type : request.getExtendedKeyUsage()) {
        auto oid = objectIdentifier(BouncyCastleCertificateHelper::toExtendedKeyUsage(type));
        ossl::check(sk_ASN1_OBJECT_push(purposes.get(), oid.get()), "sk_ASN1_OBJECT_push");
        // Released only after the push has succeeded; if it fails, oid still owns the object and
        // frees it.
        oid.release();
    }
    // Marked critical, so software that does not understand the extension has to reject the
    // certificate.
    addExtension(certificate, NID_ext_key_usage, purposes.get(), true);
}

void BouncyCastleCertificateBuilder::addV3CertificatePolicies(
    X509* certificate, const BouncyCastleCertificateBuilderRequest& request) const {
    if (request.getCertificatePolicies().empty()) return;
    ossl::CertificatePoliciesPtr policies(ossl::check(sk_POLICYINFO_new_null(), "sk_POLICYINFO_new_null"));
    for (const auto& [oid, text] : request.getCertificatePolicies()) {
        POLICYINFO* info = ossl::check(POLICYINFO_new(), "POLICYINFO_new");
        // Until the push succeeds nothing owns info, so the failure branch frees it by hand.
        // Afterwards it belongs to policies, also while its fields are still being filled.
        if (!sk_POLICYINFO_push(policies.get(), info)) {
            POLICYINFO_free(info);
            throw ossl::OpenSslError("sk_POLICYINFO_push");
        }
        ASN1_OBJECT_free(info->policyid);
        info->policyid = objectIdentifier(oid).release();
    }
    addExtension(certificate, NID_certificate_policies, policies.get(), false);
}

void BouncyCastleCertificateBuilder::addV3OtherNames(X509* certificate,
                                                     const BouncyCastleCertificateBuilderRequest& request) const {
    // The e-mail address and the other names share one extension, since a second subjectAltName
    // could not be added. It is left out when there are neither.
    if (isBlank(request.getEmail()) && request.getOtherNames().empty()) return;
    ossl::GeneralNamesPtr names(ossl::check(GENERAL_NAMES_new(), "GENERAL_NAMES_new"));
    // Takes the name by value and lets go of it only once the stack has accepted it, so a failed
    // push still frees it.
    const auto push = [&](GeneralNamePtr name) {
        ossl::check(sk_GENERAL_NAME_push(names.get(), name.get()), "sk_GENERAL_NAME_push");
        name.release();
    };
    if (!isBlank(request.getEmail())) push(generalName(GEN_EMAIL, *request.getEmail()));
    for (const auto& [oid, value] : request.getOtherNames()) {
        // A missing value is refused, whereas an empty one passes and gives an OCTET STRING of
        // length zero.
        if (!value) throw std::invalid_argument("otherName " + oid + " has no value");
        // otherName ::= SEQUENCE { type-id, [0] EXPLICIT OCTET STRING of the text's bytes }
        ossl::Asn1OctetStringPtr octets(ossl::check(ASN1_OCTET_STRING_new(), "ASN1_OCTET_STRING_new"));
        ossl::check(ASN1_OCTET_STRING_set(octets.get(), reinterpret_cast<const unsigned char*>(value->data()),
                                          platform::narrow<int>(value->size(), "otherName length")),
                    "ASN1_OCTET_STRING_set");
        ossl::Asn1TypePtr any(ossl::check(ASN1_TYPE_new(), "ASN1_TYPE_new"));
        // Takes over the octets and returns no status, so they can be released in the call itself.
        ASN1_TYPE_set(any.get(), V_ASN1_OCTET_STRING, octets.release());
        auto type = objectIdentifier(oid);
        GeneralNamePtr name(ossl::check(GENERAL_NAME_new(), "GENERAL_NAME_new"));
        // On success name owns both type and any, hence the two releases below; before that each
        // pointer still frees its own object.
        ossl::check(GENERAL_NAME_set0_othername(name.get(), type.get(), any.get()), "GENERAL_NAME_set0_othername");
        type.release();
        any.release();
        push(std::move(name));
    }
    addExtension(certificate, NID_subject_alt_name, names.get(), false);
}

void BouncyCastleCertificateBuilder::addV3Comment(X509* certificate,
                                                  const BouncyCastleCertificateBuilderRequest& request) const {
    if (isBlank(request.getComment())) return;
    addIa5Extension(certificate, NID_netscape_comment, *request.getComment());
}

void BouncyCastleCertificateBuilder::addV3CRLDistPoint(X509* certificate,
                                                       const BouncyCastleCertificateBuilderRequest& request) const {
    // A blank address skips both extensions written below, which carry the same text.
    if (isBlank(request.getCrlDistPoint())) return;
    const std::string& url = *request.getCrlDistPoint();
    CrlDistPointsPtr points(ossl::check(sk_DIST_POINT_new_null(), "sk_DIST_POINT_new_null"));
    DIST_POINT* point = ossl::check(DIST_POINT_new(), "DIST_POINT_new");
    if (!sk_DIST_POINT_push(points.get(), point)) {
        DIST_POINT_free(point);
        throw ossl::OpenSslError("sk_DIST_POINT_push");
    }
    point->distpoint = ossl::check(DIST_POINT_NAME_new(), "DIST_POINT_NAME_new");
    // Selects which member of the name union is in use. It has to agree with the fullname list
    // filled next, as encoding and freeing go by this number.
    point->distpoint->type = 0;  // fullName
    point->distpoint->name.fullname = ossl::check(GENERAL_NAMES_new(), "GENERAL_NAMES_new");
    auto uri = generalName(GEN_URI, url);
    ossl::check(sk_GENERAL_NAME_push(point->distpoint->name.fullname, uri.get()), "sk_GENERAL_NAME_push");
    uri.release();
    addExtension(certificate, NID_crl_distribution_points, points.get(), false);
    // The older browsers' copy, under its own identifier (nsRevocationUrl).
    addIa5Extension(certificate, NID_netscape_revocation_url, url);
}

void BouncyCastleCertificateBuilder::addV3OcspUrl(X509* certificate,
                                                  const BouncyCastleCertificateBuilderRequest& request) const {
    if (isBlank(request.getOcspURL())) return;
    InfoAccessPtr access(ossl::check(sk_ACCESS_DESCRIPTION_new_null(), "sk_ACCESS_DESCRIPTION_new_null"));
    ACCESS_DESCRIPTION* description = ossl::check(ACCESS_DESCRIPTION_new(), "ACCESS_DESCRIPTION_new");
    // The same hand-over as for a distribution point: freed by hand if the push fails, owned by
    // access afterwards.
    if (!sk_ACCESS_DESCRIPTION_push(access.get(), description)) {
        ACCESS_DESCRIPTION_free(description);
        throw ossl::OpenSslError("sk_ACCESS_DESCRIPTION_push");
    }
    ASN1_OBJECT_free(description->method);
    // A static OpenSSL object, so it needs no copy, and freeing the description later leaves it
    // alone.
    description->method = OBJ_nid2obj(NID_ad_OCSP);
    GENERAL_NAME_free(description->location);
    description->location = generalName(GEN_URI, *request.getOcspURL()).release();
    addExtension(certificate, NID_info_access, access.get(), false);
}

void BouncyCastleCertificateBuilder::addV3PolicyUrl(X509* certificate,
                                                    const BouncyCastleCertificateBuilderRequest& request) const {
    if (isBlank(request.getPolicyURL())) return;
    // The address goes into the Netscape policy extension and is independent of the identifiers
    // written by addV3CertificatePolicies.
    addIa5Extension(certificate, NID_netscape_ca_policy_url, *request.getPolicyURL());
}

void BouncyCastleCertificateBuilder::addV3CAExtensions(X509* certificate,
                                                       const BouncyCastleCertificateBuilderRequest& request) const {
    // A certificate that is not a CA gets no basic constraints at all, rather than an explicit
    // false.
    if (!request.isCa()) return;
    BasicConstraintsPtr constraints(ossl::check(BASIC_CONSTRAINTS_new(), "BASIC_CONSTRAINTS_new"));
    // 0xFF is how DER writes true. The path length stays unset, so the certificate puts no limit
    // on the number of CAs below it.
    constraints->ca = 0xFF;
    addExtension(certificate, NID_basic_constraints, constraints.get(), true);
}

}  // namespace digitalsignatures::cert::impl
