/*
 * Keeps text keys and values in a hash map behind one recursive lock and moves them to and from
 * streams. A load first reads its stream to the end without taking the lock, then lets a parser
 * hand each pair to the virtual put() while the lock is held, so other threads never see a
 * half-loaded table. A save goes the other way: the entries are copied under the lock and written
 * once the copy is made. The virtual lookups are fronts over get(), which returns values as the
 * map holds them.
 */
#include "platform/PropertiesTable.hpp"

#include <chrono>
#include <exception>
#include <iterator>

#include "platform/Intl.hpp"
#include "platform/IoError.hpp"

namespace platform {

namespace {

std::string readToEnd(std::istream& in) {
    std::string bytes;
    try {
        // The iterators read the stream buffer directly, so an exception thrown by the buffer
        // arrives here instead of turning into a stream state. An IoError passes unchanged;
        // anything else is wrapped with the original as its cause.
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const IoError&) {
        throw;
    } catch (const std::exception&) {
        throw IoError("cannot read properties", std::current_exception());
    }
    if (in.bad()) throw IoError("cannot read properties");
    return bytes;
}

DateValue now() { return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()); }

}  // namespace

std::optional<std::string> PropertiesTable::put(std::string key, std::string value) {
    std::lock_guard guard(lock_);
    // try_emplace leaves its arguments untouched when the key is already there, so value can still
    // be moved into the old slot below.
    auto [it, inserted] = map_.try_emplace(std::move(key), std::move(value));
    if (inserted) return std::nullopt;
    std::string previous = std::move(it->second);
    it->second = std::move(value);
    return previous;
}

void PropertiesTable::putAll(std::span<const Entry> entries) {
    std::lock_guard guard(lock_);
    // put() takes the lock again, which works only because it is recursive. Holding it here keeps
    // the batch together for other threads.
    for (const auto& [key, value] : entries) put(key, value);
}

template <class Read>
void PropertiesTable::loadWith(Read&& read) {
    std::lock_guard guard(lock_);
    // Pairs are stored as they arrive, so a key defined twice keeps its last value.
    read([this](std::string key, std::string value) { put(std::move(key), std::move(value)); });
}

void PropertiesTable::load(std::istream& latin1) {
    const std::string bytes = readToEnd(latin1);
    loadWith([&](const properties::PairSink& sink) { properties::readText(std::string_view(bytes), sink); });
}

void PropertiesTable::loadText(std::istream& utf8) {
    const icu::UnicodeString text = intl::fromUtf8(readToEnd(utf8));
    // The view points into text's buffer, so text has to stay alive and unchanged until the parser
    // is done.
    const std::u16string_view units(text.getBuffer(), static_cast<std::size_t>(text.length()));
    loadWith([&](const properties::PairSink& sink) { properties::readText(units, sink); });
}

void PropertiesTable::loadFromXML(std::istream& in) {
    const std::string document = readToEnd(in);
    loadWith([&](const properties::PairSink& sink) { properties::readXml(document, sink); });
}

std::optional<std::string> PropertiesTable::getProperty(std::string_view key) const { return get(key); }

std::string PropertiesTable::getProperty(std::string_view key, std::string defaultValue) const {
    // Goes through the virtual lookup, so a subclass that overrides it changes this overload too.
    auto value = getProperty(key);
    return value ? std::move(*value) : std::move(defaultValue);
}

std::vector<std::string> PropertiesTable::values() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> out;
    out.reserve(map_.size());
    for (const auto& [key, value] : map_) out.push_back(value);
    return out;
}

std::vector<PropertiesTable::Entry> PropertiesTable::entrySet() const { return stored(); }

std::vector<PropertiesTable::Entry> PropertiesTable::stored() const {
    std::lock_guard guard(lock_);
    return {map_.begin(), map_.end()};
}

std::optional<std::string> PropertiesTable::get(std::string_view key) const {
    std::lock_guard guard(lock_);
    // The map's hash takes std::string only, so the view is copied into a key for the search.
    auto it = map_.find(std::string(key));
    if (it == map_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> PropertiesTable::remove(std::string_view key) {
    std::lock_guard guard(lock_);
    auto it = map_.find(std::string(key));
    if (it == map_.end()) return std::nullopt;
    // Moved out before the erase, which destroys the node that holds it.
    std::string value = std::move(it->second);
    map_.erase(it);
    return value;
}

bool PropertiesTable::containsKey(std::string_view key) const {
    std::lock_guard guard(lock_);
    return map_.count(std::string(key)) != 0;
}

std::vector<std::string> PropertiesTable::keys() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> out;
    out.reserve(map_.size());
    for (const auto& [key, value] : map_) out.push_back(key);
    return out;
}

std::size_t PropertiesTable::size() const {
    std::lock_guard guard(lock_);
    return map_.size();
}

void PropertiesTable::clear() {
    std::lock_guard guard(lock_);
    map_.clear();
}

void PropertiesTable::store(std::ostream& out, std::optional<std::string_view> comments) const {
    properties::writeText(out, comments, stored(), now());
}

void PropertiesTable::storeToXML(std::ostream& out, std::optional<std::string_view> comment) const {
    properties::writeXml(out, comment, stored());
}

}  // namespace platform
