/*
 * Rejects both stream operations outright, without looking at the arguments, because the content
 * lives only in the inherited maps.
 */
#include "digitalsignatures/store/MemoryStore.hpp"

#include "platform/UnsupportedOperationError.hpp"

namespace digitalsignatures::store {

void MemoryStore::read(std::istream*, std::optional<std::string_view>) {
    throw platform::UnsupportedOperationError();
}

void MemoryStore::write(std::ostream*, std::optional<std::string_view>) const {
    throw platform::UnsupportedOperationError();
}

}  // namespace digitalsignatures::store
