#pragma once
// Lookups over the type registry: types by name, primitive and boxed forms,
// assignability, the type arguments given to base types, operations by name
// and parameter types, and the types of a package.
#include <initializer_list>
#include <list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "digitalsignatures/util/ValueTraits.hpp"
#include "platform/TypeRegistry.hpp"

namespace digitalsignatures::util {

class ClassUtils {
public:
    ClassUtils() = delete;

    // Primitive type to boxed type, eight entries.
    static const std::map<const platform::Type*, const platform::Type*>& wrappers();

    // A primitive type name ("int") or a registered dotted name; raises
    // platform::ClassNotFoundError otherwise.
    static const platform::Type& getClass(std::string_view name);
    static const platform::Type& getPrimitiveClass(std::string_view name);
    // The primitive type of a boxed type; any other type as it is.
    static const platform::Type& getPrimitiveClass(const platform::Type& type);
    // The boxed type of a primitive type; any other type as it is.
    static const platform::Type& getWrapperClass(const platform::Type& type);
    // True for the eight primitive type names.
    static bool isPrimitiveClass(std::string_view name);

    // A value of type a can be used where b is expected.
    static bool isAssignableFrom(const platform::Type& a, const platform::Type& b);
    // The value's run-time type (its registered dynamic type, else its static
    // type; platform.String for any text) can be used where the type is
    // expected. An absent value
    // (null pointer, empty optional) raises std::invalid_argument.
    template <class V>
    static bool isAssignableFrom(const V& value, const platform::Type& type) {
        return isAssignableFrom(runtimeType(value), type);
    }

    // The type is one of the given ones (the same, not a derived one).
    static bool isClass(const platform::Type& type, std::initializer_list<const platform::Type*> types);
    template <class V>
    static bool isClass(const V& value, std::initializer_list<const platform::Type*> types) {
        return isClass(runtimeType(value), types);
    }

    static bool isGeneric(const platform::Type& type);
    // The type arguments of the direct base type: plain types as they are,
    // parameterized ones as their raw types, others left out.
    static std::list<const platform::Type*> getGenericType(const platform::Type& type);
    // The type arguments of the direct base type, then of each implemented
    // interface, each looked up by its text form after the first blank;
    // platform::ClassNotFoundError for one that is no registered type.
    static std::list<const platform::Type*> getGenericTypes(const platform::Type& type);

    // The operation of that name whose parameters are exactly the given types
    // (searched up the base chain; the most specific result wins), else the
    // first whose parameters accept them (a null type is accepted by none).
    // Raises platform::NoSuchMethodError with the name.
    static const platform::Operation& getMethod(const platform::Type& type, std::string_view name,
                                                const std::vector<const platform::Type*>& parameterTypes);
    // The same with the run-time types of the arguments; an absent argument
    // (or one whose type is not registered) matches no parameter.
    template <class... A>
    static const platform::Operation& getMethodForArguments(const platform::Type& type, std::string_view name,
                                                            const A&... arguments) {
        return getMethod(type, name, std::vector<const platform::Type*>{typeOfArgument(arguments)...});
    }

    // The types directly in the package, by name. A package that holds no
    // type and no embedded resource, not even below it, raises
    // platform::ResourceNotFoundError.
    static std::list<const platform::Type*> getClasses(std::string_view packageName);

private:
    static const platform::Type& registered(std::type_index dynamic, std::type_index declared);

    template <class V>
    static const platform::Type& runtimeType(const V& value) {
        if constexpr (traits::Text<V>) {
            if constexpr (std::is_pointer_v<V>) {
                if (value == nullptr) throw std::invalid_argument("value is absent");
            }
            return platform::TypeRegistry::instance().forName("platform.String");
        } else if constexpr (traits::Nullable<V>) {
            if (!traits::present(value)) throw std::invalid_argument("value is absent");
            if constexpr (traits::IsOptional<V>::value) {
                return registered(typeid(V), typeid(typename V::value_type));  // boxed first
            } else {
                return runtimeType(*value);
            }
        } else {
            return registered(typeid(value), typeid(V));
        }
    }

    template <class V>
    static const platform::Type* typeOfArgument(const V& value) {
        if constexpr (traits::AlwaysAbsent<V>) {
            return nullptr;
        } else if constexpr (traits::Text<V>) {
            if constexpr (std::is_pointer_v<V>) {
                if (value == nullptr) return nullptr;
            }
            return platform::TypeRegistry::instance().find("platform.String");
        } else if constexpr (traits::Nullable<V> && !traits::IsOptional<V>::value) {
            return traits::present(value) ? typeOfArgument(*value) : nullptr;
        } else {
            if constexpr (traits::IsOptional<V>::value) {
                if (!value) return nullptr;
            }
            const auto& registry = platform::TypeRegistry::instance();
            if (const platform::Type* t = registry.find(typeid(value))) return t;
            return registry.find(typeid(V));
        }
    }
};

}  // namespace digitalsignatures::util
