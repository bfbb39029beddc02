/*
 * Gives the provider name that was set, or the default PROVIDER_NAME when it is absent or empty.
 */
#include "digitalsignatures/sign/PKCS7SignatureParameters.hpp"

#include "digitalsignatures/util/BouncyCastleProviderHelper.hpp"

namespace digitalsignatures::sign {

std::string PKCS7SignatureParameters::getProviderName() const {
    if (providerName_ && !providerName_->empty()) return *providerName_;
    return std::string(util::BouncyCastleProviderHelper::PROVIDER_NAME);
}

}  // namespace digitalsignatures::sign
