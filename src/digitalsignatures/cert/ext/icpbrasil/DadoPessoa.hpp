#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/DateText.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

// The holder's data packed in one fixed-position ICP-Brasil text:
//   0-7   birth date "ddMMyyyy" (local zone)
//   8-18  CPF, as stored
//   19-29 PIS/NIS, leading zeros dropped when read
//   30-44 RG number, leading zeros dropped when read
//   45-   RG issuer and state, trimmed when read
// Positions count UTF-16 units, as the classic string APIs do.
class DadoPessoa {
public:
    DadoPessoa() = default;
    DadoPessoa(std::optional<platform::DateValue> dataNascimento, std::optional<std::string> cpf,
               std::optional<std::string> pis, std::optional<std::string> rg, std::optional<std::string> emissorRG);

    // Absent for an absent or blank text. A shorter text than 45 characters,
    // or a date field that does not read as a date, throws CertificateException.
    static std::optional<DadoPessoa> fromOtherNameString(std::optional<std::string_view> text);
    // Never fails; an absent birth date is written as the current date.
    static std::optional<std::string> toOtherNameString(const std::optional<DadoPessoa>& record);
    static std::string toOtherNameString(const DadoPessoa& record);

    // The same text as toOtherNameString.
    std::string toString() const { return toOtherNameString(*this); }

    const std::optional<std::string>& getCpf() const { return cpf_; }
    const std::optional<platform::DateValue>& getDataNascimento() const { return dataNascimento_; }
    const std::optional<std::string>& getEmissorRG() const { return emissorRG_; }
    const std::optional<std::string>& getPis() const { return pis_; }
    const std::optional<std::string>& getRg() const { return rg_; }

    void setCpf(std::optional<std::string> value) { cpf_ = std::move(value); }
    void setDataNascimento(std::optional<platform::DateValue> value) { dataNascimento_ = value; }
    void setEmissorRG(std::optional<std::string> value) { emissorRG_ = std::move(value); }
    void setPis(std::optional<std::string> value) { pis_ = std::move(value); }
    void setRg(std::optional<std::string> value) { rg_ = std::move(value); }

private:
    std::optional<platform::DateValue> dataNascimento_;
    std::optional<std::string> cpf_;
    std::optional<std::string> pis_;
    std::optional<std::string> rg_;
    std::optional<std::string> emissorRG_;
};

}  // namespace digitalsignatures::cert::ext::icpbrasil
