/*
 * Holds the identifiers that writing and reading ICP-Brasil data have in common: the certificate
 * requests label their otherNames with these OIDs, and ICPBrasilHelper compares the OIDs it finds
 * in a certificate with the same values. Changing one therefore changes both directions.
 */
#pragma once
#include <string_view>

namespace digitalsignatures::cert::ext::icpbrasil {

// Identifiers and formats of the ICP-Brasil certificate content.
struct ConstantesICPBrasil {
    ConstantesICPBrasil() = delete;

    // otherNames of a person's certificate
    static constexpr std::string_view OID_PF_DADOS_TITULAR = "2.16.76.1.3.1";
    static constexpr std::string_view OID_PF_TITULO_ELEITOR = "2.16.76.1.3.5";
    static constexpr std::string_view OID_PF_NUMERO_CEI = "2.16.76.1.3.6";
    static constexpr std::string_view OID_PF_NUMERO_RIC = "2.16.76.1.3.9";
    // The SINCOR and OAB registrations sit under 2.16.76.1.4, while the other otherNames here sit
    // under 2.16.76.1.3.
    static constexpr std::string_view OID_PF_REGISTRO_SINCOR = "2.16.76.1.4.1.1.1";
    static constexpr std::string_view OID_PF_REGISTRO_OAB = "2.16.76.1.4.2.1.1";
    // otherNames of a company's certificate
    static constexpr std::string_view OID_PJ_NOME_RESPONSAVEL = "2.16.76.1.3.2";
    static constexpr std::string_view OID_PJ_NUMERO_CNPJ = "2.16.76.1.3.3";
    static constexpr std::string_view OID_PJ_DADOS_RESPONSAVEL = "2.16.76.1.3.4";
    static constexpr std::string_view OID_PJ_NUMERO_CEI = "2.16.76.1.3.7";
    static constexpr std::string_view OID_PJ_NOME_EMPRESARIAL = "2.16.76.1.3.8";
    // certificate-policy prefixes of the formats (the final dot matters)
    static constexpr std::string_view PREFIX_OID_A1 = "2.16.76.1.2.1.";
    static constexpr std::string_view PREFIX_OID_A2 = "2.16.76.1.2.2.";
    static constexpr std::string_view PREFIX_OID_A3 = "2.16.76.1.2.3.";
    static constexpr std::string_view PREFIX_OID_A4 = "2.16.76.1.2.4.";

    // Eight characters, matching positions 0 to 7 of the DadoPessoa text; another length would
    // shift the fields after it.
    static constexpr std::string_view FORMATO_DATA = "ddMMyyyy";
    static constexpr std::string_view DEFAULT_CHARSET = "ISO-8859-1";
};

}  // namespace digitalsignatures::cert::ext::icpbrasil
