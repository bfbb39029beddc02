#pragma once
#include <memory>
#include <ostream>

#include "digitalsignatures/crypt/AsyncCrypter.hpp"
#include "digitalsignatures/crypt/CrypterWriter.hpp"

namespace digitalsignatures::crypt {

// Writes the crypter's private key (PKCS#8) and public key (X.509) as key
// text, each to its own stream. A missing key or stream is reported as a
// diagnostic line and the other key is still written. The streams are
// neither flushed nor closed.
class AsyncCrypterWriter final : public CrypterWriter {
public:
    // A null crypter fails the argument check ("error.notNull").
    AsyncCrypterWriter(std::shared_ptr<const AsyncCrypter> crypter, std::ostream* privateKeyOutputStream,
                       std::ostream* publicKeyOutputStream);

    // A write failure is CrypterException; what was written before stays.
    void write() override;

private:
    std::shared_ptr<const AsyncCrypter> crypter_;
    std::ostream* privateOut_;
    std::ostream* publicOut_;
};

}  // namespace digitalsignatures::crypt
