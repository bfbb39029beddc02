/*
 * Builds the signed attribute that names a signature policy, by two routes that meet in
 * policyAttribute. The fixed route takes the policy OID and hash from constants, while the file
 * route takes the OID, hash algorithm and hash from the policy factory's parsed tree. Both ask
 * PolicyFactory::getUrl for the URI on each call, so nothing is cached here. The public methods
 * only pick a route and a policy; the 2.3 policies have no constants and are served by the file
 * route alone.
 */
#include "digitalsignatures/sign/SignaturePolicyIdentifierAttribute.hpp"

#include <array>
#include <cstdint>
#include <span>

#include "digitalsignatures/sign/policy/PolicyFactory.hpp"
#include "platform/DerWriter.hpp"

namespace digitalsignatures::sign {

namespace {

namespace der = platform::der;
using policy::PolicyFactory;
using Policies = PolicyFactory::Policies;

// The type of the attribute itself; the policy's own OID goes inside the value.
constexpr std::string_view kSigPolicyId = "1.2.840.113549.1.9.16.2.15";
constexpr std::string_view kSpqEtsUri = "1.2.840.113549.1.9.16.5.1";
constexpr std::string_view kSha1 = "1.3.14.3.2.26";
constexpr std::string_view kSha256 = "2.16.840.1.101.3.4.2.1";

// The policy hashes the embedded AD-RB and AD-RT 1.1 and 2.1 files store.
constexpr std::array<std::uint8_t, 20> kRb11 = {0x39, 0x7E, 0x6E, 0xA8, 0x50, 0xC7, 0x8A, 0xC4, 0x4E, 0x7F,
                                                0x38, 0x72, 0xDB, 0x36, 0x9E, 0xDF, 0xEC, 0xB5, 0x0E, 0x63};
constexpr std::array<std::uint8_t, 20> kRt11 = {0x64, 0xCD, 0xB3, 0xC7, 0x37, 0xD6, 0x12, 0x15, 0x88, 0x3C,
                                                0xDB, 0xC8, 0xE1, 0xFD, 0xD3, 0x47, 0x1B, 0xA7, 0x44, 0xC7};
// A 32-byte digest, so this one and kRt21 go with kSha256, as the 20-byte ones above go with
// kSha1; the callers of fixed keep that pairing.
constexpr std::array<std::uint8_t, 32> kRb21 = {0xDD, 0x57, 0xC9, 0x8A, 0x43, 0x13, 0xBC, 0x13, 0x98, 0xCE, 0x65,
                                                0x43, 0xD3, 0x80, 0x24, 0x58, 0x95, 0x7C, 0xF7, 0x16, 0xAE, 0x32,
                                                0x94, 0xEC, 0x4D, 0x8C, 0x26, 0x25, 0x12, 0x91, 0xE6, 0xC1};
constexpr std::array<std::uint8_t, 32> kRt21 = {0x21, 0x7D, 0x8E, 0x68, 0xB5, 0xDA, 0xFC, 0xA6, 0xBC, 0x72, 0xFE,
                                                0x61, 0x0E, 0x3E, 0xC9, 0xF9, 0xCB, 0x9F, 0x7D, 0x75, 0xB0, 0x99,
                                                0x09, 0x1C, 0x24, 0x10, 0x6F, 0x48, 0xA6, 0x52, 0x7A, 0x0F};

// SignaturePolicyId { sigPolicyId, OtherHashAlgAndValue { AlgorithmIdentifier
// { algorithm } (no parameters), hashValue }, { SigPolicyQualifierInfo {
// id-spq-ets-uri, IA5String uri } } }; hashValue is one OCTET STRING element.
platform::cms::Attribute policyAttribute(std::string_view policyOid, std::string_view hashAlgorithmOid,
                                         std::span<const std::uint8_t> hashValue, std::string_view uri) {
    // IA5String is a primitive type whose content is the URI's characters, so the bytes go in as
    // they stand, without a terminating zero.
    const auto uriText = der::element(der::TagClass::Universal, false, der::tag::Ia5String,
                                      std::span(reinterpret_cast<const std::uint8_t*>(uri.data()), uri.size()));
    const auto qualifier = der::sequence({der::oid(kSpqEtsUri), uriText});
    // hashValue must arrive with its tag and length: the 20 bytes of kRb11 come in as 22, 04 14
    // and then the digest.
    const auto hash = der::sequence({der::sequence({der::oid(hashAlgorithmOid)}), hashValue});
    const auto value = der::sequence({der::oid(policyOid), hash, der::sequence({qualifier})});
    return {std::string(kSigPolicyId), {value}};
}

// Turns a bare digest into the element policyAttribute expects. The file argument serves only to
// look up the URI; the policy tree is not consulted for the OID or the hash.
platform::cms::Attribute fixed(std::string_view policyOid, std::string_view hashAlgorithmOid,
                               std::span<const std::uint8_t> hash, Policies file) {
    return policyAttribute(policyOid, hashAlgorithmOid, der::octetString(hash), PolicyFactory::getUrl(file));
}

// From the factory's one parsed tree of the file; the URI host is read now.
platform::cms::Attribute fromFile(Policies file) {
    const SignaturePolicy& policy = PolicyFactory::getInstance().parsedPolicy(file);
    const auto& hash = policy.getSignPolicyHash();
    if (!hash || !hash->getDerOctetString()) throw platform::der::DerError("the policy file carries no hash");
    // The stored hash is already a complete OCTET STRING element, so it is passed on without
    // der::octetString; wrapping it again would nest one OCTET STRING in another and change the
    // signed bytes.
    return policyAttribute(*policy.getSignPolicyInfo()->getSignPolicyIdentifier()->getValue(),
                           *policy.getSignPolicyHashAlg()->getAlgorithm()->getValue(), *hash->getDerOctetString(),
                           PolicyFactory::getUrl(file));
}

}  // namespace

platform::cms::Attribute SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV11RB() {
    return fixed(PA_AD_RB_11, kSha1, kRb11, Policies::AD_RB_CADES_1_1);
}
platform::cms::Attribute SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV11RT() {
    return fixed(PA_AD_RT_11, kSha1, kRt11, Policies::AD_RT_CADES_1_1);
}
platform::cms::Attribute SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV21RB() {
    return fixed(PA_AD_RB_21, kSha256, kRb21, Policies::AD_RB_CADES_2_1);
}
platform::cms::Attribute SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV21RT() {
    return fixed(PA_AD_RT_21, kSha256, kRt21, Policies::AD_RT_CADES_2_1);
}
platform::cms::Attribute SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV21RB_V2() {
    return fromFile(Policies::AD_RB_CADES_2_1);
}
platform::cms::Attribute SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV21RT_V2() {
    return fromFile(Policies::AD_RT_CADES_2_1);
}
platform::cms::Attribute SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV23RB_V2() {
    return fromFile(Policies::AD_RB_CADES_2_3);
}
platform::cms::Attribute SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV23RT_V2() {
    return fromFile(Policies::AD_RT_CADES_2_3);
}

}  // namespace digitalsignatures::sign
