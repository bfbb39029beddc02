#pragma once
#include "platform/DateText.hpp"
#include "platform/X509Crl.hpp"

namespace digitalsignatures::util {

// One entry of the CRL cache: the CRL and when it was stored.
class CRLCacheVO {
public:
    CRLCacheVO() = default;
    CRLCacheVO(platform::X509CrlPtr crlObject, platform::DateValue lastUpdated)
        : crlObject_(std::move(crlObject)), lastUpdated_(lastUpdated) {}

    const platform::X509CrlPtr& getCrlObject() const { return crlObject_; }
    platform::DateValue getLastUpdated() const { return lastUpdated_; }
    void setCrlObject(platform::X509CrlPtr crlObject) { crlObject_ = std::move(crlObject); }
    void setLastUpdated(platform::DateValue lastUpdated) { lastUpdated_ = lastUpdated; }

private:
    platform::X509CrlPtr crlObject_;
    platform::DateValue lastUpdated_{};
};

}  // namespace digitalsignatures::util
