#include "digitalsignatures/util/StringComparator.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include "platform/Intl.hpp"

namespace digitalsignatures::util {

StringComparator::StringComparator(const char* localeName) {
    UErrorCode status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale(localeName), status));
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
        icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
    platform::intl::check(status, "Collator::compareUTF8");
    return result;
}

}  // namespace digitalsignatures::util
