#pragma once
// A table of text keys and values (UTF-8) that loads and saves the two
// properties formats, behind one lock. The lookups, views, put and the
// loaders are virtual so that a subclass can change what passes through them
// (a table holding its values encrypted); loading stores every pair through
// put(), and everything else (the plain lookup, removal, saving) sees the
// values as stored.
#include <cstddef>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/PropertiesFormat.hpp"

namespace platform {

class PropertiesTable {
public:
    using Entry = properties::Entry;

    PropertiesTable() = default;
    virtual ~PropertiesTable() = default;
    PropertiesTable(const PropertiesTable&) = delete;
    PropertiesTable& operator=(const PropertiesTable&) = delete;

    // Stores the pair; the value stored under the key before, if any.
    virtual std::optional<std::string> put(std::string key, std::string value);
    // Each entry through put(), in order.
    virtual void putAll(std::span<const Entry> entries);

    // The text format from ISO 8859-1 bytes, read to the end of the stream.
    // A read failure raises IoError and a malformed escape ParseError; the
    // pairs before it stay stored.
    virtual void load(std::istream& latin1);
    // The text format from characters (UTF-8 text), as a reader gives them.
    virtual void loadText(std::istream& utf8);
    // One XML properties document (see properties::readXml).
    virtual void loadFromXML(std::istream& in);

    // The value as text, absent for a missing key.
    virtual std::optional<std::string> getProperty(std::string_view key) const;
    virtual std::string getProperty(std::string_view key, std::string defaultValue) const;
    // Snapshots in the table's order, detached from it.
    virtual std::vector<std::string> values() const;
    virtual std::vector<Entry> entrySet() const;

    // The value as stored.
    std::optional<std::string> get(std::string_view key) const;
    // Goes through put().
    std::optional<std::string> setProperty(std::string key, std::string value) {
        return put(std::move(key), std::move(value));
    }
    std::optional<std::string> remove(std::string_view key);
    bool containsKey(std::string_view key) const;
    std::vector<std::string> keys() const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    void clear();

    // Saving writes the stored values: the text format (ISO 8859-1, with the
    // comment and the date line) or the XML document (UTF-8). An I/O failure
    // raises IoError; the stream is flushed, not closed. What a reader could
    // not take back as it was (see properties::writeText) is refused with
    // IoError before anything is written.
    void store(std::ostream& out, std::optional<std::string_view> comments = std::nullopt) const;
    void storeToXML(std::ostream& out, std::optional<std::string_view> comment = std::nullopt) const;

protected:
    // The table's lock; subclasses hold it across work of their own. It may
    // be taken again by the thread holding it.
    std::recursive_mutex& mutex() const noexcept { return lock_; }

private:
    std::vector<Entry> stored() const;
    // Runs a loader's pairs through put() under the lock.
    template <class Read>
    void loadWith(Read&& read);

    mutable std::recursive_mutex lock_;
    std::unordered_map<std::string, std::string> map_;
};

}  // namespace platform
