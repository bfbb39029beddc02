/*
 * Turns the validity check of the first certificate into an answer: expired and not yet valid both
 * give false, while other errors leave the inner try.
 */
#include "digitalsignatures/cert/impl/DateCertificateVerifier.hpp"

namespace digitalsignatures::cert::impl {

bool DateCertificateVerifier::verify(CertificateChain chain) const {
    checkChain(chain);
    return wrapped([&] {
        try {
            chain[0]->checkValidity();
            return true;
        } catch (const platform::CertificateExpiredError&) {
            return false;
        } catch (const platform::CertificateNotYetValidError&) {
            return false;
        }
    });
}

}  // namespace digitalsignatures::cert::impl
