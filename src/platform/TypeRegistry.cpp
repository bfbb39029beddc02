/*
 * Holds a run-time catalogue of types, built from descriptions that refer to other types by name.
 * Registration resolves those names to pointers, so supertypes must be added before the types that
 * use them; the constructor seeds the roots, primitives and boxed types. Lookups share a lock and
 * registration takes it exclusively. The registry owns each type through its own heap object, so
 * the references it hands out stay valid as more are added.
 */
#include "platform/TypeRegistry.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <stdexcept>

namespace platform {

namespace {

constexpr std::string_view kObject = "platform.Object";
constexpr std::string_view kEnum = "platform.Enum";

template <class T>
std::type_index cpp() {
    return std::type_index(typeid(T));
}

}  // namespace

std::string_view Type::getSimpleName() const noexcept {
    // Both name helpers return views into name_, valid as long as the type. "platform.String"
    // splits into "platform" and "String"; "int" has an empty package and is its own simple name.
    std::string_view n(name_);
    std::size_t dot = n.rfind('.');
    return dot == std::string_view::npos ? n : n.substr(dot + 1);
}

std::string_view Type::getPackageName() const noexcept {
    std::string_view n(name_);
    std::size_t dot = n.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : n.substr(0, dot);
}

std::string Type::textForm() const {
    switch (kind_) {
        case Kind::Primitive: return name_;
        case Kind::Interface: return "interface " + name_;
        default: return "class " + name_;
    }
}

// Walks the base chain and the interfaces recursively, comparing addresses, which works because a
// name is registered only once. The walk ends because a type can only extend or implement types
// registered before it, so no cycle can form.
bool Type::derivesFrom(const Type& other) const noexcept {
    if (this == &other) return true;
    // A primitive derives from itself alone, which the line above has already answered.
    if (isPrimitive() || other.isPrimitive()) return false;
    if (other.name_ == kObject) return true;  // every reference type, interfaces too
    if (base_ != nullptr && base_->derivesFrom(other)) return true;
    return std::any_of(interfaces_.begin(), interfaces_.end(),
                       [&](const Supertype& s) { return s.type->derivesFrom(other); });
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry registry;
    return registry;
}

TypeRegistry::TypeRegistry() {
    using K = Type::Kind;
    struct Primitive {
        const char* name;
        std::type_index cpp;
        const char* boxed;
        std::type_index boxedCpp;
        // Chooses platform.Number as the boxed type's base; boolean and char are false and fall
        // back to the root class.
        bool number;
    };
    const Primitive primitives[] = {
        {"boolean", cpp<bool>(), "platform.Boolean", cpp<std::optional<bool>>(), false},
        {"byte", cpp<std::int8_t>(), "platform.Byte", cpp<std::optional<std::int8_t>>(), true},
        {"char", cpp<char16_t>(), "platform.Character", cpp<std::optional<char16_t>>(), false},
        {"short", cpp<std::int16_t>(), "platform.Short", cpp<std::optional<std::int16_t>>(), true},
        {"int", cpp<std::int32_t>(), "platform.Integer", cpp<std::optional<std::int32_t>>(), true},
        {"long", cpp<std::int64_t>(), "platform.Long", cpp<std::optional<std::int64_t>>(), true},
        {"float", cpp<float>(), "platform.Float", cpp<std::optional<float>>(), true},
        {"double", cpp<double>(), "platform.Double", cpp<std::optional<double>>(), true},
    };
    auto describe = [](std::string name, K kind, std::string base,
                       std::vector<TypeDescription::InterfaceDescription> interfaces,
                       std::optional<std::type_index> cppType) {
        TypeDescription d;
        d.name = std::move(name);
        d.kind = kind;
        d.base = std::move(base);
        d.interfaces = std::move(interfaces);
        d.cppType = cppType;
        return d;
    };
    // Order matters from here on: the root comes first because classes without a named base
    // resolve to it, and Comparable and Number precede the types that name them. No lock is taken,
    // as the object is still being constructed.
    addLocked(describe(std::string(kObject), K::Class, "", {}, std::nullopt));
    addLocked(describe("platform.Comparable", K::Interface, "", {}, std::nullopt));
    addLocked(describe("platform.Number", K::Class, "", {}, std::nullopt));
    addLocked(describe("platform.String", K::Class, "", {{"platform.Comparable", {"platform.String"}}},
                       cpp<std::string>()));
    // "E" matches no registered name and has no "<", so argument() stores it as Kind::Other with
    // its text.
    addLocked(describe(std::string(kEnum), K::Class, "", {{"platform.Comparable", {"E"}}}, std::nullopt));
    // Each row adds two types, the primitive and its boxed class, the latter keyed by
    // std::optional of the C++ type. With the five above, the registry starts with 21 types.
    for (const auto& p : primitives) {
        addLocked(describe(p.name, K::Primitive, "", {}, p.cpp));
        addLocked(describe(p.boxed, K::Class, p.number ? "platform.Number" : "",
                           {{"platform.Comparable", {p.boxed}}}, p.boxedCpp));
    }
}

const Type& TypeRegistry::resolve(std::string_view name, const Type* self, std::string_view forType) const {
    // A type is not in byName_ until it is complete, so self lets its operations mention it. Bases
    // and interfaces are resolved with a null self, so a type cannot be its own supertype.
    if (self != nullptr && name == self->getName()) return *self;
    auto it = byName_.find(std::string(name));
    if (it == byName_.end()) {
        throw std::invalid_argument("type " + std::string(forType) + " names the unknown type " + std::string(name));
    }
    return *it->second;
}

// Classifies a written type argument and, unlike resolve, does not throw for an unknown name: it
// keeps the text with a null type.
TypeArgument TypeRegistry::argument(const std::string& written, const Type* self) const {
    const Type* plain = nullptr;
    if (self != nullptr && written == self->getName()) {
        plain = self;
    } else if (auto it = byName_.find(written); it != byName_.end()) {
        plain = it->second;
    }
    // A known reference type is stored in its text form, such as "class platform.String". A
    // primitive falls through and ends as Kind::Other.
    if (plain != nullptr && !plain->isPrimitive()) return {TypeArgument::Kind::Plain, plain->textForm(), plain};
    std::size_t angle = written.find('<');
    // "platform.Comparable<platform.String>" gives the raw name "platform.Comparable". What stands
    // between the brackets is kept as text and not resolved; an unknown raw name leaves the type
    // null.
    if (angle != std::string::npos && angle > 0 && written.back() == '>') {
        std::string raw = written.substr(0, angle);
        const Type* rawType = raw == (self ? self->getName() : "") ? self : nullptr;
        if (auto it = byName_.find(raw); it != byName_.end()) rawType = it->second;
        return {TypeArgument::Kind::Parameterized, written, rawType};
    }
    return {TypeArgument::Kind::Other, written, nullptr};
}

const Type& TypeRegistry::add(const TypeDescription& description) {
    std::unique_lock lock(mutex_);
    return addLocked(description);
}

// The caller must hold the lock exclusively, except during construction. Lookups in here go
// straight to the maps, because find() would lock the same mutex again. Every check runs before
// the maps are touched, so a refused description leaves the registry unchanged.
const Type& TypeRegistry::addLocked(const TypeDescription& d) {
    if (d.name.empty()) throw std::invalid_argument("a type needs a name");
    if (byName_.count(d.name) != 0) throw std::invalid_argument("type " + d.name + " is registered already");
    // One C++ type maps to at most one entry; types without one skip this check and are found by
    // name only.
    if (d.cppType && byCppType_.count(*d.cppType) != 0) {
        throw std::invalid_argument("the C++ type of " + d.name + " is registered already");
    }
    auto type = std::unique_ptr<Type>(new Type());
    Type* t = type.get();
    t->name_ = d.name;
    t->kind_ = d.kind;
    t->cppType_ = d.cppType;
    if (d.kind == Type::Kind::Class || d.kind == Type::Kind::Enumeration) {
        // A named base wins; otherwise an enumeration gets platform.Enum and a class gets
        // platform.Object. The root itself is left without a base.
        std::string_view base = !d.base.empty() ? std::string_view(d.base)
                                : d.kind == Type::Kind::Enumeration ? kEnum
                                                                     : kObject;
        if (d.name != kObject) t->base_ = &resolve(base, nullptr, d.name);
    } else if (!d.base.empty()) {
        throw std::invalid_argument("type " + d.name + " cannot have a base type");
    }
    // The base was found by name alone, so its kind still has to be checked.
    if (t->base_ != nullptr && (t->base_->isInterface() || t->base_->isPrimitive())) {
        throw std::invalid_argument("type " + d.name + " cannot extend " + t->base_->getName());
    }
    for (const auto& a : d.baseArguments) t->baseArguments_.push_back(argument(a, t));
    if (d.kind == Type::Kind::Enumeration && d.baseArguments.empty()) {
        t->baseArguments_.push_back(argument(d.name, t));  // an enumeration E extends Enum<E>
    }
    for (const auto& i : d.interfaces) {
        const Type& it = resolve(i.name, nullptr, d.name);
        if (!it.isInterface()) throw std::invalid_argument("type " + d.name + " cannot implement " + i.name);
        Supertype s{&it, {}};
        for (const auto& a : i.arguments) s.arguments.push_back(argument(a, t));
        t->interfaces_.push_back(std::move(s));
    }
    t->enumerators_ = d.enumerators;
    for (const auto& o : d.operations) {
        // An empty result name is stored as null; any other name must be known or be the type
        // itself. The last field points back to the declaring type.
        Operation op{o.name, {}, o.result.empty() ? nullptr : &resolve(o.result, t, d.name), t};
        for (const auto& p : o.parameters) op.parameters.push_back(&resolve(p, t, d.name));
        t->operations_.push_back(std::move(op));
    }
    // Published only now, fully built. The raw pointers in both maps refer to the object that
    // types_ takes over below.
    byName_.emplace(t->name_, t);
    if (t->cppType_) byCppType_.emplace(*t->cppType_, t);
    types_.push_back(std::move(type));
    return *t;
}

const Type* TypeRegistry::find(std::string_view name) const {
    std::shared_lock lock(mutex_);
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const Type* TypeRegistry::find(std::type_index cppType) const {
    std::shared_lock lock(mutex_);
    auto it = byCppType_.find(cppType);
    return it == byCppType_.end() ? nullptr : it->second;
}

const Type& TypeRegistry::forName(std::string_view name) const {
    // find() takes and releases the lock itself, so none is held when this throws.
    if (const Type* t = find(name)) return *t;
    throw ClassNotFoundError(std::string(name));
}

std::vector<const Type*> TypeRegistry::typesInPackage(std::string_view package) const {
    std::vector<const Type*> found;
    {
        std::shared_lock lock(mutex_);
        for (const auto& t : types_) {
            // Primitives have no dot and so an empty package; without this test they would turn up
            // when the empty package is asked for.
            if (!t->isPrimitive() && t->getPackageName() == package) found.push_back(t.get());
        }
    }
    // Sorted after the lock is released, to keep it short; only the local list is reordered.
    std::sort(found.begin(), found.end(), [](const Type* a, const Type* b) { return a->getName() < b->getName(); });
    return found;
}

bool TypeRegistry::hasPackage(std::string_view package) const {
    if (package.empty()) return false;
    std::shared_lock lock(mutex_);
    return std::any_of(types_.begin(), types_.end(), [&](const auto& t) {
        std::string_view name(t->getName());
        // The size test keeps the index in range, and the "." test stops "plat" from matching
        // "platform.String". Enclosing packages count too: "a" exists once "a.b.C" is registered,
        // though typesInPackage("a") does not return that type.
        return name.size() > package.size() && name.starts_with(package) && name[package.size()] == '.';
    });
}

}  // namespace platform
