#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampHelper.hpp"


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
    // Read once by the token from their encodings; certificates are immutable, so they are shared.
    out->setCertificates(token->certificates());
    return out;
}

}  // namespace digitalsignatures::timestamp::impl
