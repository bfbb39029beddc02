/*
 * Reads a signature policy from its DER tree and writes a line-by-line text report of it. Parsing
 * hands each top-level element to its own model class. The report first collects pointers into the
 * tree with the helper in, where one absent level makes everything below it null, and then prints
 * them in a fixed order. Missing single values appear as text, while missing lists add no lines.
 * Nothing in the tree changes while reporting, so the pointers hold for the whole call.
 */
#include "digitalsignatures/sign/SignaturePolicy.hpp"

#include <vector>

#include "digitalsignatures/sign/ASN1Object.hpp"

namespace digitalsignatures::sign {

namespace {

// The sequence rules of the model, for the root, which is no ASN1Object.
struct Root : ASN1Object {
    using ASN1Object::at;
    using ASN1Object::sequenceOf;
};

constexpr const char* kSeparator = "==============================================================";

// The value inside an optional, or null, so the report can walk the tree.
template <class T>
const T* in(const std::optional<T>& value) {
    // Points into the optional and copies nothing, so the result lasts only as long as the
    // optional keeps its value.
    return value ? &*value : nullptr;
}
// One step down the tree: calls the getter and unwraps its optional. A getter that returned its
// optional by value would leave the pointer dangling.
template <class T, class F>
auto in(const T* from, F member) -> decltype(in((from->*member)())) {
    // A null parent gives null without calling the getter, so chains need no checks in between.
    return from ? in((from->*member)()) : nullptr;
}

// Takes a pointer so that the result of in can be passed on directly.
std::string textOf(const ObjectIdentifier* oid) { return oid ? oid->toString() : "null"; }

// The OIDs of an attribute list, nothing for an absent list.
std::vector<std::string> oidTexts(const CMSAttrs* attrs) {
    // An absent list and a present but empty one both give an empty result.
    std::vector<std::string> out;
    if (attrs && attrs->getObjectIdentifiers())
        for (const auto& oid : *attrs->getObjectIdentifiers()) out.push_back(oid.toString());
    return out;
}

}  // namespace

// Fields are filled in encoding order, and signPolicyURI is left alone.
void SignaturePolicy::parse(const platform::der::Element& element) {
    const auto sequence = Root::sequenceOf(element);
    signPolicyHashAlg.emplace().parse(Root::at(sequence, 0));
    signPolicyInfo.emplace().parse(Root::at(sequence, 1));
    // The hash is optional. With any count other than three the field is not touched, so an
    // earlier value would stay.
    if (sequence.size() == 3) signPolicyHash.emplace().parse(sequence[2]);
}

std::string SignaturePolicy::toString() const {
    // From here each pointer depends on the one above it; without signPolicyInfo, everything but
    // the two hash entries is null.
    const SignPolicyInfo* info = in(signPolicyInfo);
    const SignatureValidationPolicy* validation = in(info, &SignPolicyInfo::getSignatureValidationPolicy);
    const CommonRules* common = in(validation, &SignatureValidationPolicy::getCommonRules);
    const SignerAndVerifierRules* rules = in(common, &CommonRules::getSignerAndVeriferRules);
    const SignerRules* signer = in(rules, &SignerAndVerifierRules::getSignerRules);
    const VerifierRules* verifier = in(rules, &SignerAndVerifierRules::getVerifierRules);
    const SigningPeriod* period = in(validation, &SignatureValidationPolicy::getSigningPeriod);
    const GeneralizedTime* issued = in(info, &SignPolicyInfo::getDateOfIssue);
    const PolicyIssuerName* issuer = in(info, &SignPolicyInfo::getPolicyIssuerName);
    const FieldOfApplication* field = in(info, &SignPolicyInfo::getFieldOfApplication);
    const SignPolicyHash* hash = in(signPolicyHash);

    std::string out;
    auto line = [&out](const char* label, const std::string& value) { out.append(label).append(value).append("\n"); };
    // A hex escape swallows any hex digits that follow it. A label whose next letter is a to f
    // must therefore be split into two literals.
    line("Algoritmo Hash da Pol\xC3\x83\xC2\xADtica.......: ", textOf(in(in(signPolicyHashAlg), &AlgorithmIdentifier::getAlgorithm)));
    line("Hash da Pol\xC3\x83\xC2\xADtica.................: ", textOf(hash ? hash->getValue() : std::nullopt));
    line("OID da Pol\xC3\x83\xC2\xADtica..................: ", textOf(in(info, &SignPolicyInfo::getSignPolicyIdentifier)));
    line("Data Lancamento da Pol\xC3\x83\xC2\xADtica......: ", dateText(issued ? issued->getDate() : std::nullopt));
    line("Emissor da Pol\xC3\x83\xC2\xADtica..............: ", textOf(issuer ? issuer->toString() : std::nullopt));
    line("Campo de aplica\xC3\x83\xC2\xA7\xC3\x83\xC2\xA3o da Pol\xC3\x83\xC2\xADtica...: ",
         textOf(field ? field->getValue() : std::nullopt));
    line("Politica v\xC3\x83\xC2\xA1lida entre............: ", period ? period->toString() : "null");
    // Points to a bool, so there are three outcomes. Testing the pointer alone would print a
    // stored false as "true".
    const bool* external = in(signer, &SignerRules::getExternalSignedData);
    line("External Signed Data.............: ", external ? (*external ? "true" : "false") : "null");
    const CertRefReq* certificateRef = in(signer, &SignerRules::getMandatedCertificateRef);
    // The namespace must be named, because inside this method a plain toString finds the member
    // function and hides the free one.
    line("MandatedCertificateRef...........: ", certificateRef ? std::string(sign::toString(*certificateRef)) : "null");
    const CertInfoReq* certificateInfo = in(signer, &SignerRules::getMandatedCertificateInfo);
    line("MandatedCertificateInfo..........: ", certificateInfo ? std::string(sign::toString(*certificateInfo)) : "null");

    const AlgorithmConstraints* constraints = in(in(common, &CommonRules::getAlgorithmConstraintSet),
                                                 &AlgorithmConstraintSet::getSignerAlgorithmConstraints);
    // Unlike the single values above, an absent list prints no "null" line.
    if (const auto* pairs = in(constraints, &AlgorithmConstraints::getAlgAndLengths)) {
        for (const AlgAndLength& pair : *pairs) {
            line("Algoritmo de assinatura..........: ", textOf(in(pair.getAlgID())));
            line("Tamanho m\xC3\x83\xC2\xADnimo da chave..........: ",
                 pair.getMinKeyLength() ? std::to_string(*pair.getMinKeyLength()) : "null");
            // Closes each pair, so two algorithms give six lines: two of data and one separator,
            // twice.
            out.append(kSeparator).append("\n");
        }
    }
    // The loop keeps the returned temporary vector alive until it ends.
    for (const auto& oid : oidTexts(in(signer, &SignerRules::getMandatedSignedAttr))) {
        line("OID de atributos assinados.......: ", oid);
        out.append(kSeparator).append("\n");
    }
    // No separator follows these, unlike the signed attributes above.
    for (const auto& oid : oidTexts(in(signer, &SignerRules::getMandatedUnsignedAttr)))
        line("OID de atributos nao assinados...: ", oid);
    const CMSAttrs* verifierAttrs = in(verifier, &VerifierRules::getMandatedUnsignedAttr);
    // Tests the list itself instead of the result of oidTexts, because a present but empty list
    // still prints the separator. The label below is the same as for the signer, so that separator
    // is what sets the verifier's attributes apart.
    if (verifierAttrs && verifierAttrs->getObjectIdentifiers()) {
        out.append(kSeparator).append("\n");
        for (const auto& oid : oidTexts(verifierAttrs)) line("OID de atributos nao assinados...: ", oid);
    }
    return out;
}

}  // namespace digitalsignatures::sign
