/*
 * Runs the text through nlohmann's event parser, so values arrive one by one and no full tree is
 * built. Scalars and newly opened containers pass through the same value() step, which keeps or
 * drops them by the current depth and the last key seen. Broken text and excess depth leave by
 * exception, so a half-built result is not returned.
 */
#include "digitalsignatures/extension/RequestReader.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "platform/Exception.hpp"

namespace digitalsignatures::extension {

namespace {

using Json = nlohmann::json;

// A key that is not listed here looks absent to the dispatcher, so a new request field must be
// added to this table too.
constexpr std::array<std::string_view, 8> KNOWN_KEYS = {"operation",    "useHardware", "serial",   "contentBase64",
                                                        "id_operation", "onlyEncrypt", "cryptAlg", "cpf"};

// nlohmann's SAX interface: builds the top level and the known keys' values.
class Reader {
public:
    Json result;

    bool null() { return value(Json(nullptr)); }
    bool boolean(bool v) { return value(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return value(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return value(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return value(Json(v)); }
    bool string(Json::string_t& v) { return value(Json(std::move(v))); }
    bool binary(Json::binary_t&) { return value(Json::binary({})); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& k) {
        if (depth_ == 1) {
            // An unknown key leaves key_ empty, which makes value() drop what follows it.
            const bool known = std::find(KNOWN_KEYS.begin(), KNOWN_KEYS.end(), k) != KNOWN_KEYS.end();
            key_ = known ? std::move(k) : std::string();
        }
        return true;
    }

    // As nlohmann::json::parse reports it.
    [[noreturn]] bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        // The library numbers its errors by kind: 406 / 100 gives 4, out of range, while 101 / 100
        // gives 1, a parse error. The cast throws the concrete type, so handlers for it still
        // match.
        if ((e.id / 100) % 100 == 4) throw *static_cast<const Json::out_of_range*>(&e);
        throw *static_cast<const Json::parse_error*>(&e);
    }

private:
    // A value where one is kept: the whole text, or a known key's value at
    // the top level (last one wins, as for any JSON object).
    bool value(Json v) {
        if (depth_ == 0) {
            result = std::move(v);
        } else if (depth_ == 1 && !key_.empty() && result.is_object()) {
            result[key_] = std::move(v);
        }
        return true;
    }
    bool open(Json empty) {
        // Stored before the depth goes up, so the container lands under its parent's key and its
        // contents do not. In {"serial":{"a":1}} the serial becomes {} at depth 1, and the 1
        // arrives at depth 2 and is dropped.
        value(std::move(empty));
        // The 64th level is still accepted; opening the 65th throws.
        if (++depth_ > RequestReader::MAX_DEPTH)
            throw platform::Exception("JSON nested deeper than " + std::to_string(RequestReader::MAX_DEPTH) +
                                      " levels");
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    int depth_ = 0;
    std::string key_;
};

}  // namespace

nlohmann::json RequestReader::read(std::string_view text) {
    Reader reader;
    Json::sax_parse(text.begin(), text.end(), &reader);
    return std::move(reader.result);
}

}  // namespace digitalsignatures::extension
