#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampHelper.hpp"

#include "digitalsignatures/cert/CertificateType.hpp"
#include "digitalsignatures/util/SecurityUtils.hpp"

namespace digitalsignatures::timestamp::impl {

std::unique_ptr<TimeStamp> BouncyCastleTimeStampHelper::toTimeStamp(const platform::tsp::TimeStampToken* token) {
    if (token == nullptr) return nullptr;
    auto out = std::make_unique<TimeStamp>();
    out->setDate(token->genTime());
    out->setEncoded(token->encoded());
    out->setHash(token->imprint().hashedMessage);
    out->setNonce(token->nonce());
    out->setSerialNumber(token->serialNumber());
    out->setContent(token->tstInfo());
    std::vector<platform::X509CertificatePtr> certificates;
    for (const auto& c : token->certificates())
        certificates.push_back(util::SecurityUtils::getCertificateFromFile(c->der(), cert::CertificateType::X509));
    out->setCertificates(std::move(certificates));
    return out;
}

}  // namespace digitalsignatures::timestamp::impl
