#pragma once
// Orders texts by the collation rules of the default locale at first use
// (tertiary strength: base letters, then accents, then case), not by code.
#include <memory>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace digitalsignatures::util {

class StringComparator {
public:
    static const StringComparator& getInstance();


    // Negative, zero or positive as a sorts before, with or after b (UTF-8).
    int compare(std::string_view a, std::string_view b) const;
    // Strict weak order, for std::sort, std::map and the like.
    bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

private:
    explicit StringComparator(const char* localeName);
    // Shared, so copies (std::sort takes its comparator by value) are cheap.
    std::shared_ptr<const icu::Collator> collator;
};

}  // namespace digitalsignatures::util
