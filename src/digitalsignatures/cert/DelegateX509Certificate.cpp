#include "digitalsignatures/cert/DelegateX509Certificate.hpp"

#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::cert {

namespace {

// Runs before the base is built, so an absent certificate fails the check
// and never reaches the handle.
const platform::X509CertificatePtr& checked(const platform::X509CertificatePtr& certificate) {
    util::Assert::notNull(certificate, "certificate");
    return certificate;
}

}  // namespace

DelegateX509Certificate::DelegateX509Certificate(platform::X509CertificatePtr certificate)
    : platform::X509Certificate(Shared{}, *checked(certificate)), certificate_(std::move(certificate)) {}

}  // namespace digitalsignatures::cert
