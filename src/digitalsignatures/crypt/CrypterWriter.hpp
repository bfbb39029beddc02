#pragma once

namespace digitalsignatures::crypt {

// Writes a crypter's keys as key text to streams; fails with CrypterException.
class CrypterWriter {
public:
    virtual ~CrypterWriter() = default;
    virtual void write() = 0;
};

}  // namespace digitalsignatures::crypt
