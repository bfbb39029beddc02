#pragma once
#include <istream>
#include <memory>

#include "digitalsignatures/crypt/AsyncCrypter.hpp"
#include "digitalsignatures/crypt/CrypterReader.hpp"
#include "digitalsignatures/crypt/KeyPairType.hpp"

namespace digitalsignatures::crypt {

// An AsyncCrypter from the key text of a PKCS#8 private key and of an X.509
// public key of the type's algorithm, each read from its stream's current
// position to its end. Either stream may be null: that half stays absent.
// The streams are left open.
class AsyncCrypterReader final : public CrypterReader {
public:
    AsyncCrypterReader(std::istream* privateKeyInputStream, std::istream* publicKeyInputStream, KeyPairType type)
        : privateIn_(privateKeyInputStream), publicIn_(publicKeyInputStream), type_(type) {}

    CrypterPtr read() override { return readAsyncCrypter(); }
    // Every failure (reading, decoding, a key of another algorithm) is
    // CrypterException.
    std::shared_ptr<const AsyncCrypter> readAsyncCrypter();

private:
    std::istream* privateIn_;
    std::istream* publicIn_;
    KeyPairType type_;
};

}  // namespace digitalsignatures::crypt
