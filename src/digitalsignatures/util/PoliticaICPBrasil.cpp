/*
 * Answers questions about a signature policy from its OID, by way of a fixed table compiled into
 * the program. The name and the two kind tests look the stored id up afresh on each call, so they
 * follow setId at once and nothing cached can go stale.
 */
#include "digitalsignatures/util/PoliticaICPBrasil.hpp"

#include <array>

namespace digitalsignatures::util {

namespace {

struct PolicyName {
    std::string_view id;
    std::string_view name;
    // True marks an AD-RT row, false an AD-RB row; the kind tests read this flag and not the
    // digits of the OID.
    bool tempo;
};

// Every embedded AD-RB and AD-RT version.
constexpr std::array<PolicyName, 10> kPolicies{{
    {"2.16.76.1.7.1.1.1", "AD-RB - Assinatura Digital Referência Básica v1.0", false},
    {"2.16.76.1.7.1.1.1.1", "AD-RB - Assinatura Digital Referência Básica v1.1", false},
    {"2.16.76.1.7.1.1.2", "AD-RB - Assinatura Digital Referência Básica v2.0", false},
    {"2.16.76.1.7.1.1.2.1", "AD-RB - Assinatura Digital Referência Básica v2.1", false},
    {"2.16.76.1.7.1.1.2.3", "AD-RB - Assinatura Digital Referência Básica v2.3", false},
    {"2.16.76.1.7.1.2.1", "AD-RT - Assinatura Digital Referência de Tempo v1.0", true},
    {"2.16.76.1.7.1.2.1.1", "AD-RT - Assinatura Digital Referência de Tempo v1.1", true},
    {"2.16.76.1.7.1.2.2", "AD-RT - Assinatura Digital Referência de Tempo v2.0", true},
    {"2.16.76.1.7.1.2.2.1", "AD-RT - Assinatura Digital Referência de Tempo v2.1", true},
    {"2.16.76.1.7.1.2.2.3", "AD-RT - Assinatura Digital Referência de Tempo v2.3", true},
}};

// OIDs hold digits and dots only, so "ignoring case" is plain equality.
const PolicyName* find(const std::optional<std::string>& id) {
    if (!id) return nullptr;
    // The whole OID must match, not a prefix: 2.16.76.1.7.1.1.2 finds v2.0 and 2.16.76.1.7.1.1.2.1
    // finds v2.1. The pointer returned aims into the constant table, so it stays valid.
    for (const auto& p : kPolicies)
        if (p.id == *id) return &p;
    return nullptr;
}

}  // namespace

std::string PoliticaICPBrasil::getName() const {
    const PolicyName* p = find(id_);
    return p != nullptr ? std::string(p->name) : std::string("N/A");
}

// Not the opposite of isReferenciaDeTempo: an absent or unlisted id gives false from both.
bool PoliticaICPBrasil::isReferenciaBasica() const {
    const PolicyName* p = find(id_);
    return p != nullptr && !p->tempo;
}

bool PoliticaICPBrasil::isReferenciaDeTempo() const {
    const PolicyName* p = find(id_);
    return p != nullptr && p->tempo;
}

}  // namespace digitalsignatures::util
