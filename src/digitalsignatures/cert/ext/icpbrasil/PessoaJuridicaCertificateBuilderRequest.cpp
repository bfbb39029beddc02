/*
 * Builds the otherNames of a company's certificate from the stored fields, on top of the base
 * request's entries.
 */
#include "digitalsignatures/cert/ext/icpbrasil/PessoaJuridicaCertificateBuilderRequest.hpp"

#include "digitalsignatures/cert/ext/icpbrasil/ConstantesICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilHelper.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

using C = ConstantesICPBrasil;
using H = ICPBrasilHelper;

CertificateBuilderRequest::OtherNames PessoaJuridicaCertificateBuilderRequest::getOtherNames() const {
    OtherNames names = CertificateBuilderRequest::getOtherNames();
    // An absent name is written as an empty text, so this entry does not depend on the field being
    // set.
    names.put(std::string(C::OID_PJ_NOME_RESPONSAVEL), H::getValue(responsavel_));
    // A CNPJ of "123" gets eleven zeros in front, and the reader keeps them.
    names.put(std::string(C::OID_PJ_NUMERO_CNPJ), H::getNumericValue(cnpj_, 14));
    names.put(std::string(C::OID_PJ_DADOS_RESPONSAVEL), DadoPessoa::toOtherNameString(dadoResponsavel_));
    names.put(std::string(C::OID_PJ_NUMERO_CEI), H::getNumericValue(cei_, 12));
    names.put(std::string(C::OID_PJ_NOME_EMPRESARIAL), H::getValue(nomeEmpresarial_));
    return names;
}

}  // namespace digitalsignatures::cert::ext::icpbrasil
