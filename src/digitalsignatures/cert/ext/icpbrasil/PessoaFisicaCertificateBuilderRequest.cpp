/*
 * Builds the otherNames of a person's certificate by formatting the stored fields to the widths
 * expected in the certificate and adding them to the base request's entries.
 */
#include "digitalsignatures/cert/ext/icpbrasil/PessoaFisicaCertificateBuilderRequest.hpp"

#include "digitalsignatures/cert/ext/icpbrasil/ConstantesICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilHelper.hpp"
#include "digitalsignatures/util/ConditionUtils.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

using C = ConstantesICPBrasil;
using H = ICPBrasilHelper;

CertificateBuilderRequest::OtherNames PessoaFisicaCertificateBuilderRequest::getOtherNames() const {
    OtherNames names = CertificateBuilderRequest::getOtherNames();
    names.put(std::string(C::OID_PF_DADOS_TITULAR), DadoPessoa::toOtherNameString(dadoTitular_));
    // Absent numbers are still written, as twelve zeros, which the reader turns into an empty
    // text.
    names.put(std::string(C::OID_PF_TITULO_ELEITOR), H::getNumericValue(tituloEleitor_, 12));
    names.put(std::string(C::OID_PF_NUMERO_CEI), H::getNumericValue(cei_, 12));
    // Text is padded on the right: "123" is followed by eight blanks.
    names.put(std::string(C::OID_PF_NUMERO_RIC), H::getTextValue(ric_, 11));
    // Registrations have no padded form, so an empty one is left out altogether.
    if (util::ConditionUtils::isNotEmpty(registroSINCOR_))
        names.put(std::string(C::OID_PF_REGISTRO_SINCOR), registroSINCOR_);
    if (util::ConditionUtils::isNotEmpty(registroOAB_)) names.put(std::string(C::OID_PF_REGISTRO_OAB), registroOAB_);
    return names;
}

}  // namespace digitalsignatures::cert::ext::icpbrasil
