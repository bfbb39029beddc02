/*
 * Checks that a ProviderType is looked up by its enumerator name, not by its provider name, and
 * that provider names are unique.
 */
#include "digitalsignatures/ProviderType.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using digitalsignatures::ProviderType;
namespace enums = platform::enums;

TEST(ProviderType, LookupByEnumeratorNameOnly) {
    EXPECT_EQ(getType(enums::valueOf<ProviderType>("BOUNCY_CASTLE")), "BC");
    EXPECT_THROW(enums::valueOf<ProviderType>("BC"), std::invalid_argument);
    EXPECT_EQ(enums::ordinal(ProviderType::WINDOWS_CRYPTOAPI), 3u);
    std::set<std::string_view> names;
    // The set drops repeats, so a shared name would make it smaller than the enumeration.
    for (auto p : enums::values<ProviderType>()) names.insert(getType(p));
    EXPECT_EQ(names.size(), enums::values<ProviderType>().size()) << "provider names must differ";
}
