/*
 * Writes a crypter's secret key to a stream as key text. The writer shares ownership of the
 * crypter but only borrows the stream, which must outlive it.
 */
#include "digitalsignatures/crypt/SyncCrypterWriter.hpp"

#include <exception>

#include "digitalsignatures/crypt/CrypterException.hpp"
#include "digitalsignatures/crypt/detail/KeyText.hpp"
#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::crypt {

SyncCrypterWriter::SyncCrypterWriter(std::shared_ptr<const SyncCrypter> crypter, std::ostream& outputStream)
    : crypter_(std::move(crypter)), out_(outputStream) {
    // The parameter is moved from by now, so the member is checked.
    util::Assert::notNull(crypter_, "crypter");
}

void SyncCrypterWriter::write() {
    try {
        detail::writeKeyText(out_, crypter_->getSecretKey().bytes());
    } catch (const platform::IoError&) {
        throw CrypterException(std::current_exception());
    }
}

}  // namespace digitalsignatures::crypt
