/*
 * Writes the private half first and then the public half, each only when both its key and its
 * stream exist. A missing half is logged and skipped, while a failed write ends the call, so a
 * failure on the private stream means the public key is not written.
 */
#include "digitalsignatures/crypt/AsyncCrypterWriter.hpp"

#include <exception>

#include "digitalsignatures/crypt/CrypterException.hpp"
#include "digitalsignatures/crypt/detail/KeyText.hpp"
#include "digitalsignatures/util/Assert.hpp"
#include "platform/Log.hpp"

namespace digitalsignatures::crypt {

AsyncCrypterWriter::AsyncCrypterWriter(std::shared_ptr<const AsyncCrypter> crypter, std::ostream* privateKeyOutputStream,
                                       std::ostream* publicKeyOutputStream)
    : crypter_(std::move(crypter)), privateOut_(privateKeyOutputStream), publicOut_(publicKeyOutputStream) {
    // The check looks at the member, as the parameter is empty after the move.
    util::Assert::notNull(crypter_, "crypter");
}

void AsyncCrypterWriter::write() {
    try {
        const auto privateKey = crypter_->getPrivateKey();
        if (privateKey && privateOut_) {
            const platform::Secret der(privateKey->getEncoded());
            detail::writeKeyText(*privateOut_, der.bytes());
        } else {
            platform::log::line("Private or privateKeyOutputStream is null and cold not be writed");
        }
        const auto publicKey = crypter_->getPublicKey();
        if (publicKey && publicOut_) {
            detail::writeKeyText(*publicOut_, publicKey->getEncoded());
        } else {
            platform::log::line("Public or publicKeyOutputStream is null and cold not be writed");
        }
    } catch (const platform::IoError&) {
        // Only I/O errors are wrapped; an exception of another type leaves write unchanged.
        throw CrypterException(std::current_exception());
    }
}

}  // namespace digitalsignatures::crypt
