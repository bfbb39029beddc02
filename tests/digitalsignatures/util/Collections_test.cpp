/*
 * Converts between collections, arrays, enums and their text forms, with stress on order,
 * duplicates and absent values. A null pointer or an empty optional generally passes through as an
 * empty result, while a value of the wrong kind is refused. Enum lookups work on the table of rows
 * given for the enum type. Each test builds its own small inputs, and no state is shared between
 * them.
 */
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <list>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_set>
#include <vector>

#include "digitalsignatures/util/ArrayUtils.hpp"
#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "digitalsignatures/util/CollectionUtils.hpp"
#include "digitalsignatures/util/EnumUtils.hpp"
#include "digitalsignatures/util/EnumWrapper.hpp"
#include "digitalsignatures/util/Entry.hpp"

using namespace digitalsignatures::util;

namespace demo {
enum class Algo { RSA, DSA, EC };
struct AlgoRow {
    Algo value;
    std::string_view name;
};
}  // namespace demo

template <>
struct platform::EnumRows<demo::Algo> {
    // The rows follow the order of the enumerators, so ordinals 0, 1 and 2 mean RSA, DSA and EC by
    // either count.
    static constexpr std::array<demo::AlgoRow, 3> rows{{{demo::Algo::RSA, "RSA"},
                                                         {demo::Algo::DSA, "DSA"},
                                                         {demo::Algo::EC, "EC"}}};
};

namespace {

using demo::Algo;

TEST(CollectionUtils, ConvertsOnePassSourcesInOrder) {
    // Stream iterators can be read only once, so the conversion must work in a single pass. Of "b
    // a b c" the second b is dropped and the first keeps its place.
    std::istringstream words("b a b c");
    std::istream_iterator<std::string> first(words), last;
    auto set = CollectionUtils::toSet(std::ranges::subrange(first, last));
    EXPECT_EQ(std::vector<std::string>(set.begin(), set.end()), (std::vector<std::string>{"b", "a", "c"}));

    std::vector<int> source{3, 1, 2};
    EXPECT_EQ(CollectionUtils::toCollection(source), (std::list<int>{3, 1, 2}));

    // Copying adds to the target and does not replace it, so the 9 stays. The same call works for
    // a set, which sorts, and for a deque, which appends in source order.
    std::set<int> target{9};
    CollectionUtils::copyEnumerationToCollection(source, target);
    EXPECT_EQ(target, (std::set<int>{1, 2, 3, 9}));
    std::deque<int> queue;
    CollectionUtils::copyEnumerationToCollection(source, queue);
    EXPECT_EQ(queue, (std::deque<int>{3, 1, 2}));
}

TEST(CollectionUtils, ToListReturnsTheSameListButCopiesOtherCollections) {
    std::list<int> list{1, 2};
    // A list comes back as the same object, so changing the result changes the source. Other
    // collections are copied.
    EXPECT_EQ(&CollectionUtils::toList(list), &list);
    // The second 5 is dropped when the set is built, so the list has three elements.
    OrderedSet<int> set{5, 4, 5, 6};
    EXPECT_EQ(CollectionUtils::toList(set), (std::list<int>{5, 4, 6}));
    EXPECT_EQ(CollectionUtils::toList(std::list<int>{7}), (std::list<int>{7}));
}

TEST(CollectionUtils, ToArrayConvertsToTheElementType) {
    std::list<int> list{1, 2};
    // Each int is converted to long on the way, so source and target element types need not match.
    EXPECT_EQ(CollectionUtils::toArray<long>(list), (std::vector<long>{1, 2}));
    std::unordered_set<std::string> empty;
    EXPECT_TRUE(CollectionUtils::toArray<std::string>(empty).empty());
}

TEST(ArrayUtils, TextForms) {
    int ints[] = {1, 2, 3};
    EXPECT_EQ(ArrayUtils::toString(ints), "[1,2,3]");
    EXPECT_EQ(ArrayUtils::toString(std::vector<int>{}), "[]");
    // A null pointer inside an array prints as the word null.
    std::vector<const char*> objects{"a", nullptr};
    EXPECT_EQ(ArrayUtils::toString(objects), "[a,null]");
    // Whole numbers keep one decimal, and large or small values switch to an exponent: 1e10 gives
    // 1.0E10 and 1e-4 gives 1.0E-4. Default stream formatting would print 1 for the first.
    std::array<double, 4> doubles{1.0, 0.5, 1e10, 1e-4};
    EXPECT_EQ(ArrayUtils::toString(doubles), "[1.0,0.5,1.0E10,1.0E-4]");
    std::array<bool, 2> flags{true, false};
    EXPECT_EQ(ArrayUtils::toString(flags), "[true,false]");

    // Here an absent element stays absent, unlike toString, which writes it as text.
    std::vector<std::optional<int>> numbers{7, std::nullopt};
    EXPECT_EQ(ArrayUtils::toStringArray(numbers),
              (std::vector<std::optional<std::string>>{"7", std::nullopt}));
}

TEST(ArrayUtils, InspectsArrays) {
    const std::vector<int>* none = nullptr;
    std::string text = "abc";
    EXPECT_FALSE(ArrayUtils::isArray(nullptr));
    EXPECT_FALSE(ArrayUtils::isArray(none));
    // A string is a container of characters but does not count as an array; a vector of bytes
    // does.
    EXPECT_FALSE(ArrayUtils::isArray(text));
    EXPECT_TRUE(ArrayUtils::isArray(std::vector<std::uint8_t>{}));
    // Pointers are looked through, so a shared array counts as an array while a null pointer does
    // not.
    auto shared = std::make_shared<std::array<int, 2>>();
    EXPECT_TRUE(ArrayUtils::isArray(shared));

    EXPECT_FALSE(ArrayUtils::getArrayType(text).has_value());
    EXPECT_FALSE(ArrayUtils::getArrayType(none).has_value());
    // Only the outer dimension is removed: the elements of int[2][3] are int[3], not int. Nested
    // vectors behave in the same way.
    int grid[2][3] = {};
    EXPECT_EQ(ArrayUtils::getArrayType(grid), std::type_index(typeid(int[3])));
    std::vector<std::vector<int>> nested;
    EXPECT_EQ(ArrayUtils::getArrayType(nested), std::type_index(typeid(std::vector<int>)));
}

TEST(ArrayUtils, ConversionsRefuseNonArraysAndPassAbsence) {
    std::string text = "abc";
    try {
        ArrayUtils::toList(text);
        // Fails the test if toList returns normally; the message checked below is a key and not a
        // sentence.
        FAIL() << "no failure";
    } catch (const AssertionFailedException& e) {
        EXPECT_STREQ(e.what(), "error.isArray");
    }
    EXPECT_THROW(ArrayUtils::toString(42), AssertionFailedException);
    // Absence is not a wrong kind of value: it gives an empty result and no exception.
    const std::vector<int>* none = nullptr;
    EXPECT_FALSE(ArrayUtils::toList(none).has_value());
    EXPECT_FALSE(ArrayUtils::toStringArray(std::optional<std::vector<int>>{}).has_value());

    // For x, y, x, z, y the set keeps the first of each, giving x, y, z. The list keeps all five,
    // and also accepts a pointer to the array.
    std::vector<std::string> repeated{"x", "y", "x", "z", "y"};
    auto set = ArrayUtils::toSet(repeated);
    ASSERT_TRUE(set);
    EXPECT_EQ(std::vector<std::string>(set->begin(), set->end()), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(ArrayUtils::toList(&repeated), (std::list<std::string>{"x", "y", "x", "z", "y"}));
}

TEST(EnumUtils, NameLookupIsExact) {
    EXPECT_EQ(EnumUtils::getEnumByName<Algo>("DSA"), Algo::DSA);
    // Names are neither trimmed nor matched without regard to case, and a blank name is just a
    // miss.
    for (const char* miss : {"dsa", " DSA", "DSA ", "", "   ", "XYZ"}) {
        EXPECT_FALSE(EnumUtils::getEnumByName<Algo>(miss).has_value()) << '"' << miss << '"';
    }
    EXPECT_FALSE(EnumUtils::getEnumByName<Algo>(std::nullopt).has_value());
    // A type that is no enum gives an empty result at run time and still compiles.
    EXPECT_FALSE(EnumUtils::getEnumByName<std::string>("RSA").has_value());
}

TEST(EnumUtils, OrdinalLookupAndValues) {
    EXPECT_EQ(EnumUtils::getEnumByOrdinal<Algo>(0), Algo::RSA);
    EXPECT_EQ(EnumUtils::getEnumByOrdinal<Algo>(2), Algo::EC);
    // Three rows end at ordinal 2. One past the end is a miss, but a negative ordinal is an error
    // and throws.
    EXPECT_FALSE(EnumUtils::getEnumByOrdinal<Algo>(3).has_value());
    EXPECT_THROW(EnumUtils::getEnumByOrdinal<Algo>(-1), std::out_of_range);
    EXPECT_EQ(EnumUtils::getEnumValues<Algo>(), (std::vector<Algo>{Algo::RSA, Algo::DSA, Algo::EC}));
    EXPECT_FALSE(EnumUtils::getEnumValues<int>().has_value());

    EXPECT_EQ(EnumUtils::getName<Algo>(Algo::EC), "EC");
    EXPECT_FALSE(EnumUtils::getName<Algo>(std::nullopt).has_value());
    EXPECT_EQ(EnumUtils::getName<Algo>(std::nullopt, "none"), "none");
    EXPECT_EQ(EnumUtils::getOrdinal<Algo>(Algo::DSA), 1);
    // The default for an absent value is -1, which must not be passed back to getEnumByOrdinal
    // because that throws.
    EXPECT_EQ(EnumUtils::getOrdinal<Algo>(std::nullopt), -1);
    EXPECT_EQ(EnumUtils::getOrdinal<Algo>(std::nullopt, 7), 7);
}

TEST(EnumWrapper, NameInThreeCases) {
    EnumWrapper wrapper(Algo::DSA);
    EXPECT_EQ(wrapper.getName(), "DSA");
    EXPECT_EQ(wrapper.getLowerName(), "dsa");
    EXPECT_EQ(wrapper.getUpperName(), "DSA");
    EXPECT_EQ(wrapper.getOrdinal(), 1u);
}

TEST(Entry, EqualityHashAndText) {
    using E = Entry<std::string, int>;
    E keyOnly("k", std::nullopt);
    EXPECT_EQ(keyOnly, E("k", std::nullopt));
    // An absent value is different from a value of 0, and the same holds for an absent key.
    EXPECT_NE(keyOnly, E("k", 0));
    EXPECT_NE(E(std::nullopt, 1), E("k", 1));
    EXPECT_EQ(E(), E());
    // Equal entries must hash alike, also when key and value are both absent.
    EXPECT_EQ(std::hash<E>{}(E()), std::hash<E>{}(E()));
    EXPECT_EQ(std::hash<E>{}(E("k", 1)), std::hash<E>{}(E("k", 1)));

    EXPECT_EQ(Entry<>("k", "v").toString(), "Entry[k]=v");
    EXPECT_EQ(E().toString(), "Entry[null]=null");

    E entry;
    // The setter returns a reference to the stored value and not a copy, as the equal addresses
    // show.
    const auto& stored = entry.setValue(5);
    EXPECT_EQ(&stored, &entry.getValue());
    EXPECT_EQ(stored, 5);
    EXPECT_EQ(entry.setKey("a"), "a");
}

}  // namespace
