/*
 * Adds encryption on top of a base table: values are encrypted on the way in and decrypted on the
 * way out, while loaded values are stored as read. The loads and put share isLoading_, which is
 * touched only under the table's mutex. A put made from inside a load takes that mutex again, so
 * it must be recursive.
 */
#include "digitalsignatures/util/EncryptedProperties.hpp"

#include <mutex>

#include "platform/Ascii.hpp"

namespace digitalsignatures::util {

EncryptedProperties::EncryptedProperties(crypt::CrypterPtr crypter) : crypter_(std::move(crypter)) {}

std::optional<std::string> EncryptedProperties::put(std::string key, std::string value) {
    std::lock_guard guard(mutex());
    // Read under the lock, so a put from another thread waits for a running load to end instead of
    // storing its value unencrypted.
    if (!isLoading_) value = crypter_.encryptAsString(value);
    return PropertiesTable::put(std::move(key), std::move(value));
}

void EncryptedProperties::putAll(std::span<const Entry> entries) {
    std::lock_guard guard(mutex());
    // Calls the base put by name; going through the override would encrypt the value twice.
    for (const auto& [key, value] : entries) PropertiesTable::put(key, crypter_.encryptAsString(value));
}

template <class Load>
void EncryptedProperties::loading(Load&& load) {
    std::lock_guard guard(mutex());
    isLoading_ = true;
    try {
        load();
    } catch (...) {
        // Without this reset, a failed load would leave later puts storing plain values.
        isLoading_ = false;
        throw;
    }
    isLoading_ = false;
}

void EncryptedProperties::load(std::istream& latin1) {
    loading([&] { PropertiesTable::load(latin1); });
}

void EncryptedProperties::loadText(std::istream& utf8) {
    loading([&] { PropertiesTable::loadText(utf8); });
}

void EncryptedProperties::loadFromXML(std::istream& in) {
    loading([&] { PropertiesTable::loadFromXML(in); });
}

std::string EncryptedProperties::decrypted(const std::string& stored) const {
    return platform::ascii::isBlank(stored) ? stored : crypter_.decryptAsString(stored);
}

std::optional<std::string> EncryptedProperties::getProperty(std::string_view key) const {
    auto stored = get(key);  // the lock is held for the lookup only
    if (!stored || platform::ascii::isBlank(*stored)) return std::nullopt;
    return crypter_.decryptAsString(*stored);
}

std::string EncryptedProperties::getProperty(std::string_view key, std::string defaultValue) const {
    auto value = getProperty(key);
    // The default also stands in for a blank stored value, but a value that fails to decrypt still
    // throws.
    return value ? std::move(*value) : std::move(defaultValue);
}

std::vector<std::string> EncryptedProperties::values() const {
    std::vector<std::string> out = PropertiesTable::values();
    // Changes only the returned copy; the table keeps the encrypted text.
    for (auto& value : out) value = decrypted(value);
    return out;
}

std::vector<EncryptedProperties::Entry> EncryptedProperties::entrySet() const {
    std::vector<Entry> out = PropertiesTable::entrySet();
    for (auto& entry : out) entry.second = decrypted(entry.second);
    return out;
}

}  // namespace digitalsignatures::util
