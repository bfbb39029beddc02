#pragma once
#include <optional>
#include <string>
#include <utility>

#include "digitalsignatures/valueobjects/TransactionVO.hpp"

namespace digitalsignatures::valueobjects {

// A transaction carrying the encoded bytes of a certificate to verify.
class CertificateVerifyTransactionVO : public TransactionVO {
public:
    const std::optional<std::string>& getBytesEncoded() const noexcept { return bytesEncoded_; }
    void setBytesEncoded(std::optional<std::string> bytesEncoded) { bytesEncoded_ = std::move(bytesEncoded); }

private:
    std::optional<std::string> bytesEncoded_;
};

}  // namespace digitalsignatures::valueobjects
