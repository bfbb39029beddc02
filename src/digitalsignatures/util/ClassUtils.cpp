/*
 * Answers questions about types through the shared registry, comparing Type objects by address, so
 * two types count as the same only when they are one object. Names are resolved by the registry's
 * forName, and its failures pass straight to the caller. Conversions between boxed and primitive
 * types read one table built on first use, while the method search walks the base chain up to
 * twice, first for exact parameters and then for accepting ones.
 */
#include "digitalsignatures/util/ClassUtils.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "platform/ResourceLoader.hpp"
#include "platform/Resources.hpp"

namespace digitalsignatures::util {

namespace {

using platform::ClassNotFoundError;
using platform::Operation;
using platform::Type;
using platform::TypeArgument;
using platform::TypeRegistry;

constexpr std::array<std::string_view, 8> kPrimitiveNames{"boolean", "byte",  "char",  "short",
                                                          "int",     "long", "float", "double"};

bool isPrimitiveName(std::string_view name) {
    return std::find(kPrimitiveNames.begin(), kPrimitiveNames.end(), name) != kPrimitiveNames.end();
}

// Takes what follows the first blank, so "class x.Item" is looked up as "x.Item", while a text
// without a blank is looked up whole.
void appendLookedUp(std::list<const Type*>& out, const std::vector<TypeArgument>& arguments) {
    for (const auto& a : arguments) {
        std::string_view text(a.text);
        std::size_t blank = text.find(' ');
        out.push_back(&TypeRegistry::instance().forName(blank == std::string_view::npos ? text
                                                                                          : text.substr(blank + 1)));
    }
}

bool exactly(const Operation& op, std::string_view name, const std::vector<const Type*>& types) {
    return op.name == name && op.parameters == types;
}

// The sizes are compared first because the loop uses one index for both lists. Each given type
// must derive from the parameter at its own position.
bool accepts(const Operation& op, std::string_view name, const std::vector<const Type*>& types) {
    if (op.name != name || op.parameters.size() != types.size()) return false;
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (types[i] == nullptr || !types[i]->derivesFrom(*op.parameters[i])) return false;
    }
    return true;
}

}  // namespace

// Built on the first call and kept. All sixteen names must be registered by then: if forName
// raises, the table stays unbuilt and the next call tries again.
const std::map<const Type*, const Type*>& ClassUtils::wrappers() {
    static const std::map<const Type*, const Type*> table = [] {
        const auto& r = TypeRegistry::instance();
        const std::pair<const char*, const char*> pairs[] = {
            {"boolean", "platform.Boolean"}, {"byte", "platform.Byte"},   {"char", "platform.Character"},
            {"short", "platform.Short"},     {"int", "platform.Integer"}, {"long", "platform.Long"},
            {"float", "platform.Float"},     {"double", "platform.Double"}};
        std::map<const Type*, const Type*> m;
        for (const auto& [p, b] : pairs) m.emplace(&r.forName(p), &r.forName(b));
        return m;
    }();
    return table;
}

const Type& ClassUtils::getClass(std::string_view name) { return TypeRegistry::instance().forName(name); }

const Type& ClassUtils::getPrimitiveClass(std::string_view name) { return getClass(name); }

const Type& ClassUtils::getPrimitiveClass(const Type& type) {
    // The table is keyed by primitive type, so this direction has to scan the values.
    for (const auto& [primitive, boxed] : wrappers()) {
        if (boxed == &type) return *primitive;
    }
    return type;
}

const Type& ClassUtils::getWrapperClass(const Type& type) {
    auto it = wrappers().find(&type);
    return it == wrappers().end() ? type : *it->second;
}

bool ClassUtils::isPrimitiveClass(std::string_view name) { return isPrimitiveName(name); }

bool ClassUtils::isAssignableFrom(const Type& a, const Type& b) { return a.derivesFrom(b); }

bool ClassUtils::isClass(const Type& type, std::initializer_list<const Type*> types) {
    return std::find(types.begin(), types.end(), &type) != types.end();
}

// Looks at arguments given to base types, not at parameters the type itself declares. With
// arguments on an interface only, this is true while getGenericType, which reads just the direct
// base type, returns an empty list.
bool ClassUtils::isGeneric(const Type& type) {
    if (!type.getSuperclassArguments().empty()) return true;
    return std::any_of(type.getInterfaces().begin(), type.getInterfaces().end(),
                       [](const platform::Supertype& s) { return !s.arguments.empty(); });
}

std::list<const Type*> ClassUtils::getGenericType(const Type& type) {
    std::list<const Type*> out;
    for (const auto& a : type.getSuperclassArguments()) {
        if (a.kind == TypeArgument::Kind::Plain) {
            out.push_back(a.type);
        } else if (a.kind == TypeArgument::Kind::Parameterized) {
            // Cutting at the first '<' leaves the raw name: "x.Box<x.Item>" becomes "x.Box".
            std::string_view text(a.text);
            out.push_back(&TypeRegistry::instance().forName(text.substr(0, text.find('<'))));
        }
    }
    return out;
}

std::list<const Type*> ClassUtils::getGenericTypes(const Type& type) {
    std::list<const Type*> out;
    appendLookedUp(out, type.getSuperclassArguments());
    for (const auto& s : type.getInterfaces()) appendLookedUp(out, s.arguments);
    return out;
}

const Operation& ClassUtils::getMethod(const Type& type, std::string_view name,
                                       const std::vector<const Type*>& parameterTypes) {
    // The nearest type with an exact match wins, and the whole chain is tried before any looser
    // match, so an exact operation in a base type beats an accepting one in the type itself.
    for (const Type* t = &type; t != nullptr; t = t->getSuperclass()) {
        const Operation* best = nullptr;
        for (const auto& op : t->getDeclaredMethods()) {
            if (!exactly(op, name, parameterTypes)) continue;
            // Several operations of one type may differ only in their result. A later one replaces
            // the current choice only when its result is a different type derived from the chosen
            // result; otherwise the earlier declaration stays.
            if (best == nullptr ||
                (op.result != nullptr && best->result != nullptr && op.result != best->result &&
                 op.result->derivesFrom(*best->result))) {
                best = &op;
            }
        }
        if (best != nullptr) return *best;
    }
    // No ranking here: the first accepting operation in declaration order is returned, starting at
    // the type itself, so the order of declarations decides between overloads.
    for (const Type* t = &type; t != nullptr; t = t->getSuperclass()) {
        for (const auto& op : t->getDeclaredMethods()) {
            if (accepts(op, name, parameterTypes)) return op;
        }
    }
    throw platform::NoSuchMethodError(std::string(name));
}

std::list<const Type*> ClassUtils::getClasses(std::string_view packageName) {
    const auto& registry = TypeRegistry::instance();
    // For "a.b" the resources are listed under "a/b/". An empty name skips that listing, so it
    // passes only if the registry knows it as a package.
    std::string path(packageName);
    std::replace(path.begin(), path.end(), '.', '/');
    // A package is there when a type or an embedded resource lies in it or below.
    if (!registry.hasPackage(packageName) && (path.empty() || platform::Resources::list(path + "/").empty())) {
        throw platform::ResourceNotFoundError("package " + std::string(packageName));
    }
    auto found = registry.typesInPackage(packageName);
    return std::list<const Type*>(found.begin(), found.end());
}

// The dynamic type is tried first so that a registered derived type is not reduced to its declared
// base. For an optional, the header passes the optional's own type as dynamic and its value type
// as declared.
const Type& ClassUtils::registered(std::type_index dynamic, std::type_index declared) {
    const auto& registry = TypeRegistry::instance();
    if (const Type* t = registry.find(dynamic)) return *t;
    if (const Type* t = registry.find(declared)) return *t;
    throw ClassNotFoundError(dynamic.name());
}

}  // namespace digitalsignatures::util
