#pragma once
#include <optional>
#include <string>
#include <utility>

namespace digitalsignatures::valueobjects {

// Who asks a signing service for which transaction, in which environment.
// Every field may be absent; setters store what they are given.
class TransactionVO {
public:
    TransactionVO() = default;
    TransactionVO(const TransactionVO&) = default;
    TransactionVO& operator=(const TransactionVO&) = default;
    TransactionVO(TransactionVO&&) = default;
    TransactionVO& operator=(TransactionVO&&) = default;
    // The request kinds derive from it and may be held through it.
    virtual ~TransactionVO() = default;

    const std::optional<std::string>& getUserName() const noexcept { return userName_; }
    void setUserName(std::optional<std::string> userName) { userName_ = std::move(userName); }
    const std::optional<std::string>& getPasswordEncoded() const noexcept { return passwordEncoded_; }
    void setPasswordEncoded(std::optional<std::string> passwordEncoded) { passwordEncoded_ = std::move(passwordEncoded); }
    const std::optional<std::string>& getTxName() const noexcept { return txName_; }
    void setTxName(std::optional<std::string> txName) { txName_ = std::move(txName); }
    const std::optional<std::string>& getEnv() const noexcept { return env_; }
    void setEnv(std::optional<std::string> env) { env_ = std::move(env); }

private:
    std::optional<std::string> userName_;
    std::optional<std::string> passwordEncoded_;
    std::optional<std::string> txName_;
    std::optional<std::string> env_;
};

}  // namespace digitalsignatures::valueobjects
