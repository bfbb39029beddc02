/*
 * Keeps checked CRLs in one map for the whole process, under a single mutex. Storing numbers the
 * entries from a running counter, and eviction removes the lowest number; reading leaves the
 * numbers alone, so age counts from the last store and not from the last use.
 */
#include "digitalsignatures/util/CRLCacheUtil.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "digitalsignatures/cert/impl/detail/Revocation.hpp"

namespace digitalsignatures::util {

namespace {

struct Stored {
    CRLCacheVO entry;
    std::uint64_t order;  // when it was stored, among the others
};

// The URL's text and the issuer's encoding: a CRL vouched for by one CA
// certificate says nothing about another's.
using Key = std::pair<std::string, std::vector<std::uint8_t>>;

Key keyOf(std::string_view url, const platform::X509Certificate& issuer) {
    const auto der = issuer.der();
    return {std::string(url), {der.begin(), der.end()}};
}

struct Cache {
    std::mutex lock;
    std::map<Key, Stored> entries;
    std::uint64_t stores = 0;
};

// The static local is built on the first call, and the language makes that safe when several
// threads arrive together.
Cache& cache() {
    static Cache instance;
    return instance;
}

std::size_t capacity() {
    return static_cast<std::size_t>(cert::impl::detail::integerSetting(
        CRLCacheUtil::CACHE_SIZE_PROPERTY, static_cast<std::int64_t>(CRLCacheUtil::DEFAULT_CACHE_SIZE), 1));
}

}  // namespace

std::optional<CRLCacheVO> CRLCacheUtil::getCrlFromURL(std::string_view url, const platform::X509Certificate& issuer) {
    const Key key = keyOf(url, issuer);
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    const auto it = c.entries.find(key);
    if (it == c.entries.end()) return std::nullopt;
    // Returns a copy made under the lock, so the caller's entry stays valid if the stored one is
    // replaced or evicted.
    return it->second.entry;
}

void CRLCacheUtil::putCRLIntoCache(platform::X509CrlPtr crl, std::string_view url,
                                   const platform::X509Certificate& issuer) {
    // Read before the lock and the insert, so a bad setting throws with the cache unchanged.
    const std::size_t limit = capacity();
    Key key = keyOf(url, issuer);
    const auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    // Storing again under a known key gives it a new number. With a limit of 2, storing A, B, A
    // and then C drops B.
    c.entries.insert_or_assign(std::move(key), Stored{CRLCacheVO(std::move(crl), now), ++c.stores});
    // A loop, because the limit is read at each store and may have dropped by more than one. The
    // new entry has the highest number, so it outlasts the others.
    while (c.entries.size() > limit) {
        auto oldest = c.entries.begin();
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
            if (it->second.order < oldest->second.order) oldest = it;
        c.entries.erase(oldest);
    }
}

}  // namespace digitalsignatures::util
