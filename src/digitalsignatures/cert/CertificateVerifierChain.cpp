/*
 * Runs the configured verifiers in list order over one certificate chain and combines their
 * answers. The constructor checks the list once, so verify can dereference every entry without
 * testing it.
 */
#include "digitalsignatures/cert/CertificateVerifierChain.hpp"

#include <string>

#include "digitalsignatures/util/Assert.hpp"
#include "platform/Log.hpp"

namespace digitalsignatures::cert {

CertificateVerifierChain::CertificateVerifierChain(std::vector<CertificateVerifierPtr> chain)
    : chain_(std::move(chain)) {
    util::Assert::notEmpty(chain_, "chain");
    for (const auto& verifier : chain_) util::Assert::notNull(verifier, "chain");
}

bool CertificateVerifierChain::verify(CertificateChain chain) const {
    util::Assert::notEmpty(chain, "chain");
    bool result = true;
    for (const auto& verifier : chain_) {
        const std::string name(verifier->getTypeName());
        platform::log::line("Verify using " + name);
        const bool ok = verifier->verify(chain);
        platform::log::line("Status of " + name + (ok ? " ok" : " fail"));
        if (!ok) {
            // With answers true, false, true, debug off stops after the second verifier; debug on
            // runs the third and still returns false.
            if (!debug_) return false;
            result = false;
        }
    }
    return result;
}

}  // namespace digitalsignatures::cert
