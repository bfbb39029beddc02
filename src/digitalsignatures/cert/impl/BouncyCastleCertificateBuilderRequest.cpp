/*
 * Turns a caller's request into a complete set of values for the certificate builder. The
 * constructor reads the request and fills gaps from one clock reading, so the default serial
 * number and validity dates refer to the same moment. The methods below it derive the issuer's key
 * and certificate from the optional holder and build the X.500 names on each call.
 */
#include "digitalsignatures/cert/impl/BouncyCastleCertificateBuilderRequest.hpp"

#include <atomic>
#include <chrono>
#include <stdexcept>

#include "digitalsignatures/crypt/KeyPairType.hpp"
#include "digitalsignatures/util/BouncyCastleProviderHelper.hpp"
#include "digitalsignatures/util/DateBuilder.hpp"

namespace digitalsignatures::cert::impl {

namespace {

std::int64_t nowMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Serial numbers follow the clock but never repeat within the process: two
// certificates made in one millisecond would otherwise share one.
std::int64_t nextSerial(std::int64_t time) {
    static std::atomic<std::int64_t> last{0};
    std::int64_t previous = last.load();
    std::int64_t next = 0;
    do {
        // Takes the clock value or one more than the last serial, whichever is larger: after 5000,
        // another request at 5000 gets 5001, and a clock set back to 4000 still gives 5002.
        // Starting from 0 keeps the result positive.
        next = std::max(time, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

// Sizes below 1024 bits or between multiples of 1024 fall back to 1024.
std::int32_t keySizeOf(std::int32_t requested) {
    // 2048 and 3072 are kept, while 512 and 1536 both become 1024.
    return requested >= BouncyCastleCertificateBuilderRequest::DEFAULT_KEY_SIZE && requested % 1024 == 0
               ? requested
               : BouncyCastleCertificateBuilderRequest::DEFAULT_KEY_SIZE;
}

}  // namespace

// Members are initialised in the order of their declaration, so time_ must stay declared ahead of
// the serial number and the two dates, which read it. The key size matters only when the request
// brings no key pair, since a supplied pair is taken as it is.
BouncyCastleCertificateBuilderRequest::BouncyCastleCertificateBuilderRequest(const CertificateBuilderRequest& request)
    : time_(nowMillis()),
      subject_(request.getSubject()),
      email_(request.getEmail()),
      keyPair_(request.getKeyPair()
                   ? *request.getKeyPair()
                   : platform::generateKeyPair(crypt::getKeyAlgorithm(crypt::KeyPairType::RSA),
                                               keySizeOf(request.getKeySize()))),
      signType_(request.getSignType().value_or(sign::SignatureType::SHA1_RSA)),
      issuerName_(request.getIssuerName()),
      issuerKeyHolder_(request.getIssuerKeyHolder()),
      serialNumber_(request.getSerialNumber() ? *request.getSerialNumber() : platform::BigInteger(nextSerial(time_))),
      notBefore_(request.getNotBefore().value_or(util::DateBuilder(time_).removeDays(1).getDate())),
      notAfter_(request.getNotAfter().value_or(util::DateBuilder(time_).addYears(1).getDate())),
      version_(request.getVersion()),
      comment_(request.getComment()),
      crlDistPoint_(request.getCrlDistPoint()),
      ocspURL_(request.getOcspURL()),
      policyURL_(request.getPolicyURL()),
      ca_(request.isCa()),
      keyUsage_(request.getKeyUsage()),
      extendedKeyUsage_(request.getExtendedKeyUsage()),
      otherNames_(request.getOtherNames()),
      certificatePolicies_(request.getCertificatePolicies()) {}

platform::X509CertificatePtr BouncyCastleCertificateBuilderRequest::getIssuerCertificate() const {
    if (!issuerKeyHolder_) return nullptr;
    const auto& chain = issuerKeyHolder_->getChain();
    // A null first entry counts as a missing certificate too, so with a holder present the caller
    // gets a usable pointer or an exception.
    if (chain.empty() || !chain.front()) throw std::invalid_argument("the issuer key holder has no certificate");
    return chain.front();
}

std::shared_ptr<const platform::PrivateKey> BouncyCastleCertificateBuilderRequest::getIssuerPrivateKey() const {
    return issuerKeyHolder_ ? issuerKeyHolder_->getPrivateKey() : nullptr;
}

platform::ossl::X509NamePtr BouncyCastleCertificateBuilderRequest::getSubjectAsX500Name() const {
    return util::BouncyCastleProviderHelper::toX500Principal(subject_);
}

platform::ossl::X509NamePtr BouncyCastleCertificateBuilderRequest::getIssuerAsX500Name() const {
    return util::BouncyCastleProviderHelper::toX500Principal(issuerName_);
}

}  // namespace digitalsignatures::cert::impl
