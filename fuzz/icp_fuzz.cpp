// The ICP-Brasil readers over outside bytes, taken three ways: as a
// certificate (the alternative names and policies it carries), as the
// otherName SEQUENCE the field readers take apart, and as the fixed-position
// person-data text. Refusals are exceptions; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string_view>

#include "digitalsignatures/cert/ext/icpbrasil/CertificadoICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/DadoPessoa.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilHelper.hpp"
#include "platform/X509Certificate.hpp"

using namespace digitalsignatures::cert::ext::icpbrasil;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const auto view = CertificadoICPBrasil::getInstance(platform::X509Certificate::fromDer(bytes));
        (void)view->getTipoFormatoAsString();
        if (const auto& person = view->getDadoPessoa()) (void)person->toString();
    } catch (const std::exception&) {
    }
    try {
        if (const auto sequence = ICPBrasilHelper::toDerSequence(bytes)) {
            for (const auto& child : sequence->children()) {
                if (child.isContext()) (void)ICPBrasilHelper::getStringFromTag(child);
            }
        }
    } catch (const std::exception&) {
    }
    try {
        const auto text = ICPBrasilHelper::toString(bytes);
        if (const auto person = DadoPessoa::fromOtherNameString(std::string_view(text))) (void)person->toString();
    } catch (const std::exception&) {
    }
    return 0;
}
