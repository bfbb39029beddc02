/*
 * Builds the Portuguese text blocks that the policy list reports place around their own entry
 * lines. Non-ASCII letters are written as hex escapes, and a digit or a letter from a to f placed
 * right after such an escape would be read as part of it.
 */
#include "digitalsignatures/sign/policy/PolicyListText.hpp"

namespace digitalsignatures::sign::policy::listtext {

std::string header(const std::string& nextUpdate, std::size_t count) {
    return std::string(kSeparator) + "\n" + "Pr\xC3\x83\xC2\xB3xima Atualiza\xC3\x83\xC2\xA7\xC3\x83\xC2\xA3o.: " + nextUpdate +
           "\n" + "Qtds Pol\xC3\x83\xC2\xADticas......: " + std::to_string(count) + "\n" + kSeparator;
}

// Ends with a line end in both cases, so callers append the next line directly.
std::string status(const std::optional<std::string>& revocationDate) {
    std::string out = "\tStatus...............: ";
    if (revocationDate) {
        out += "Esta pol\xC3\x83\xC2\xADtica est\xC3\x83\xC2\xA1 revogada.\n";
        out += "\tData de Revoga\xC3\x83\xC2\xA7\xC3\x83\xC2\xA3o....: " + *revocationDate + "\n";
    } else {
        out += "Esta pol\xC3\x83\xC2\xADtica ainda est\xC3\x83\xC2\xA1 em vigor.\n";
    }
    return out;
}

}  // namespace digitalsignatures::sign::policy::listtext
