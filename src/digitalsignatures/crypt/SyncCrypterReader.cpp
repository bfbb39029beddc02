#include "digitalsignatures/crypt/SyncCrypterReader.hpp"

#include <exception>

#include "digitalsignatures/crypt/CrypterException.hpp"
#include "digitalsignatures/crypt/detail/KeyText.hpp"

namespace digitalsignatures::crypt {

std::shared_ptr<const SyncCrypter> SyncCrypterReader::readSyncCrypter() {
    const platform::Secret bytes = [&] {
        try {
            return platform::Secret(detail::readKeyText(in_));
        } catch (const platform::IoError&) {
            throw CrypterException(std::current_exception());
        }
    }();
    return std::make_shared<const SyncCrypter>(detail::secretKeyOf(bytes.bytes(), type_));
}

}  // namespace digitalsignatures::crypt
