/*
 * Pairs a responder's URL with its certificate and checks both members once they have been moved
 * into place.
 */
#include "digitalsignatures/cert/impl/OCSP.hpp"

#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::cert::impl {

OCSP::OCSP(std::string url, platform::X509CertificatePtr certificate)
    : url_(std::move(url)), certificate_(std::move(certificate)) {
    util::Assert::notEmpty(url_, "url");
    util::Assert::notNull(certificate_, "certificate");
}

}  // namespace digitalsignatures::cert::impl
