/*
 * Orders UTF-8 texts by a locale's rules through an ICU collator, built once in the constructor
 * and only read by compare(). The shared instance takes the default locale in force at its first
 * use and keeps it.
 */
#include "digitalsignatures/util/StringComparator.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include "platform/Intl.hpp"
#include "platform/Narrow.hpp"

namespace digitalsignatures::util {

StringComparator::StringComparator(const char* localeName) {
    UErrorCode status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale(localeName), status));
    // ICU reports failure through status and does not throw; unchecked, compare() could meet a
    // null collator.
    platform::intl::check(status, "Collator::createInstance");
}

const StringComparator& StringComparator::getInstance() {
    static const StringComparator instance(icu::Locale::getDefault().getName());
    return instance;
}

int StringComparator::compare(std::string_view a, std::string_view b) const {
    // Comparing is const in ICU and safe from many threads at once.
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = collator->compareUTF8(
        icu::StringPiece(a.data(), platform::narrow<std::int32_t>(a.size(), "text")),
        icu::StringPiece(b.data(), platform::narrow<std::int32_t>(b.size(), "text")), status);
    platform::intl::check(status, "Collator::compareUTF8");
    // The enum's values are -1, 0 and 1. Zero means equal in this ordering, which texts with
    // different bytes can be.
    return result;
}

}  // namespace digitalsignatures::util
