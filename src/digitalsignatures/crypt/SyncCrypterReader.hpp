#pragma once
#include <istream>
#include <memory>

#include "digitalsignatures/crypt/CrypterReader.hpp"
#include "digitalsignatures/crypt/KeyType.hpp"
#include "digitalsignatures/crypt/SyncCrypter.hpp"

namespace digitalsignatures::crypt {

// A SyncCrypter from the key text of one secret key, read from the stream's
// current position to its end. The stream is left open.
class SyncCrypterReader final : public CrypterReader {
public:
    SyncCrypterReader(std::istream& inputStream, KeyType type) : in_(inputStream), type_(type) {}

    CrypterPtr read() override { return readSyncCrypter(); }
    // A read failure is CrypterException; text without key bytes is
    // std::invalid_argument "Empty key", unwrapped.
    std::shared_ptr<const SyncCrypter> readSyncCrypter();

private:
    std::istream& in_;
    KeyType type_;
};

}  // namespace digitalsignatures::crypt
