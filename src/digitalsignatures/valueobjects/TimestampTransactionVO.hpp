/*
 * Adds three optional texts to the common transaction data and keeps them exactly as given,
 * without checking or decoding them.
 */
#pragma once
#include <optional>
#include <string>
#include <utility>

#include "digitalsignatures/valueobjects/TransactionVO.hpp"

namespace digitalsignatures::valueobjects {

// A transaction carrying the encoded bytes to time-stamp.
class TimestampTransactionVO : public TransactionVO {
public:
    const std::optional<std::string>& getSerialToTimestamp() const noexcept { return serialToTimestamp_; }
    // Takes the text by value and moves it in, so a caller can hand over a large text without a
    // copy; nullopt clears the field. The other setters work alike.
    void setSerialToTimestamp(std::optional<std::string> serialToTimestamp) { serialToTimestamp_ = std::move(serialToTimestamp); }
    // The reference points into this object: it shows later changes and must not outlive it.
    const std::optional<std::string>& getBytesEncoded() const noexcept { return bytesEncoded_; }
    void setBytesEncoded(std::optional<std::string> bytesEncoded) { bytesEncoded_ = std::move(bytesEncoded); }
    const std::optional<std::string>& getIdCmsOperation() const noexcept { return idCmsOperation_; }
    void setIdCmsOperation(std::optional<std::string> idCmsOperation) { idCmsOperation_ = std::move(idCmsOperation); }

private:
    std::optional<std::string> serialToTimestamp_;
    std::optional<std::string> bytesEncoded_;
    std::optional<std::string> idCmsOperation_;
};

}  // namespace digitalsignatures::valueobjects
