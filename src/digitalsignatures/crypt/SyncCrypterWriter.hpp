#pragma once
#include <memory>
#include <ostream>

#include "digitalsignatures/crypt/CrypterWriter.hpp"
#include "digitalsignatures/crypt/SyncCrypter.hpp"

namespace digitalsignatures::crypt {

// Writes the crypter's secret key as key text in one write. The stream is
// neither flushed nor closed.
class SyncCrypterWriter final : public CrypterWriter {
public:
    // A null crypter fails the argument check ("error.notNull").
    SyncCrypterWriter(std::shared_ptr<const SyncCrypter> crypter, std::ostream& outputStream);

    // A write failure is CrypterException.
    void write() override;

private:
    std::shared_ptr<const SyncCrypter> crypter_;
    std::ostream& out_;
};

}  // namespace digitalsignatures::crypt
