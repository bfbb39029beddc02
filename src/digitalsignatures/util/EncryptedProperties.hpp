#pragma once
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "digitalsignatures/crypt/AsStringCrypter.hpp"
#include "platform/PropertiesTable.hpp"

namespace digitalsignatures::util {

// A properties table whose values are held encrypted: put() encrypts, the
// property lookups and the value and entry views decrypt, and values loaded
// from a stream are taken as encrypted already. Saving, the plain lookup and
// the key list see the stored (encrypted) form, so a saved file holds no
// plain value and loads back into the same state. Keys are never encrypted.
// The crypter should give text (a Base64Crypter over a cipher crypter).
class EncryptedProperties final : public platform::PropertiesTable {
public:
    // A null crypter fails the argument check ("error.notNull").
    explicit EncryptedProperties(crypt::CrypterPtr crypter);

    // Encrypts the value (a blank one fails the crypter's text check,
    // "Objeto sem Conteudo"), except while a load runs.
    std::optional<std::string> put(std::string key, std::string value) override;
    // Encrypts every value, loading or not.
    void putAll(std::span<const Entry> entries) override;

    void load(std::istream& latin1) override;
    void loadText(std::istream& utf8) override;
    void loadFromXML(std::istream& in) override;

    // Absent for a missing key or a blank stored value; otherwise the
    // decrypted value (CrypterException when it does not decrypt).
    std::optional<std::string> getProperty(std::string_view key) const override;
    std::string getProperty(std::string_view key, std::string defaultValue) const override;
    // Decrypted snapshots; a blank stored value is given as it is.
    std::vector<std::string> values() const override;
    std::vector<Entry> entrySet() const override;

private:
    template <class Load>
    void loading(Load&& load);
    std::string decrypted(const std::string& stored) const;

    crypt::AsStringCrypter crypter_;
    bool isLoading_ = false;
};

}  // namespace digitalsignatures::util
