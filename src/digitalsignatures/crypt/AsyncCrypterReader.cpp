/*
 * Decodes each stream that is present to DER, parses it for the algorithm of type_, and builds the
 * crypter from the halves obtained. With both streams null the result is a crypter without keys,
 * whose operations then fail.
 */
#include "digitalsignatures/crypt/AsyncCrypterReader.hpp"

#include <exception>

#include "digitalsignatures/crypt/CrypterException.hpp"
#include "digitalsignatures/crypt/detail/KeyText.hpp"

namespace digitalsignatures::crypt {

std::shared_ptr<const AsyncCrypter> AsyncCrypterReader::readAsyncCrypter() {
    try {
        const platform::KeyAlgorithm algorithm = getKeyAlgorithm(type_);
        platform::KeyPair pair;
        if (privateIn_) {
            const platform::Secret der(detail::readKeyText(*privateIn_));
            pair.privateKey = platform::SoftwarePrivateKey::fromPkcs8(der.bytes(), algorithm);
        }
        if (publicIn_) {
            const platform::Secret der(detail::readKeyText(*publicIn_));
            pair.publicKey = platform::PublicKey::fromX509(der.bytes(), algorithm);
        }
        return std::make_shared<const AsyncCrypter>(std::move(pair));
    } catch (...) {
        // The catch-all keeps the original exception as the cause, whatever its type.
        throw CrypterException(std::current_exception());
    }
}

}  // namespace digitalsignatures::crypt
