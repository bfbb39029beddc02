/*
 * Turns entries into text and tests for null values, whichever kind of value they hold.
 */
#include "digitalsignatures/store/StoreEntry.hpp"

#include <cstdint>
#include <sstream>

namespace digitalsignatures::store {

namespace {

// std::visit needs an overload for every alternative of Value, and each one dereferences its
// pointer.
struct ValueText {
    std::string operator()(const CertificatePtr& c) const { return c->toString(); }
    std::string operator()(const PrivateKeyPtr& k) const { return k->algorithm() + " private key"; }
    std::string operator()(const PublicKeyPtr& k) const { return k->algorithm() + " public key"; }
    std::string operator()(const SecretKeyPtr& k) const { return k->algorithm() + " secret key"; }
};

}  // namespace

bool StoreEntry::hasValue() const {
    return std::visit([](const auto& v) { return v != nullptr; }, value_);
}

std::string StoreEntry::toString() const {
    // The null test must come first, as ValueText would dereference the pointer.
    if (hasValue()) return std::visit(ValueText{}, value_);
    std::ostringstream out;
    // An address of 255 is printed as "ff".
    out << kindName() << '@' << std::hex << reinterpret_cast<std::uintptr_t>(this);
    return out.str();
}

}  // namespace digitalsignatures::store
