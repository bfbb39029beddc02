/*
 * Serves shared crypters, digesters and their encoders from one lazily built object. Every getter
 * goes through members(), so asking for one piece, even an MD5 digester, also builds the others,
 * including the RSA crypter. The encoders share the crypter and digester objects that the other
 * getters return, so text from either route rests on the same keys.
 */
#include "digitalsignatures/SecurityHolder.hpp"

#include "digitalsignatures/crypt/AsyncCrypter.hpp"
#include "digitalsignatures/crypt/SyncCrypter.hpp"
#include "digitalsignatures/digest/BasicDigester.hpp"

namespace digitalsignatures {

namespace {

// Built in this order, once; a failure (a missing algorithm) propagates
// from the first getter called and is retried on the next.
struct Members {
    std::shared_ptr<const crypt::Base64Crypter> syncCrypter =
        std::make_shared<crypt::Base64Crypter>(std::make_shared<crypt::SyncCrypter>(crypt::KeyType::DESEDE));
    std::shared_ptr<const crypt::Base64Crypter> asyncCrypter =
        std::make_shared<crypt::Base64Crypter>(std::make_shared<crypt::AsyncCrypter>(crypt::KeyPairType::RSA));
    std::shared_ptr<const digest::HexDigester> md5Digester =
        std::make_shared<digest::HexDigester>(std::make_shared<digest::BasicDigester>(digest::DigestType::MD5));
    std::shared_ptr<const digest::HexDigester> sha1Digester =
        std::make_shared<digest::HexDigester>(std::make_shared<digest::BasicDigester>(digest::DigestType::SHA_1));
    // The encoders take pointers initialised above them. Members are initialised in declaration
    // order, so moving an encoder ahead of its crypter or digester would hand it a pointer that is
    // not yet constructed.
    std::shared_ptr<const crypt::CrypterEncoder> syncEncoder = std::make_shared<crypt::CrypterEncoder>(syncCrypter);
    std::shared_ptr<const crypt::CrypterEncoder> asyncEncoder = std::make_shared<crypt::CrypterEncoder>(asyncCrypter);
    std::shared_ptr<const digest::DigesterEncoder> md5Encoder = std::make_shared<digest::DigesterEncoder>(md5Digester);
    std::shared_ptr<const digest::DigesterEncoder> sha1Encoder = std::make_shared<digest::DigesterEncoder>(sha1Digester);
};

// The language makes this initialisation thread-safe: concurrent first callers wait for a single
// construction. The getters return references into this object, so a caller that may run during
// static destruction should hold its own copy of the pointer.
const Members& members() {
    static const Members instance;
    return instance;
}

}  // namespace

const std::shared_ptr<const crypt::Base64Crypter>& SecurityHolder::getSyncCrypter() { return members().syncCrypter; }
const std::shared_ptr<const crypt::Base64Crypter>& SecurityHolder::getAsyncCrypter() { return members().asyncCrypter; }
const std::shared_ptr<const digest::HexDigester>& SecurityHolder::getMd5Digester() { return members().md5Digester; }
const std::shared_ptr<const digest::HexDigester>& SecurityHolder::getSha1Digester() { return members().sha1Digester; }
const std::shared_ptr<const crypt::CrypterEncoder>& SecurityHolder::getSyncEncoder() { return members().syncEncoder; }
const std::shared_ptr<const crypt::CrypterEncoder>& SecurityHolder::getAsyncEncoder() { return members().asyncEncoder; }
const std::shared_ptr<const digest::DigesterEncoder>& SecurityHolder::getMd5Encoder() { return members().md5Encoder; }
const std::shared_ptr<const digest::DigesterEncoder>& SecurityHolder::getSha1Encoder() { return members().sha1Encoder; }

}  // namespace digitalsignatures
