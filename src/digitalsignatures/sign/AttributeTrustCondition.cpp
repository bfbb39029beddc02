/*
 * Fills the three context-tagged components and skips untagged elements, so attributeMandated and
 * howCertAttribute keep the values they had.
 */
#include "digitalsignatures/sign/AttributeTrustCondition.hpp"

namespace digitalsignatures::sign {

void AttributeTrustCondition::parse(const platform::der::Element& element) {
    forEachTagged<TAG>(sequenceOf(element), getTag, [this](TAG tag, const platform::der::Element& tagged) {
        switch (tag) {
            case TAG::attrCertificateTrustTrees: attrCertificateTrustTrees.emplace().parse(tagged); break;
            case TAG::attrRevReq: attrRevReq.emplace().parse(tagged); break;
            // AttributeConstraints inherits the base parse(), so this leaves a present but empty
            // object and prints that type's own notice.
            case TAG::attributeConstraints: attributeConstraints.emplace().parse(tagged); break;
        }
    });
    printNotImplemented();
}

}  // namespace digitalsignatures::sign
