/*
 * Implements the shared argument check: emptiness is tested first, then each element in chain
 * order.
 */
#include "digitalsignatures/cert/CertificateVerifier.hpp"

#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::cert {

void CertificateVerifier::checkChain(CertificateChain chain) {
    util::Assert::notEmpty(chain, "chain");
    for (const auto& certificate : chain) util::Assert::notNull(certificate, "chain");
}

}  // namespace digitalsignatures::cert
