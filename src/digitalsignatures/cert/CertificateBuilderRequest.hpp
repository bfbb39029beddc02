/*
 * Holds the choices for one certificate and lets callers set them in chains.
 * CertificateBuilderRequest owns the values: its setters return a reference to a request, and its
 * getters expose what was stored. FluentRequest is a layer placed between a request class and a
 * class derived from it; each of its setters forwards to Base and then returns the same object as
 * Self. A derived kind adds policies or other names by overriding the two virtual getters, so a
 * reader must go through those getters to see the added entries.
 */
#pragma once
#include <concepts>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "digitalsignatures/cert/CertificateVersionType.hpp"
#include "digitalsignatures/cert/ExtendedKeyUsageType.hpp"
#include "digitalsignatures/cert/KeyUsageType.hpp"
#include "digitalsignatures/cert/PrivateKeyHolder.hpp"
#include "digitalsignatures/sign/SignatureType.hpp"
#include "digitalsignatures/util/OrderedMap.hpp"
#include "platform/BigInteger.hpp"
#include "platform/DateText.hpp"
#include "platform/keys/KeyPair.hpp"

namespace digitalsignatures::cert {

// What a certificate is issued from, filled step by step by one caller and
// then handed to a CertificateBuilder. Absent values are completed by the
// builder (key pair, signature algorithm, serial number, validity).
class CertificateBuilderRequest {
public:
    // This is a string_view, and std::string converts from it only explicitly, so passing it to
    // withIssuer takes std::string(DEFAULT_ISSUER).
    static constexpr std::string_view DEFAULT_ISSUER = "Talvor Certificadora de Teste";

    // otherName type OID -> value text; a value may be absent (the build
    // then fails, it cannot be encoded).
    using OtherNames = util::OrderedMap<std::string, std::optional<std::string>>;
    // policy OID -> a text kept with it (not written to the certificate).
    using CertificatePolicies = util::OrderedMap<std::string, std::string>;

    // Explicit, so a plain string never turns into a request by itself at a call site.
    explicit CertificateBuilderRequest(std::string subject);
    CertificateBuilderRequest(std::string subject, std::string issuerName);
    virtual ~CertificateBuilderRequest() = default;
    // Declaring the copy operations and the destructor leaves the class without move operations:
    // std::move on a request still copies every field. Copying a derived request into a plain
    // CertificateBuilderRequest keeps the fields but loses the derived getters, and with them the
    // entries they add.
    CertificateBuilderRequest(const CertificateBuilderRequest&) = default;
    CertificateBuilderRequest& operator=(const CertificateBuilderRequest&) = default;

    // The caller's entries; kinds of request add entries of their own.
    virtual CertificatePolicies getCertificatePolicies() const { return certificatePolicies_; }
    // Like the other getters that return a reference, this one points into the request. The
    // reference ends with the request, and a later change of the field shows through it.
    const std::optional<std::string>& getComment() const { return comment_; }
    const std::optional<std::string>& getCrlDistPoint() const { return crlDistPoint_; }
    const std::optional<std::string>& getEmail() const { return email_; }
    // Iteration follows the order of the enumerators, not the order in which the caller named
    // them.
    const std::set<ExtendedKeyUsageType>& getExtendedKeyUsage() const { return extendedKeyUsage_; }
    const std::optional<PrivateKeyHolder>& getIssuerKeyHolder() const { return issuerKeyHolder_; }
    const std::string& getIssuerName() const { return issuerName_; }
    const std::optional<platform::KeyPair>& getKeyPair() const { return keyPair_; }
    std::int32_t getKeySize() const { return keySize_; }
    const std::set<KeyUsageType>& getKeyUsage() const { return keyUsage_; }
    const std::optional<platform::DateValue>& getNotAfter() const { return notAfter_; }
    const std::optional<platform::DateValue>& getNotBefore() const { return notBefore_; }
    const std::optional<std::string>& getOcspURL() const { return ocspURL_; }
    // Returns a map by value so that an override can add to a copy without touching the stored
    // entries. Keep the result in a variable before iterating: begin() and end() taken from two
    // calls would belong to two different maps.
    virtual OtherNames getOtherNames() const { return otherNames_; }
    const std::optional<std::string>& getPolicyURL() const { return policyURL_; }
    // Absent and zero are different answers here: only an empty optional says that no number was
    // chosen.
    const std::optional<platform::BigInteger>& getSerialNumber() const { return serialNumber_; }
    const std::optional<sign::SignatureType>& getSignType() const { return signType_; }
    const std::string& getSubject() const { return subject_; }
    CertificateVersionType getVersion() const { return version_; }
    bool isCa() const { return ca_; }

    CertificateBuilderRequest& withCa(bool ca);
    // Puts one entry; an entry of the same OID is replaced.
    CertificateBuilderRequest& withCertificatePolicies(std::string oid, std::string text);
    CertificateBuilderRequest& withComment(std::optional<std::string> comment);
    CertificateBuilderRequest& withCrlDistPoint(std::optional<std::string> url);
    CertificateBuilderRequest& withEmail(std::optional<std::string> email);
    // Adds to the set and never clears it, so two calls give the union and a repeated purpose
    // counts once. For example, SERVER_AUTH followed by SERVER_AUTH and CLIENT_AUTH leaves two
    // entries. A call without arguments changes nothing. The same_as constraint rejects at compile
    // time any argument that is not exactly this enum.
    template <std::same_as<ExtendedKeyUsageType>... T>
    CertificateBuilderRequest& withExtendedKeyUsage(T... values) {
        (extendedKeyUsage_.insert(values), ...);
        return *this;
    }
    CertificateBuilderRequest& withIssuer(std::string issuerName);
    CertificateBuilderRequest& withIssuerKeyHolder(std::optional<PrivateKeyHolder> holder);
    CertificateBuilderRequest& withKeyPair(std::optional<platform::KeyPair> keyPair);
    CertificateBuilderRequest& withKeySize(std::int32_t bits);
    // Accumulates in the same way as withExtendedKeyUsage: a usage once inserted stays, since no
    // setter here removes one.
    template <std::same_as<KeyUsageType>... T>
    CertificateBuilderRequest& withKeyUsage(T... values) {
        (keyUsage_.insert(values), ...);
        return *this;
    }
    CertificateBuilderRequest& withNotAfter(std::optional<platform::DateValue> date);
    CertificateBuilderRequest& withNotBefore(std::optional<platform::DateValue> date);
    CertificateBuilderRequest& withOcspURL(std::optional<std::string> url);
    // Puts one entry; an entry of the same OID is replaced.
    CertificateBuilderRequest& withOtherName(std::string oid, std::optional<std::string> value);
    CertificateBuilderRequest& withPolicyURL(std::optional<std::string> url);
    CertificateBuilderRequest& withSerialNumber(std::optional<platform::BigInteger> serial);
    CertificateBuilderRequest& withSignType(std::optional<sign::SignatureType> type);
    CertificateBuilderRequest& withVersion(CertificateVersionType version);

private:
    std::string subject_;
    // An empty optional marks a value the caller left out; a present but empty string is a
    // different state.
    std::optional<std::string> email_;
    std::optional<platform::KeyPair> keyPair_;
    std::optional<sign::SignatureType> signType_;
    std::string issuerName_;
    // Independent of keyPair_: this holder carries the issuer's key and chain, while keyPair_
    // belongs to the certificate being requested.
    std::optional<PrivateKeyHolder> issuerKeyHolder_;
    std::optional<platform::BigInteger> serialNumber_;
    // The two ends of the validity are stored separately, so one may be present while the other is
    // absent.
    std::optional<platform::DateValue> notBefore_;
    std::optional<platform::DateValue> notAfter_;
    // A request that never calls withVersion asks for V3.
    CertificateVersionType version_ = CertificateVersionType::V3;
    std::optional<std::string> comment_;
    std::optional<std::string> crlDistPoint_;
    std::optional<std::string> ocspURL_;
    std::optional<std::string> policyURL_;
    bool ca_ = false;
    // Stays 0 until withKeySize is called; unlike the optional fields, it has no separate absent
    // state.
    std::int32_t keySize_ = 0;
    std::set<KeyUsageType> keyUsage_;
    std::set<ExtendedKeyUsageType> extendedKeyUsage_;
    // Holds only what was put through withOtherName. Entries added by a derived kind appear in the
    // result of getOtherNames, not here.
    OtherNames otherNames_;
    CertificatePolicies certificatePolicies_;
};

// Offers every setter of CertificateBuilderRequest again with Self as its
// result, so that chains of calls on a derived request keep its type.
template <class Self, class Base>
class FluentRequest : public Base {
public:
    using Base::Base;

    // Hides the setter of the same name in Base rather than overriding it, because the setters are
    // not virtual. Called on the derived type, the chain keeps that type; called through a
    // CertificateBuilderRequest reference, the base version runs and the chain continues with the
    // base type. A setter added to the base needs a counterpart here, or the chain falls back to
    // the base type at that call.
    Self& withCa(bool ca) { return self(Base::withCa(ca)); }
    Self& withCertificatePolicies(std::string oid, std::string text) {
        return self(Base::withCertificatePolicies(std::move(oid), std::move(text)));
    }
    Self& withComment(std::optional<std::string> comment) { return self(Base::withComment(std::move(comment))); }
    Self& withCrlDistPoint(std::optional<std::string> url) { return self(Base::withCrlDistPoint(std::move(url))); }
    Self& withEmail(std::optional<std::string> email) { return self(Base::withEmail(std::move(email))); }
    template <std::same_as<ExtendedKeyUsageType>... T>
    Self& withExtendedKeyUsage(T... values) {
        // The pack is deduced again by Base, so its same_as constraint applies to the same
        // argument types.
        return self(Base::withExtendedKeyUsage(values...));
    }
    Self& withIssuer(std::string issuerName) { return self(Base::withIssuer(std::move(issuerName))); }
    Self& withIssuerKeyHolder(std::optional<PrivateKeyHolder> holder) {
        return self(Base::withIssuerKeyHolder(std::move(holder)));
    }
    Self& withKeyPair(std::optional<platform::KeyPair> keyPair) { return self(Base::withKeyPair(std::move(keyPair))); }
    Self& withKeySize(std::int32_t bits) { return self(Base::withKeySize(bits)); }
    template <std::same_as<KeyUsageType>... T>
    Self& withKeyUsage(T... values) {
        return self(Base::withKeyUsage(values...));
    }
    Self& withNotAfter(std::optional<platform::DateValue> date) { return self(Base::withNotAfter(date)); }
    Self& withNotBefore(std::optional<platform::DateValue> date) { return self(Base::withNotBefore(date)); }
    Self& withOcspURL(std::optional<std::string> url) { return self(Base::withOcspURL(std::move(url))); }
    Self& withOtherName(std::string oid, std::optional<std::string> value) {
        return self(Base::withOtherName(std::move(oid), std::move(value)));
    }
    Self& withPolicyURL(std::optional<std::string> url) { return self(Base::withPolicyURL(std::move(url))); }
    Self& withSerialNumber(std::optional<platform::BigInteger> serial) {
        return self(Base::withSerialNumber(std::move(serial)));
    }
    Self& withSignType(std::optional<sign::SignatureType> type) { return self(Base::withSignType(type)); }
    Self& withVersion(CertificateVersionType version) { return self(Base::withVersion(version)); }

protected:
    // The parameter is ignored: it exists so that the Base setter runs first, as the argument, and
    // its result can be dropped. The cast is unchecked and holds only if Self really derives from
    // this FluentRequest<Self, Base>; naming another class as Self would give undefined behaviour.
    Self& self(CertificateBuilderRequest&) { return static_cast<Self&>(*this); }
};

}  // namespace digitalsignatures::cert
