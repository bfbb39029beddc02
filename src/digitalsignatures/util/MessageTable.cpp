/*
 * Loads localized message tables and looks keys up in them. getBundle turns a dotted base name and
 * a locale into candidate file names, reads those the loader finds from the base table upwards,
 * and links each to the one read before it as its parent. Lookups run the other way: find starts
 * at the most specific table and climbs the parent links, and getString turns an absent result
 * into an exception. Tables are handed out as shared pointers to const, so a parent lives as long
 * as a table that falls back to it.
 */
#include "digitalsignatures/util/MessageTable.hpp"

#include <algorithm>
#include <iterator>

#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "digitalsignatures/util/PlainPropertiesReader.hpp"
#include "digitalsignatures/util/detail/PropertiesText.hpp"
#include "digitalsignatures/util/detail/ReadAll.hpp"
#include "platform/Narrow.hpp"

namespace digitalsignatures::util {

namespace {

class PropertiesTable final : public MessageTable {
public:
    PropertiesTable(Properties entries, std::shared_ptr<const MessageTable> parent)
        : MessageTable(std::move(parent)), entries_(std::move(entries)) {}

    // The parent's list already holds its own parents' keys, so one merge per level is enough. A
    // key that overrides a parent's would appear twice, and std::unique drops only neighbours, so
    // the sort has to come first.
    std::vector<std::string> getKeys() const override {
        std::vector<std::string> keys;
        if (parent()) keys = parent()->getKeys();
        for (const auto& [key, value] : entries_) keys.push_back(key);
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return keys;
    }

protected:
    // Looks at this table's entries alone; climbing to the parent is the work of find.
    std::optional<std::string> handleGetObject(std::string_view key) const override {
        auto it = entries_.find(std::string(key));
        if (it == entries_.end()) return std::nullopt;
        return it->second;
    }

private:
    Properties entries_;
};

// U8_NEXT moves i past one character and sets c negative for an ill-formed sequence. Empty input
// and plain ASCII count as UTF-8.
bool isUtf8(std::string_view bytes) {
    std::int32_t i = 0;
    const auto length = platform::narrow<std::int32_t>(bytes.size(), "message table");
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

// The encoding is settled on the whole content, so all bytes are read before either parser starts.
// The view passed on points into the buffer of text, which must outlive the parse.
Properties readTable(std::istream& in) {
    std::string bytes = detail::readAll(in);
    if (!isUtf8(bytes)) return PlainPropertiesReader::parse(bytes);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(bytes);
    return detail::parsePropertiesText(std::u16string_view(text.getBuffer(), static_cast<std::size_t>(text.length())));
}

// Most specific first, the base name alone last.
std::vector<std::string> candidateSuffixes(const icu::Locale& locale) {
    std::string language = locale.getLanguage();
    std::string script = locale.getScript();
    std::string country = locale.getCountry();
    std::string variant = locale.getVariant();
    auto suffix = [](const std::string& l, const std::string& s, const std::string& c, const std::string& v) {
        if (l.empty() && s.empty() && c.empty() && v.empty()) return std::string();
        std::string out = "_" + l;
        if (!s.empty()) out += "_" + s;
        // A variant without a country keeps the country's empty place, as in "_de__POSIX", so that
        // the variant cannot be taken for a country.
        if (!c.empty() || !v.empty()) out += "_" + c;
        if (!v.empty()) out += "_" + v;
        return out;
    };
    std::vector<std::string> out;
    auto push = [&](std::string s) {
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
    };
    // For zh_Hant_TW the list becomes "_zh_Hant_TW", "_zh_Hant", "_zh_TW", "_zh" and "".
    if (!script.empty()) {
        if (!variant.empty()) push(suffix(language, script, country, variant));
        if (!country.empty()) push(suffix(language, script, country, ""));
        push(suffix(language, script, "", ""));
    }
    if (!variant.empty()) push(suffix(language, "", country, variant));
    if (!country.empty()) push(suffix(language, "", country, ""));
    if (!language.empty()) push(suffix(language, "", "", ""));
    push("");
    return out;
}

}  // namespace

std::optional<std::string> MessageTable::find(std::string_view key) const {
    for (const MessageTable* t = this; t != nullptr; t = t->parent_.get()) {
        if (auto value = t->handleGetObject(key)) return value;
    }
    return std::nullopt;
}

std::string MessageTable::getString(std::string_view key) const {
    if (auto value = find(key)) return std::move(*value);
    throw MissingResourceException("Can't find resource for key " + std::string(key), "MessageTable",
                                   std::string(key));
}

std::shared_ptr<const MessageTable> MessageTable::fromProperties(Properties entries,
                                                                 std::shared_ptr<const MessageTable> parent) {
    return std::make_shared<PropertiesTable>(std::move(entries), std::move(parent));
}

std::shared_ptr<const MessageTable> MessageTable::getBundle(std::string_view baseName, const icu::Locale& locale,
                                                            const platform::ResourceLoader& loader) {
    std::string path(baseName);
    std::replace(path.begin(), path.end(), '.', '/');
    auto suffixes = candidateSuffixes(locale);
    std::shared_ptr<const MessageTable> table;
    // Build from the most general up, so each table falls back to the next.
    for (auto it = suffixes.rbegin(); it != suffixes.rend(); ++it) {
        std::string name = path + *it + ".properties";
        auto location = loader.getResource(name);
        if (!location) continue;
        auto in = platform::ResourceLoader::openLocation(*location);
        // The table built so far becomes the new one's parent. Candidates without a file were
        // skipped, so for de_AT with no "_de" file the "_de_AT" table falls back straight to the
        // base table.
        table = fromProperties(readTable(*in), std::move(table));
    }
    if (!table) {
        std::string tag = locale.getName();
        throw MissingResourceException("Can't find bundle for base name " + std::string(baseName) + ", locale " + tag,
                                       std::string(baseName) + "_" + tag, "");
    }
    return table;
}

}  // namespace digitalsignatures::util
