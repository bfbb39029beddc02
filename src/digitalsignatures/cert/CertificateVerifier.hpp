#pragma once
#include <exception>
#include <memory>
#include <span>
#include <string_view>

#include "digitalsignatures/cert/CertificateException.hpp"
#include "platform/X509Certificate.hpp"

namespace digitalsignatures::cert {

// A certificate chain as the verifiers take it: element 0 the certificate
// under examination, element 1 its issuer, then on up the hierarchy.
using CertificateChain = std::span<const platform::X509CertificatePtr>;

// One yes-or-no question about a chain. Verifiers keep no state between
// calls; one object may serve several threads while nobody changes its
// settings.
class CertificateVerifier {
public:
    virtual ~CertificateVerifier() = default;

    // An empty chain, or one with an absent element, fails the argument check
    // (AssertionFailedException) before anything else happens.
    virtual bool verify(CertificateChain chain) const = 0;

    // The name the verifier chain prints: the type's name without namespace.
    virtual std::string_view getTypeName() const = 0;

protected:
    // The argument check every verify starts with.
    static void checkChain(CertificateChain chain);

    // Runs the work; any failure comes out as CertificateException with the
    // failure as its cause (one more layer when it already is one).
    template <class Work>
    static auto wrapped(Work&& work) -> decltype(work()) {
        try {
            return work();
        } catch (...) {
            throw CertificateException(std::current_exception());
        }
    }
};

using CertificateVerifierPtr = std::shared_ptr<const CertificateVerifier>;

}  // namespace digitalsignatures::cert
