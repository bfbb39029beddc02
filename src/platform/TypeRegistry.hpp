#pragma once
// The types the program describes at run time: each registered under a
// dotted name with its kind, direct base type, the interfaces it implements
// (both with the type arguments they are given), enumerator names and
// declared operations. The built-in part holds the eight primitive types,
// their boxed forms (nullable values: std::optional<T>), platform.Object,
// platform.Number, platform.String, platform.Comparable and platform.Enum;
// the program adds its own types at start-up or first use.
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/EnumTable.hpp"
#include "platform/Exception.hpp"

namespace platform {

class ClassNotFoundError : public Exception {
public:
    using Exception::Exception;
};

class NoSuchMethodError : public Exception {
public:
    using Exception::Exception;
};

class Type;

// A type argument as written where a type extends or implements another.
struct TypeArgument {
    enum class Kind {
        Plain,          // a registered type
        Parameterized,  // a type with arguments of its own: "a.b.List<a.b.C>"
        Other,          // a type variable, a wildcard, an array form
    };
    Kind kind;
    // Plain: the type's text form ("class a.b.C"); otherwise as written.
    std::string text;
    // Plain: the type; Parameterized: its raw type when registered.
    const Type* type = nullptr;
};

struct Supertype {
    const Type* type;
    std::vector<TypeArgument> arguments;
};

struct Operation {
    std::string name;
    std::vector<const Type*> parameters;
    const Type* result;  // nullptr: returns nothing
    const Type* declaringType;
};

class Type {
public:
    enum class Kind { Primitive, Class, Interface, Enumeration };

    const std::string& getName() const noexcept { return name_; }
    std::string_view getSimpleName() const noexcept;
    std::string_view getPackageName() const noexcept;
    Kind kind() const noexcept { return kind_; }
    bool isPrimitive() const noexcept { return kind_ == Kind::Primitive; }
    bool isInterface() const noexcept { return kind_ == Kind::Interface; }
    bool isEnum() const noexcept { return kind_ == Kind::Enumeration; }

    // The direct base type; none for the root, interfaces and primitives.
    const Type* getSuperclass() const noexcept { return base_; }
    const std::vector<TypeArgument>& getSuperclassArguments() const noexcept { return baseArguments_; }
    const std::vector<Supertype>& getInterfaces() const noexcept { return interfaces_; }
    const std::vector<std::string>& getEnumConstants() const noexcept { return enumerators_; }
    const std::vector<Operation>& getDeclaredMethods() const noexcept { return operations_; }
    std::optional<std::type_index> cppType() const noexcept { return cppType_; }

    // "class a.b.C", "interface a.b.I", "int".
    std::string textForm() const;

    // A value of this type can be used where `other` is expected: the same
    // type, a derived one, or an implementation of it.
    bool derivesFrom(const Type& other) const noexcept;

private:
    friend class TypeRegistry;
    Type() = default;

    std::string name_;
    Kind kind_ = Kind::Class;
    const Type* base_ = nullptr;
    std::vector<TypeArgument> baseArguments_;
    std::vector<Supertype> interfaces_;
    std::vector<std::string> enumerators_;
    std::vector<Operation> operations_;
    std::optional<std::type_index> cppType_;
};

// What a type is registered with; other types are named by their dotted
// names and must be registered already (the type itself may be named in
// its own type arguments and operations).
struct TypeDescription {
    struct OperationDescription {
        std::string name;
        std::vector<std::string> parameters;
        std::string result;  // empty: returns nothing
    };
    struct InterfaceDescription {
        std::string name;
        std::vector<std::string> arguments;
    };

    std::string name;
    Type::Kind kind = Type::Kind::Class;
    // Classes and enumerations without one extend platform.Object
    // (enumerations platform.Enum).
    std::string base;
    // Written as in source: a dotted name, "a.b.List<a.b.C>", "T", "?".
    std::vector<std::string> baseArguments;
    std::vector<InterfaceDescription> interfaces;
    std::vector<std::string> enumerators;
    std::vector<OperationDescription> operations;
    std::optional<std::type_index> cppType;
};

class TypeRegistry {
public:
    static TypeRegistry& instance();

    // Raises std::invalid_argument for a name taken already or a type named
    // in the description that is not registered.
    const Type& add(const TypeDescription& description);

    // An enumeration with a platform::EnumRows table: its enumerators are
    // the table's names, in order.
    template <class E>
    const Type& addEnum(std::string name, std::vector<TypeDescription::InterfaceDescription> interfaces = {}) {
        TypeDescription d;
        d.name = std::move(name);
        d.kind = Type::Kind::Enumeration;
        d.interfaces = std::move(interfaces);
        for (const auto& row : EnumRows<E>::rows) d.enumerators.emplace_back(row.name);
        d.cppType = std::type_index(typeid(E));
        return add(d);
    }

    const Type* find(std::string_view name) const;
    const Type* find(std::type_index cppType) const;
    template <class T>
    const Type* find() const {
        return find(std::type_index(typeid(T)));
    }
    // Raises ClassNotFoundError naming the type.
    const Type& forName(std::string_view name) const;

    // The types directly in a package, by name.
    std::vector<const Type*> typesInPackage(std::string_view package) const;
    // Whether any type lies in the package or below it.
    bool hasPackage(std::string_view package) const;

private:
    TypeRegistry();
    const Type& addLocked(const TypeDescription& description);
    const Type& resolve(std::string_view name, const Type* self, std::string_view forType) const;
    TypeArgument argument(const std::string& written, const Type* self) const;

    mutable std::shared_mutex mutex_;
    std::vector<std::unique_ptr<Type>> types_;
    std::unordered_map<std::string, const Type*> byName_;
    std::unordered_map<std::type_index, const Type*> byCppType_;
};

}  // namespace platform
