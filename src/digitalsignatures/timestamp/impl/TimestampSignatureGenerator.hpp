#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Secret.hpp"
#include "platform/keystore/KeyStore.hpp"

namespace digitalsignatures::timestamp::impl {

class TimestampSignatureGenerator {
public:
    TimestampSignatureGenerator() = delete;

    // The request wrapped in a CMS SignedData (DER ContentInfo): id-data
    // content holding the request, one signer by issuer and serial of the
    // alias's certificate, SHA-1, signed attributes content-type,
    // signing-time and message-digest, the certificate included. The key
    // signs in its own store. Throws TimeStampException when the alias has no
    // key or certificate; the store's own failures as they come.
    static std::vector<std::uint8_t> signTimestampRequest(const platform::KeyStore& keyStore, std::string_view alias,
                                                          const platform::Secret* password,
                                                          const std::vector<std::uint8_t>& request);
};

}  // namespace digitalsignatures::timestamp::impl
