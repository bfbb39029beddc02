#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "digitalsignatures/Alias.hpp"
#include "digitalsignatures/store/StoreEntryType.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/keys/PublicKey.hpp"
#include "platform/keys/SecretKey.hpp"
#include "platform/keystore/PrivateKey.hpp"

namespace digitalsignatures::store {

using AliasPtr = std::shared_ptr<Alias>;
using CertificatePtr = platform::X509CertificatePtr;
using PrivateKeyPtr = std::shared_ptr<const platform::PrivateKey>;
using PublicKeyPtr = platform::PublicKeyPtr;
using SecretKeyPtr = std::shared_ptr<const platform::SecretKey>;
using CertificateChain = std::vector<CertificatePtr>;

// One entry of a Store: a certificate or key under an alias. The alias is
// the caller's own object (a PasswordAlias given to Store::get comes back
// here with its password). Entries never change once made; their
// constructors check nothing, so the alias or the value may be absent.
class StoreEntry {
public:
    using Value = std::variant<CertificatePtr, PrivateKeyPtr, PublicKeyPtr, SecretKeyPtr>;

    virtual ~StoreEntry() = default;

    // The value's text (never key material); for an absent value, the
    // entry's own "<kind>@<address>".
    virtual std::string toString() const;
    virtual const AliasPtr& getAlias() const { return alias_; }
    virtual StoreEntryType getType() const = 0;
    // The value, untyped; the kinds give it typed.
    const Value& getValue() const { return value_; }
    bool hasValue() const;

protected:
    StoreEntry(AliasPtr alias, Value value) : alias_(std::move(alias)), value_(std::move(value)) {}

private:
    virtual std::string_view kindName() const = 0;

    AliasPtr alias_;
    Value value_;
};

using StoreEntryPtr = std::shared_ptr<const StoreEntry>;

class CertificateEntry final : public StoreEntry {
public:
    CertificateEntry(AliasPtr alias, CertificatePtr certificate) : StoreEntry(std::move(alias), std::move(certificate)) {}
    StoreEntryType getType() const override { return StoreEntryType::CERTIFICATE; }
    const CertificatePtr& getValue() const { return std::get<CertificatePtr>(StoreEntry::getValue()); }

private:
    std::string_view kindName() const override { return "CertificateEntry"; }
};

// A private key with its chain, the key's certificate first.
class PrivateKeyEntry final : public StoreEntry {
public:
    // No chain.
    PrivateKeyEntry(AliasPtr alias, PrivateKeyPtr key) : StoreEntry(std::move(alias), std::move(key)) {}
    PrivateKeyEntry(AliasPtr alias, PrivateKeyPtr key, std::optional<CertificateChain> chain)
        : StoreEntry(std::move(alias), std::move(key)), chain_(std::move(chain)) {}
    StoreEntryType getType() const override { return StoreEntryType::PRIVATE_KEY; }
    const std::optional<CertificateChain>& getChain() const { return chain_; }
    const PrivateKeyPtr& getValue() const { return std::get<PrivateKeyPtr>(StoreEntry::getValue()); }

private:
    std::string_view kindName() const override { return "PrivateKeyEntry"; }

    std::optional<CertificateChain> chain_;
};

class PublicKeyEntry final : public StoreEntry {
public:
    PublicKeyEntry(AliasPtr alias, PublicKeyPtr key) : StoreEntry(std::move(alias), std::move(key)) {}
    StoreEntryType getType() const override { return StoreEntryType::PUBLIC_KEY; }
    const PublicKeyPtr& getValue() const { return std::get<PublicKeyPtr>(StoreEntry::getValue()); }

private:
    std::string_view kindName() const override { return "PublicKeyEntry"; }
};

class SecretKeyEntry final : public StoreEntry {
public:
    SecretKeyEntry(AliasPtr alias, SecretKeyPtr key) : StoreEntry(std::move(alias), std::move(key)) {}
    StoreEntryType getType() const override { return StoreEntryType::SECRET_KEY; }
    const SecretKeyPtr& getValue() const { return std::get<SecretKeyPtr>(StoreEntry::getValue()); }

private:
    std::string_view kindName() const override { return "SecretKeyEntry"; }
};

}  // namespace digitalsignatures::store
