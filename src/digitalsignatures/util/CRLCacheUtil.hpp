#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "digitalsignatures/util/CRLCacheVO.hpp"
#include "platform/X509Certificate.hpp"

namespace digitalsignatures::cert::impl {
class CRLCertificateVerifier;
}

namespace digitalsignatures::util {

// The process-wide CRL cache, keyed by the text of the CRL's URL and the
// issuer certificate the CRL verified against. It holds at most the number
// of CRLs the setting CACHE_SIZE_PROPERTY names (default
// DEFAULT_CACHE_SIZE); storing one more drops the one stored longest ago.
// Only the CRL verifier stores, and only a CRL it has checked; whether an
// entry still speaks for now is checked again on every use. Safe from any
// thread.
class CRLCacheUtil final {
public:
    static constexpr std::string_view CACHE_SIZE_PROPERTY = "talvor-crl-cache-size";
    static constexpr std::size_t DEFAULT_CACHE_SIZE = 64;

    CRLCacheUtil() = delete;

    // Absent when nothing is stored under the URL for that issuer.
    static std::optional<CRLCacheVO> getCrlFromURL(std::string_view url, const platform::X509Certificate& issuer);

private:
    friend class cert::impl::CRLCertificateVerifier;

    // Stores the CRL stamped with the current time, replacing any entry under
    // the URL and issuer. Throws platform::Exception for a cache-size setting
    // that is no positive number.
    static void putCRLIntoCache(platform::X509CrlPtr crl, std::string_view url, const platform::X509Certificate& issuer);
};

}  // namespace digitalsignatures::util
