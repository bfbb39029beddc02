#pragma once
#include <memory>

#include "digitalsignatures/crypt/Crypter.hpp"

namespace digitalsignatures::crypt {

// Builds a crypter from key text read from streams; fails with CrypterException.
class CrypterReader {
public:
    virtual ~CrypterReader() = default;
    virtual CrypterPtr read() = 0;
};

}  // namespace digitalsignatures::crypt
