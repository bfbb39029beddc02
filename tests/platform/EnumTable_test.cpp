/*
 * Gives a two-value enum its table by specialising platform::EnumRows, then reads it back through
 * the free functions in platform::enums by position, enumerator and name.
 */
#include "platform/EnumTable.hpp"

#include <gtest/gtest.h>

namespace {
enum class Fruit { APPLE, PEAR };
struct FruitRow {
    Fruit value;
    std::string_view name;
    int weight;
};
}  // namespace

template <>
struct platform::EnumRows<Fruit> {
    // Rows stand in enumerator order, so PEAR is 1 both as enumerator and as index.
    static constexpr std::array<FruitRow, 2> rows{{{Fruit::APPLE, "APPLE", 100}, {Fruit::PEAR, "PEAR", 150}}};
};

namespace enums = platform::enums;

TEST(EnumTable, ValuesOrdinalsAndFields) {
    static_assert(enums::values<Fruit>().size() == 2);
    EXPECT_EQ(enums::values<Fruit>()[1], Fruit::PEAR);
    EXPECT_EQ(enums::ordinal(Fruit::PEAR), 1u);
    EXPECT_EQ(enums::name(Fruit::APPLE), "APPLE");
    EXPECT_EQ(enums::row(Fruit::PEAR).weight, 150);
}

TEST(EnumTable, LookupByEnumeratorNameIsExact) {
    EXPECT_EQ(enums::valueOf<Fruit>("PEAR"), Fruit::PEAR);
    EXPECT_THROW(enums::valueOf<Fruit>("pear"), std::invalid_argument);
    EXPECT_THROW(enums::valueOf<Fruit>(""), std::invalid_argument);
    // find reports an unknown name as an empty optional, where valueOf throws.
    EXPECT_FALSE(enums::find<Fruit>("PLUM").has_value());
}
