/*
 * Reads the first certificate through its ICP-Brasil view and answers by the kind of holder, then
 * by the format if formats were given. The constructor refuses an empty list, so leaving the
 * formats out is the way to accept them all.
 */
#include "digitalsignatures/cert/impl/ICPBrasilCertificateVerifier.hpp"

#include <algorithm>

#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilHelper.hpp"
#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::cert::impl {

using ext::icpbrasil::TipoPessoa;

ICPBrasilCertificateVerifier::ICPBrasilCertificateVerifier(std::vector<ext::icpbrasil::TipoFormato> tiposFormato)
    : tiposFormato_(std::move(tiposFormato)) {
    util::Assert::notEmpty(*tiposFormato_, "tiposFormato");
}

bool ICPBrasilCertificateVerifier::verify(CertificateChain chain) const {
    checkChain(chain);
    return wrapped([&] {
        const auto view = ext::icpbrasil::ICPBrasilHelper::getCertificadoICPBrasil(chain[0]);
        // The holder is tested first, so an unknown one is refused whether or not formats are set.
        if (view->getTipoPessoa() == TipoPessoa::DESCONHECIDO) return false;
        if (!tiposFormato_ || tiposFormato_->empty()) return true;
        return std::ranges::find(*tiposFormato_, view->getTipoFormato()) != tiposFormato_->end();
    });
}

}  // namespace digitalsignatures::cert::impl
