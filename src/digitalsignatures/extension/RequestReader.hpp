#pragma once
#include <nlohmann/json.hpp>
#include <string_view>

namespace digitalsignatures::extension {

// Reads a request frame's JSON text into what the dispatcher looks at: the
// top-level values of the keys it knows ("operation", "serial", ...), with
// their JSON types. Everything else is parsed (the text must be JSON) but not
// kept, and a nested value of a known key is kept as an empty object or
// array, which is all the dispatcher asks of it (it reads strings only). So a
// page's object of 100,000 keys, or a deep value, costs no more memory than a
// few copies of its text. Nesting deeper than MAX_DEPTH levels is refused.
// Throws what nlohmann::json::parse throws for text that is no JSON, and
// platform::Exception for the depth.
class RequestReader {
public:
    RequestReader() = delete;

    static constexpr int MAX_DEPTH = 64;

    static nlohmann::json read(std::string_view text);
};

}  // namespace digitalsignatures::extension
