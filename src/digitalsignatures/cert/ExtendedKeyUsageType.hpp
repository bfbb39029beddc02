/*
 * Lists the extended key-usage purposes and ties each to its name and object identifier through a
 * table for the platform's enum helpers. Requests keep these values in a std::set, so the
 * declaration order is also the order of iteration there.
 */
#pragma once
#include <array>
#include <string_view>

#include "platform/EnumTable.hpp"

namespace digitalsignatures::cert {

// Extended key-usage purposes; `oid` is the purpose identifier written.
enum class ExtendedKeyUsageType {
    ANY,
    SERVER_AUTH,
    CLIENT_AUTH,
    CODE_SIGN,
    EMAIL_PROTECTION,
    IPSEC_END_SYSTEM,
    IPSEC_TUNNEL,
    IPSEC_USER,
    TIMESTAMPING,
    OCSP_SIGNING,
    DVCS,
    SBGP_CERT_AA_SERVER_AUTH,
    SCVP_RESPONDER,
    EAP_OVER_PPP,
    EAP_OVER_LAN,
    SCVP_SERVER,
    SCVP_CLIENT,
    IPSEC_IKE,
    CAP_WAP_AC,
    CAP_WAP_WTP,
    // The one purpose here from Microsoft's identifier arc rather than from the X.509 or PKIX
    // ones.
    SMART_CARD_LOGIN,
};

// Both texts are views and own nothing; the rows below point them at string literals, which live
// as long as the program.
struct ExtendedKeyUsageTypeRow {
    ExtendedKeyUsageType value;
    std::string_view name;
    std::string_view oid;
};

}  // namespace digitalsignatures::cert

template <>
struct platform::EnumRows<digitalsignatures::cert::ExtendedKeyUsageType> {
    using E = digitalsignatures::cert::ExtendedKeyUsageType;
    // From SERVER_AUTH to CAP_WAP_WTP the last number runs from 1 to 19 in enumerator order. The
    // size must grow with each new row: too small a size does not compile, but too large a one
    // silently adds rows with the value ANY and empty texts.
    static constexpr std::array<digitalsignatures::cert::ExtendedKeyUsageTypeRow, 21> rows{{
        {E::ANY, "ANY", "2.5.29.37.0"},
        {E::SERVER_AUTH, "SERVER_AUTH", "1.3.6.1.5.5.7.3.1"},
        {E::CLIENT_AUTH, "CLIENT_AUTH", "1.3.6.1.5.5.7.3.2"},
        {E::CODE_SIGN, "CODE_SIGN", "1.3.6.1.5.5.7.3.3"},
        {E::EMAIL_PROTECTION, "EMAIL_PROTECTION", "1.3.6.1.5.5.7.3.4"},
        {E::IPSEC_END_SYSTEM, "IPSEC_END_SYSTEM", "1.3.6.1.5.5.7.3.5"},
        {E::IPSEC_TUNNEL, "IPSEC_TUNNEL", "1.3.6.1.5.5.7.3.6"},
        {E::IPSEC_USER, "IPSEC_USER", "1.3.6.1.5.5.7.3.7"},
        {E::TIMESTAMPING, "TIMESTAMPING", "1.3.6.1.5.5.7.3.8"},
        {E::OCSP_SIGNING, "OCSP_SIGNING", "1.3.6.1.5.5.7.3.9"},
        {E::DVCS, "DVCS", "1.3.6.1.5.5.7.3.10"},
        {E::SBGP_CERT_AA_SERVER_AUTH, "SBGP_CERT_AA_SERVER_AUTH", "1.3.6.1.5.5.7.3.11"},
        {E::SCVP_RESPONDER, "SCVP_RESPONDER", "1.3.6.1.5.5.7.3.12"},
        {E::EAP_OVER_PPP, "EAP_OVER_PPP", "1.3.6.1.5.5.7.3.13"},
        {E::EAP_OVER_LAN, "EAP_OVER_LAN", "1.3.6.1.5.5.7.3.14"},
        {E::SCVP_SERVER, "SCVP_SERVER", "1.3.6.1.5.5.7.3.15"},
        {E::SCVP_CLIENT, "SCVP_CLIENT", "1.3.6.1.5.5.7.3.16"},
        {E::IPSEC_IKE, "IPSEC_IKE", "1.3.6.1.5.5.7.3.17"},
        {E::CAP_WAP_AC, "CAP_WAP_AC", "1.3.6.1.5.5.7.3.18"},
        {E::CAP_WAP_WTP, "CAP_WAP_WTP", "1.3.6.1.5.5.7.3.19"},
        {E::SMART_CARD_LOGIN, "SMART_CARD_LOGIN", "1.3.6.1.4.1.311.20.2.2"},
    }};
};
