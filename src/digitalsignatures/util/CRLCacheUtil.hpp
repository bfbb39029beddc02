#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "digitalsignatures/util/CRLCacheVO.hpp"

namespace digitalsignatures::util {

// The process-wide CRL cache, keyed by the text of the CRL's URL. It holds at
// most the number of CRLs the setting CACHE_SIZE_PROPERTY names (default
// DEFAULT_CACHE_SIZE); storing one more drops the one stored longest ago.
// Whether an entry is still fresh is the reader's question. Safe from any
// thread.
class CRLCacheUtil final {
public:
    static constexpr std::string_view CACHE_SIZE_PROPERTY = "talvor-crl-cache-size";
    static constexpr std::size_t DEFAULT_CACHE_SIZE = 64;

    CRLCacheUtil() = delete;

    // Absent when nothing is stored under the URL.
    static std::optional<CRLCacheVO> getCrlFromURL(std::string_view url);
    // Stores the CRL stamped with the current time, replacing any entry under
    // the URL. Throws platform::Exception for a cache-size setting that is no
    // positive number.
    static void putCRLIntoCache(platform::X509CrlPtr crl, std::string_view url);
};

}  // namespace digitalsignatures::util
