/*
 * Describes a person's certificate, with its data in two places. Birth date, CPF, PIS and RG
 * details come from the person data in the base class, while the other registrations are fields of
 * this class. ICPBrasilHelper fills both through private or protected setters.
 */
#pragma once
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoICPBrasil.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

// A person's certificate: the holder's data and registrations.
class CertificadoPessoaFisicaICPBrasil final : public CertificadoICPBrasil {
public:
    // Kind PESSOA_FISICA, format DESCONHECIDO until the reader sets it.
    explicit CertificadoPessoaFisicaICPBrasil(platform::X509CertificatePtr certificate);

    // Returns a reference into this object, so it must not outlive the certificate view.
    const std::optional<std::string>& getCei() const { return cei_; }
    // The CPF exactly as the certificate stores it.
    std::optional<std::string> getCpf() const;
    // "000.000.000-00" from the CPF's digits (zeros in front up to 11).
    std::optional<std::string> getCpfFormated() const;
    // Returned by value, unlike the registrations kept here, because absent person data leaves no
    // field to refer to.
    std::optional<platform::DateValue> getDataNascimento() const;
    std::optional<std::string> getEmissorRG() const;
    std::optional<std::string> getPis() const;
    const std::optional<std::string>& getRegistroOAB() const { return registroOAB_; }
    const std::optional<std::string>& getRegistroSINCOR() const { return registroSINCOR_; }
    std::optional<std::string> getRg() const;
    const std::optional<std::string>& getRic() const { return ric_; }
    const std::optional<std::string>& getTituloEleitor() const { return tituloEleitor_; }

private:
    // Needed although the base class names the same friend: friendship is not inherited, and the
    // setters below are private to this class.
    friend class ICPBrasilHelper;
    void setCei(std::optional<std::string> value) { cei_ = std::move(value); }
    void setRegistroOAB(std::optional<std::string> value) { registroOAB_ = std::move(value); }
    void setRegistroSINCOR(std::optional<std::string> value) { registroSINCOR_ = std::move(value); }
    void setRic(std::optional<std::string> value) { ric_ = std::move(value); }
    void setTituloEleitor(std::optional<std::string> value) { tituloEleitor_ = std::move(value); }

    // All five registrations start absent and stay so unless the helper sets them.
    std::optional<std::string> tituloEleitor_;
    std::optional<std::string> cei_;
    std::optional<std::string> ric_;
    std::optional<std::string> registroSINCOR_;
    std::optional<std::string> registroOAB_;
};

}  // namespace digitalsignatures::cert::ext::icpbrasil
