#pragma once
// The ICP-Brasil certificate report of the diagnostic programs: one line per
// item, a fixed label and the value, "null" for an absent one.
#include <ostream>

#include "digitalsignatures/cert/ext/icpbrasil/CertificadoICPBrasil.hpp"

namespace digitalsignatures::test {

void print(const cert::ext::icpbrasil::CertificadoICPBrasil& certificado, std::ostream& out);

}  // namespace digitalsignatures::test
