#pragma once
#include "digitalsignatures/store/MapStore.hpp"

namespace digitalsignatures::store {

// The in-memory store: filled with add(), never read from or written to a
// stream (read and write throw platform::UnsupportedOperationError).
class MemoryStore : public MapStore {
public:
    void read(std::istream* in, std::optional<std::string_view> password) override;
    void write(std::ostream* out, std::optional<std::string_view> password) const override;
};

}  // namespace digitalsignatures::store
