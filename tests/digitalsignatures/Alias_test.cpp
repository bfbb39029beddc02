/*
 * Pins down how an Alias treats its name: construction demands some content in it and keeps it as
 * given, while setName makes no such check, so an existing object can end up with an empty or
 * absent name.
 */
#include "digitalsignatures/Alias.hpp"

#include <gtest/gtest.h>

#include <concepts>
#include <sstream>

#include "digitalsignatures/util/AssertionFailedException.hpp"

using digitalsignatures::Alias;
using digitalsignatures::util::AssertionFailedException;

TEST(Alias, KeepsTheNameUntrimmed) {
    Alias alias(" key ");
    EXPECT_EQ(alias.getName(), " key ");
    EXPECT_EQ(alias.toString(), " key ");
    std::ostringstream os;
    os << alias;
    EXPECT_EQ(os.str(), " key ");
}

TEST(Alias, RefusesAnAbsentOrBlankName) {
    // Absent, empty and whitespace-only names must all fail with the same message.
    for (std::optional<std::string_view> name :
         {std::optional<std::string_view>(), std::optional<std::string_view>(""), std::optional<std::string_view>(" \t\n")}) {
        try {
            Alias alias(name);
            FAIL() << "accepted \"" << name.value_or("<absent>") << '"';
        } catch (const AssertionFailedException& e) {
            EXPECT_STREQ(e.what(), "Objeto sem Conteudo");
        }
    }
}

TEST(Alias, SetNameTakesAnythingAndAliasesHaveNoEquality) {
    Alias alias("a");
    alias.setName("");
    EXPECT_EQ(alias.getName(), "");
    alias.setName(std::nullopt);
    EXPECT_FALSE(alias.getName().has_value());
    // toString turns an absent name into text, so only getName tells it from a name spelled that
    // way.
    EXPECT_EQ(alias.toString(), "null");
    // Two aliases of one name are different objects; only their names compare.
    static_assert(!std::equality_comparable<Alias>);
}
