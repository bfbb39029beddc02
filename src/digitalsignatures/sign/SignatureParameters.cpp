/*
 * Turns a single private-key holder into the general form of aliases plus store, so signers need
 * no separate path for it.
 */
#include "digitalsignatures/sign/SignatureParameters.hpp"

#include "digitalsignatures/store/MemoryStore.hpp"
#include "platform/Log.hpp"

namespace digitalsignatures::sign {

SignatureParameters::SignatureParameters(const cert::PrivateKeyHolder& holder) {
    // A placeholder name that the holder's alias replaces at once, even with an empty one.
    auto alias = std::make_shared<Alias>(DEFAULT_ALIAS_NAME);
    // The holder's alias is taken over without the non-blank check.
    alias->setName(holder.getAlias());
    auto memory = std::make_shared<store::MemoryStore>();
    memory->add(std::make_shared<store::PrivateKeyEntry>(alias, holder.getPrivateKey(), holder.getChain()));
    platform::log::line("Added alias '" + alias->toString() + "' to keystore");
    aliases_ = {alias};
    // Moved last, because the entry must be added through the pointer before it is given away.
    store_ = std::move(memory);
}

}  // namespace digitalsignatures::sign
