// Key text from outside: the marked blocks of a key pair, and the bare key
// text of each reader, under every key-pair kind. Text that holds no key of
// the kind may be refused with an exception; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

#include "digitalsignatures/crypt/AsyncCrypterReader.hpp"
#include "digitalsignatures/crypt/CrypterHelper.hpp"
#include "digitalsignatures/crypt/SyncCrypterReader.hpp"

namespace ct = digitalsignatures::crypt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (ct::KeyPairType type : platform::enums::values<ct::KeyPairType>()) {
        try {
            std::istringstream in(text);
            (void)ct::CrypterHelper::load(in, type);
        } catch (const std::exception&) {
        }
        try {
            std::istringstream privateIn(text);
            std::istringstream publicIn(text);
            (void)ct::AsyncCrypterReader(&privateIn, &publicIn, type).read();
        } catch (const std::exception&) {
        }
    }
    try {
        std::istringstream in(text);
        (void)ct::SyncCrypterReader(in, ct::KeyType::AES).read();
    } catch (const std::exception&) {
    }
    return 0;
}
