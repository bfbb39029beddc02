#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/locid.h>

#include "digitalsignatures/util/MissingResourceException.hpp"
#include "digitalsignatures/util/PropertiesReader.hpp"
#include "platform/ResourceLoader.hpp"

namespace digitalsignatures::util {

// Text keys with message patterns. A table found for a locale falls back to
// the tables of the more general locales for keys it lacks.
class MessageTable {
public:
    virtual ~MessageTable() = default;

    // The value here or in a table this one falls back to; raises
    // MissingResourceException for a key that none has.
    std::string getString(std::string_view key) const;
    std::optional<std::string> find(std::string_view key) const;
    // Every key, the fall-back tables' included, in key order.
    virtual std::vector<std::string> getKeys() const = 0;

    const std::shared_ptr<const MessageTable>& parent() const noexcept { return parent_; }

    // A table over given entries.
    static std::shared_ptr<const MessageTable> fromProperties(Properties entries,
                                                              std::shared_ptr<const MessageTable> parent = {});

    // The table of a dotted base name for a locale, from the plain properties
    // files "<base/name>[_language[_Script][_COUNTRY][_variant]].properties"
    // that the loader finds (UTF-8, or ISO 8859-1 when not valid UTF-8): the
    // most specific one found, falling back through the others to the base
    // table. Raises MissingResourceException when none exists.
    static std::shared_ptr<const MessageTable> getBundle(
        std::string_view baseName, const icu::Locale& locale,
        const platform::ResourceLoader& loader = platform::ResourceLoader::defaultLoader());

protected:
    explicit MessageTable(std::shared_ptr<const MessageTable> parent = {}) : parent_(std::move(parent)) {}
    // This table's own value of the key.
    virtual std::optional<std::string> handleGetObject(std::string_view key) const = 0;

    // For tables that stand for another table.
    static std::optional<std::string> findIn(const MessageTable& table, std::string_view key) {
        return table.find(key);
    }

private:
    std::shared_ptr<const MessageTable> parent_;
};

}  // namespace digitalsignatures::util
