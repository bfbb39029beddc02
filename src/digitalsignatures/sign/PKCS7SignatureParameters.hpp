#pragma once
#include <memory>
#include <optional>
#include <string>

#include "digitalsignatures/sign/SignatureParameters.hpp"

namespace platform {
class TrustAnchors;
}

namespace digitalsignatures::timestamp {
// A forward declaration is enough here, because a shared_ptr to an incomplete type can be stored,
// copied and destroyed. Code that calls the client needs its full header.
class TimeStampClient;
}

namespace digitalsignatures::sign {

// The configuration of the CMS/CAdES signer: the keys that sign, the
// provider, the algorithm, the time-stamp client and the policy family.
// Plain fields; the signer reads them afresh on every call.
class PKCS7SignatureParameters : public SignatureParameters {
public:
    using TimeStampClientPtr = std::shared_ptr<timestamp::TimeStampClient>;

    // Starts with no aliases and no store. Neither can be set afterwards, short of assigning
    // another object over this one.
    PKCS7SignatureParameters() = default;
    // The braces make a list of one from the alias. A null alias would give a list holding one
    // null pointer, not an empty list.
    PKCS7SignatureParameters(store::AliasPtr alias, store::StorePtr store)
        : SignatureParameters({std::move(alias)}, std::move(store)) {}
    // The four texts share one type, so arguments in the wrong order still compile. The order is
    // name, reason, location, contact.
    PKCS7SignatureParameters(store::AliasPtr alias, store::StorePtr store, std::optional<std::string> name,
                             std::optional<std::string> reason, std::optional<std::string> location,
                             std::optional<std::string> contactInfo, TimeStampClientPtr timeStampClient)
        : SignatureParameters({std::move(alias)}, std::move(store)) {
        describe(std::move(name), std::move(reason), std::move(location), std::move(contactInfo),
                 std::move(timeStampClient));
    }
    // The base class builds an in-memory store for the holder's key. Being explicit, this
    // constructor stops a holder from turning into parameters unnoticed in a call.
    explicit PKCS7SignatureParameters(const cert::PrivateKeyHolder& holder) : SignatureParameters(holder) {}
    PKCS7SignatureParameters(const cert::PrivateKeyHolder& holder, std::optional<std::string> name,
                             std::optional<std::string> reason, std::optional<std::string> location,
                             std::optional<std::string> contactInfo, TimeStampClientPtr timeStampClient)
        : SignatureParameters(holder) {
        describe(std::move(name), std::move(reason), std::move(location), std::move(contactInfo),
                 std::move(timeStampClient));
    }
    // The list keeps its order, which the base class takes as the signing order.
    PKCS7SignatureParameters(std::vector<store::AliasPtr> aliases, store::StorePtr store)
        : SignatureParameters(std::move(aliases), std::move(store)) {}
    PKCS7SignatureParameters(std::vector<store::AliasPtr> aliases, store::StorePtr store,
                             std::optional<std::string> name, std::optional<std::string> reason,
                             std::optional<std::string> location, std::optional<std::string> contactInfo,
                             TimeStampClientPtr timeStampClient)
        : SignatureParameters(std::move(aliases), std::move(store)) {
        describe(std::move(name), std::move(reason), std::move(location), std::move(contactInfo),
                 std::move(timeStampClient));
    }

    virtual const std::optional<std::string>& getContactInfo() const { return contactInfo_; }
    // Only "SHA256WITHRSA" (any letter case) means something: SHA-256 with
    // RSA. Anything else, or nothing, is SHA-1 with RSA.
    virtual const std::optional<std::string>& getCryptAlg() const { return cryptAlg_; }
    virtual const std::optional<std::string>& getLocation() const { return location_; }
    virtual const std::optional<std::string>& getName() const { return name_; }
    // The provider set, or "BC" when none or the empty text is set.
    virtual std::string getProviderName() const;
    virtual const std::optional<std::string>& getReason() const { return reason_; }
    virtual const TimeStampClientPtr& getTimeStampClient() const { return timeStampClient_; }
    // What `verify` checks trust against: with anchors, every signer's
    // certificate and the first signer's time-stamp authority must chain to
    // them; without (the default), `verify` checks integrity only.
    virtual const std::shared_ptr<const platform::TrustAnchors>& getTrustAnchors() const { return trustAnchors_; }
    // True asks for the AD-RT policy family even without a client.
    virtual bool isUseTimestamp() const { return useTimestamp_; }
    // True keeps the AD-RB family although a time stamp is requested.
    virtual bool isUseTimestampForADRB() const { return useTimestampForADRB_; }
    virtual void setContactInfo(std::optional<std::string> v) { contactInfo_ = std::move(v); }
    virtual void setCryptAlg(std::optional<std::string> v) { cryptAlg_ = std::move(v); }
    virtual void setLocation(std::optional<std::string> v) { location_ = std::move(v); }
    virtual void setName(std::optional<std::string> v) { name_ = std::move(v); }
    virtual void setProviderName(std::optional<std::string> v) { providerName_ = std::move(v); }
    virtual void setReason(std::optional<std::string> v) { reason_ = std::move(v); }
    virtual void setTimeStampClient(TimeStampClientPtr v) { timeStampClient_ = std::move(v); }
    virtual void setTrustAnchors(std::shared_ptr<const platform::TrustAnchors> v) { trustAnchors_ = std::move(v); }
    virtual void setUseTimestamp(bool v) { useTimestamp_ = v; }
    virtual void setUseTimestampForADRB(bool v) { useTimestampForADRB_ = v; }

private:
    // Shared tail of the three long constructors. It runs after the base class is built and leaves
    // provider, algorithm and flags at their defaults.
    void describe(std::optional<std::string> name, std::optional<std::string> reason,
                  std::optional<std::string> location, std::optional<std::string> contactInfo,
                  TimeStampClientPtr timeStampClient) {
        name_ = std::move(name);
        reason_ = std::move(reason);
        location_ = std::move(location);
        contactInfo_ = std::move(contactInfo);
        timeStampClient_ = std::move(timeStampClient);
    }

    std::optional<std::string> providerName_;
    std::optional<std::string> name_, reason_, location_, contactInfo_;
    TimeStampClientPtr timeStampClient_;
    std::shared_ptr<const platform::TrustAnchors> trustAnchors_;
    bool useTimestamp_ = false;
    bool useTimestampForADRB_ = false;
    std::optional<std::string> cryptAlg_;
};

}  // namespace digitalsignatures::sign
