/*
 * Holds the three parts of an answer as independent optional texts, with no check that they agree
 * with one another.
 */
#pragma once
#include <optional>
#include <string>
#include <utility>

namespace digitalsignatures::valueobjects {

// The answer of a signing service: a result code (text), its message and
// the encoded result bytes.
class TransactionResponseVO {
public:
    const std::optional<std::string>& getResultCode() const noexcept { return resultCode_; }
    // The code is stored as text and not interpreted, so comparing it with expected values is left
    // to the caller. Passing nullopt makes it absent again.
    void setResultCode(std::optional<std::string> resultCode) { resultCode_ = std::move(resultCode); }
    const std::optional<std::string>& getResultMessage() const noexcept { return resultMessage_; }
    void setResultMessage(std::optional<std::string> resultMessage) { resultMessage_ = std::move(resultMessage); }
    // Returned by reference to avoid copying the result; copy it if it must outlive this object.
    const std::optional<std::string>& getResultBytesEncoded() const noexcept { return resultBytesEncoded_; }
    void setResultBytesEncoded(std::optional<std::string> resultBytesEncoded) { resultBytesEncoded_ = std::move(resultBytesEncoded); }

private:
    std::optional<std::string> resultCode_;
    std::optional<std::string> resultMessage_;
    std::optional<std::string> resultBytesEncoded_;
};

}  // namespace digitalsignatures::valueobjects
