#pragma once
#include <vector>

#include "digitalsignatures/cert/CertificateVerifier.hpp"

namespace digitalsignatures::cert {

// Runs verifiers one after the other over the same chain, printing
// "Verify using <name>" and "Status of <name> ok|fail" for each. With debug
// on (the default) every verifier runs and the answer is true only when all
// said true; with debug off the first false ends the run. A verifier's
// failure ends the run unchanged, without its status line.
class CertificateVerifierChain {
public:
    // An empty list, or an absent verifier, fails with AssertionFailedException.
    explicit CertificateVerifierChain(std::vector<CertificateVerifierPtr> chain);

    void setDebug(bool debug) { debug_ = debug; }
    bool verify(CertificateChain chain) const;

private:
    std::vector<CertificateVerifierPtr> chain_;
    bool debug_ = true;
};

}  // namespace digitalsignatures::cert
