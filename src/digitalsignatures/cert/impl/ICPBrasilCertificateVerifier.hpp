#pragma once
#include <optional>
#include <vector>

#include "digitalsignatures/cert/CertificateVerifier.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/TipoFormato.hpp"

namespace digitalsignatures::cert::impl {

// True when element 0 is an ICP-Brasil certificate of a person or a company,
// and, when formats are given, of one of them.
class ICPBrasilCertificateVerifier : public CertificateVerifier {
public:
    ICPBrasilCertificateVerifier() = default;
    // AssertionFailedException for an empty list.
    explicit ICPBrasilCertificateVerifier(std::vector<ext::icpbrasil::TipoFormato> tiposFormato);

    bool verify(CertificateChain chain) const override;
    std::string_view getTypeName() const override { return "ICPBrasilCertificateVerifier"; }

private:
    std::optional<std::vector<ext::icpbrasil::TipoFormato>> tiposFormato_;
};

}  // namespace digitalsignatures::cert::impl
