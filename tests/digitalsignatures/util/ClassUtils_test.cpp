/*
 * Looks up types by name and answers questions about them at run time: boxing, assignability, type
 * arguments, operations and package listings. A small demo hierarchy is registered in the
 * process-wide TypeRegistry by demoTypes, and the tests that need it call that function first.
 * Types are compared by address, since a lookup has to return the registered object itself. The
 * last test checks which descriptions the registry refuses.
 */
#include "digitalsignatures/util/ClassUtils.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ResourceLoader.hpp"

using digitalsignatures::util::ClassUtils;
using platform::ClassNotFoundError;
using platform::Type;
using platform::TypeDescription;
using platform::TypeRegistry;

namespace demo {
// The virtual destructor makes the type polymorphic, so typeid on a Shape reference can reveal a
// Circle.
struct Shape {
    virtual ~Shape() = default;
};
struct Circle : Shape {};
enum class Colour { RED, GREEN };
struct ColourRow {
    Colour value;
    std::string_view name;
};
}  // namespace demo

template <>
struct platform::EnumRows<demo::Colour> {
    // The order of the rows is the order in which getEnumConstants lists the names.
    static constexpr std::array<demo::ColourRow, 2> rows{{{demo::Colour::RED, "RED"}, {demo::Colour::GREEN, "GREEN"}}};
};

namespace {

// Fills in only the name and the base; callers add the C++ type, interfaces, type arguments or
// operations before registering.
TypeDescription describe(std::string name, std::string base = "") {
    TypeDescription d;
    d.name = std::move(name);
    d.base = std::move(base);
    return d;
}

// demo.Shape <- demo.Circle; demo.Pair<A,B> <- demo.Names (String, Integer);
// demo.Holder implements demo.Box<platform.String>, demo.Box<demo.Pair<..>>.
struct Registered {
    // demoTypes fills these references by position, so the order here must match its return
    // statement. Most have the same type, and a swap would still compile.
    const Type& shape;
    const Type& circle;
    const Type& box;
    const Type& pair;
    const Type& names;
    const Type& wild;
    const Type& holder;
    const Type& nested;
    const Type& colour;
};

// The static local registers the types once per process, whichever test runs first. A second
// registration would throw, because a name can be added only once.
const Registered& demoTypes() {
    static const Registered types = [] {
        auto& r = TypeRegistry::instance();
        auto shape = describe("demo.Shape");
        shape.cppType = std::type_index(typeid(demo::Shape));
        // Each operation gives its name, its parameter types and its result type. The types are
        // names, so "scale" can refer to demo.Shape while that type is still being described.
        shape.operations = {{"area", {}, "double"},
                            {"scale", {"double"}, "demo.Shape"},
                            {"place", {"demo.Shape", "int"}, ""}};
        const Type& s = r.add(shape);
        // Shape has to be registered before Circle, because a description with an unknown base is
        // refused.
        auto circle = describe("demo.Circle", "demo.Shape");
        circle.cppType = std::type_index(typeid(demo::Circle));
        // Two operations share name and parameters and differ only in the result. The less
        // specific one comes first, so a lookup that took the first match would return the wrong
        // one.
        circle.operations = {{"scale", {"double"}, "demo.Shape"}, {"scale", {"double"}, "demo.Circle"}};
        const Type& c = r.add(circle);
        TypeDescription box;
        box.name = "demo.Box";
        // The kind matters: an interface can be listed under interfaces but is refused as a base.
        box.kind = Type::Kind::Interface;
        const Type& b = r.add(box);
        const Type& p = r.add(describe("demo.Pair"));
        auto names = describe("demo.Names", "demo.Pair");
        names.baseArguments = {"platform.String", "platform.Integer"};
        const Type& n = r.add(names);
        auto wild = describe("demo.Wild", "demo.Pair");
        // Mixes the forms an argument can take: a variable, a parameterized type with its own
        // comma, a plain type and a wildcard.
        wild.baseArguments = {"T", "demo.Pair<platform.String,T>", "platform.Long", "?"};
        const Type& w = r.add(wild);
        auto holder = describe("demo.Holder");
        holder.interfaces = {{"demo.Box", {"platform.String"}}};
        const Type& h = r.add(holder);
        auto nested = describe("demo.inner.Deep");
        const Type& d = r.add(nested);
        const Type& col = r.addEnum<demo::Colour>("demo.Colour");
        return Registered{s, c, b, p, n, w, h, d, col};
    }();
    return types;
}

TEST(ClassUtils, FindsTypesByName) {
    const auto& t = demoTypes();
    EXPECT_TRUE(ClassUtils::getClass("int").isPrimitive());
    // Equal addresses show that the boxed form of int is the very object found under its name, not
    // a copy.
    EXPECT_EQ(&ClassUtils::getClass("platform.Integer"), &ClassUtils::getWrapperClass(ClassUtils::getClass("int")));
    EXPECT_EQ(&ClassUtils::getPrimitiveClass("demo.Circle"), &t.circle);
    // Names must be complete; the last part alone is not found.
    EXPECT_THROW(ClassUtils::getClass("Integer"), ClassNotFoundError);
    EXPECT_THROW(ClassUtils::getClass("demo.Nothing"), ClassNotFoundError);
    EXPECT_EQ(t.colour.getEnumConstants(), (std::vector<std::string>{"RED", "GREEN"}));
}

TEST(ClassUtils, PrimitiveAndBoxedForms) {
    const Type& integer = ClassUtils::getClass("platform.Integer");
    const Type& text = ClassUtils::getClass("platform.String");
    EXPECT_EQ(&ClassUtils::getPrimitiveClass(integer), &ClassUtils::getClass("int"));
    // A type with no primitive or boxed counterpart is returned unchanged in both directions.
    EXPECT_EQ(&ClassUtils::getPrimitiveClass(text), &text);
    EXPECT_EQ(&ClassUtils::getWrapperClass(text), &text);
    EXPECT_EQ(ClassUtils::wrappers().size(), 8u);
    for (const char* name : {"boolean", "byte", "char", "short", "int", "long", "float", "double"}) {
        EXPECT_TRUE(ClassUtils::isPrimitiveClass(name)) << name;
        const Type& primitive = ClassUtils::getClass(name);
        // Boxing and then unboxing must lead back to the same object for each of the eight
        // primitives.
        EXPECT_EQ(&ClassUtils::getPrimitiveClass(ClassUtils::getWrapperClass(primitive)), &primitive);
    }
    EXPECT_FALSE(ClassUtils::isPrimitiveClass("platform.Integer"));
    EXPECT_FALSE(ClassUtils::isPrimitiveClass("Int"));
}

TEST(ClassUtils, AssignabilityFollowsBasesAndInterfaces) {
    const auto& t = demoTypes();
    // The first argument is the source and the second the target: a Circle fits a Shape, but not
    // the other way round.
    EXPECT_TRUE(ClassUtils::isAssignableFrom(t.circle, t.shape));
    EXPECT_FALSE(ClassUtils::isAssignableFrom(t.shape, t.circle));
    EXPECT_TRUE(ClassUtils::isAssignableFrom(t.holder, t.box));
    // An interface counts as an Object although it has no base, while a primitive does not.
    EXPECT_TRUE(ClassUtils::isAssignableFrom(t.box, ClassUtils::getClass("platform.Object")));
    EXPECT_FALSE(ClassUtils::isAssignableFrom(ClassUtils::getClass("int"), ClassUtils::getClass("platform.Object")));

    // The static type is Shape, so the two checks below pass only if the pointer is followed and
    // the dynamic type is used.
    std::unique_ptr<demo::Shape> value = std::make_unique<demo::Circle>();
    EXPECT_TRUE(ClassUtils::isAssignableFrom(value, t.circle));
    EXPECT_TRUE(ClassUtils::isClass(value, {&t.circle}));
    // isClass wants the exact type, so a Circle is not a Shape here, although it would be
    // assignable to one.
    EXPECT_FALSE(ClassUtils::isClass(demo::Circle{}, {&t.shape}));
    // An optional is judged by its content, and a 32-bit integer counts as the boxed Integer.
    EXPECT_TRUE(ClassUtils::isClass(std::optional<std::int32_t>(3), {&ClassUtils::getClass("platform.Integer")}));
    const Type& text = ClassUtils::getClass("platform.String");
    EXPECT_TRUE(ClassUtils::isClass("abc", {&text}));
    EXPECT_TRUE(ClassUtils::isAssignableFrom(std::string("abc"), ClassUtils::getClass("platform.Comparable")));
    // A null pointer or an empty optional has no value to take a type from. That is an argument
    // error and not a plain false.
    const demo::Shape* none = nullptr;
    EXPECT_THROW(ClassUtils::isAssignableFrom(none, t.shape), std::invalid_argument);
    EXPECT_THROW(ClassUtils::isClass(std::optional<std::int32_t>(), {&t.shape}), std::invalid_argument);
}

TEST(ClassUtils, TypeArgumentsOfBaseAndInterfaces) {
    const auto& t = demoTypes();
    const Type* text = &ClassUtils::getClass("platform.String");
    const Type* integer = &ClassUtils::getClass("platform.Integer");
    EXPECT_TRUE(ClassUtils::isGeneric(t.names));
    EXPECT_EQ(ClassUtils::getGenericType(t.names), (std::list<const Type*>{text, integer}));
    EXPECT_EQ(ClassUtils::getGenericTypes(t.names), (std::list<const Type*>{text, integer}));
    EXPECT_FALSE(ClassUtils::isGeneric(t.circle));
    EXPECT_TRUE(ClassUtils::getGenericType(t.circle).empty());

    // Variables and wildcards are skipped; a parameterized argument gives its raw type.
    EXPECT_EQ(ClassUtils::getGenericType(t.wild),
              (std::list<const Type*>{&t.pair, &ClassUtils::getClass("platform.Long")}));
    // The same arguments that getGenericType skips make getGenericTypes throw, so the two differ
    // in more than their range.
    EXPECT_THROW(ClassUtils::getGenericTypes(t.wild), ClassNotFoundError);

    EXPECT_TRUE(ClassUtils::isGeneric(t.holder));
    // Holder has type arguments only on its interface. getGenericType looks at the base alone and
    // finds none, while getGenericTypes includes interfaces.
    EXPECT_TRUE(ClassUtils::getGenericType(t.holder).empty());
    EXPECT_EQ(ClassUtils::getGenericTypes(t.holder), (std::list<const Type*>{text}));
    // An enum reports itself as its type argument.
    EXPECT_EQ(ClassUtils::getGenericType(t.colour), (std::list<const Type*>{&t.colour}));
}

TEST(ClassUtils, FindsOperations) {
    const auto& t = demoTypes();
    const Type* dbl = &ClassUtils::getClass("double");
    const Type* integer = &ClassUtils::getClass("int");

    // Exact match in the type itself, most specific result first.
    const auto& scale = ClassUtils::getMethod(t.circle, "scale", {dbl});
    EXPECT_EQ(scale.result, &t.circle);
    // Exact match found up the base chain.
    EXPECT_EQ(ClassUtils::getMethod(t.circle, "area", {}).declaringType, &t.shape);
    // Compatible match: a Circle where a Shape is expected.
    const auto& place = ClassUtils::getMethod(t.circle, "place", {&t.circle, integer});
    EXPECT_EQ(place.parameters.front(), &t.shape);
    // Matching by values finds the same operation object as matching by types, with the Circle
    // accepted as a Shape and the 32-bit integer as int.
    EXPECT_EQ(&ClassUtils::getMethodForArguments(t.shape, "place", demo::Circle{}, std::int32_t{4}), &place);

    try {
        // A null entry stands for an unknown type and matches no parameter, even though the second
        // one fits. The message is just the operation's name.
        ClassUtils::getMethod(t.circle, "place", {nullptr, integer});
        FAIL() << "a missing type matched";
    } catch (const platform::NoSuchMethodError& e) {
        EXPECT_STREQ(e.what(), "place");
    }
    EXPECT_THROW(ClassUtils::getMethodForArguments(t.shape, "place", nullptr, std::int32_t{4}),
                 platform::NoSuchMethodError);
    // There is no widening: scale takes a double, and an int does not match it.
    EXPECT_THROW(ClassUtils::getMethod(t.shape, "scale", {integer}), platform::NoSuchMethodError);
}

TEST(ClassUtils, ListsTypesDirectlyInAPackage) {
    const auto& t = demoTypes();
    auto types = ClassUtils::getClasses("demo");
    EXPECT_NE(std::find(types.begin(), types.end(), &t.circle), types.end());
    // demo.inner.Deep lies one package deeper and must not be listed under demo.
    EXPECT_EQ(std::find(types.begin(), types.end(), &t.nested), types.end());
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end(),
                               [](const Type* a, const Type* b) { return a->getName() < b->getName(); }));
    EXPECT_EQ(ClassUtils::getClasses("demo.inner"), (std::list<const Type*>{&t.nested}));
    EXPECT_THROW(ClassUtils::getClasses("no.such.pkg"), platform::ResourceNotFoundError);
    // "dem" is a prefix of a registered name but not a whole package segment, so nothing is found.
    EXPECT_THROW(ClassUtils::getClasses("dem"), platform::ResourceNotFoundError);
}

TEST(TypeRegistry, RefusesBadDescriptions) {
    // The demo types must exist first: the duplicate name and the interface used as a base both
    // depend on them.
    demoTypes();
    auto& r = TypeRegistry::instance();
    EXPECT_THROW(r.add(describe("demo.Circle")), std::invalid_argument);
    EXPECT_THROW(r.add(describe("demo.Orphan", "demo.Missing")), std::invalid_argument);
    EXPECT_THROW(r.add(describe("demo.FromInterface", "demo.Box")), std::invalid_argument);
    // A refused description leaves no trace in the registry.
    EXPECT_EQ(r.find("demo.Orphan"), nullptr);
}

}  // namespace
