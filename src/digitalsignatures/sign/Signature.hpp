#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "digitalsignatures/sign/Signatory.hpp"
#include "platform/DateText.hpp"

namespace digitalsignatures::timestamp {
class TimeStamp;
}

namespace digitalsignatures::sign {

// The report of one signer of a package: signing time, whether the
// signature checks, its time stamp, and who signed.
class Signature {
public:
    using TimeStampPtr = std::shared_ptr<const timestamp::TimeStamp>;

    Signature() = default;
    virtual ~Signature() = default;

    // The signing-time attribute; absent when the signer has none.
    virtual const std::optional<platform::DateValue>& getDate() const { return date_; }
    virtual const std::optional<std::vector<std::uint8_t>>& getEncoded() const { return encoded_; }
    virtual const std::optional<std::string>& getLocation() const { return location_; }
    virtual const std::optional<std::string>& getReason() const { return reason_; }
    // Empty or one element.
    virtual const std::vector<Signatory>& getSignatories() const { return signatories_; }
    virtual std::vector<Signatory>& getSignatories() { return signatories_; }
    // The signature-time-stamp token; absent when the signer has none.
    virtual const TimeStampPtr& getTimeStamp() const { return timeStamp_; }
    virtual std::optional<bool> getValid() const { return valid_; }
    virtual void setDate(std::optional<platform::DateValue> v) { date_ = v; }
    virtual void setEncoded(std::optional<std::vector<std::uint8_t>> v) { encoded_ = std::move(v); }
    virtual void setLocation(std::optional<std::string> v) { location_ = std::move(v); }
    virtual void setReason(std::optional<std::string> v) { reason_ = std::move(v); }
    virtual void setSignatories(std::vector<Signatory> v) { signatories_ = std::move(v); }
    virtual void setTimeStamp(TimeStampPtr v) { timeStamp_ = std::move(v); }
    virtual void setValid(std::optional<bool> v) { valid_ = v; }

private:
    std::optional<platform::DateValue> date_;
    std::optional<bool> valid_;
    TimeStampPtr timeStamp_;
    std::vector<Signatory> signatories_;
    std::optional<std::string> reason_, location_;
    std::optional<std::vector<std::uint8_t>> encoded_;
};

}  // namespace digitalsignatures::sign
