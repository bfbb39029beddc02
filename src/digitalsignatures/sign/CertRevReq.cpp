#include "digitalsignatures/sign/CertRevReq.hpp"

namespace digitalsignatures::sign {

void CertRevReq::parse(const platform::der::Element& element) {
    const auto sequence = sequenceOf(element);
    endCertRevReq.emplace().parse(at(sequence, 0));
    caCerts.emplace().parse(at(sequence, 1));  // [0]-tagged: unwrapped like any sequence
}

}  // namespace digitalsignatures::sign
