/*
 * Gives static access to environment variables and system properties, and names the property keys
 * callers can pass. The keys are those of Java's standard system properties, held as compile-time
 * views of literals, so they can go straight into getProperty and setProperty. A key declared here
 * does not promise a value: getProperty returns an optional, and callers have to handle its
 * absence.
 */
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace digitalsignatures::util {

// Environment variables and the process-wide system properties.
class SystemUtils final {
public:
    // Every member is static, so there is nothing an instance could hold.
    SystemUtils() = delete;

    static constexpr std::string_view FILE_ENCODING_PROPERTY = "file.encoding";
    static constexpr std::string_view FILE_SEPARATOR_PROPERTY = "file.separator";
    static constexpr std::string_view LINE_SEPARATOR_PROPERTY = "line.separator";
    static constexpr std::string_view OS_ARCH_PROPERTY = "os.arch";
    static constexpr std::string_view OS_NAME_PROPERTY = "os.name";
    static constexpr std::string_view OS_VERSION_PROPERTY = "os.version";
    // Stands between the entries of a path list, whereas file.separator stands between the folders
    // of a single path.
    static constexpr std::string_view PATH_SEPARADOR_PROPERTY = "path.separator";
    // Country, language and variant are separate keys that together describe one locale, so code
    // that changes one should consider the other two.
    static constexpr std::string_view USER_COUNTRY_PROPERTY = "user.country";
    static constexpr std::string_view USER_DIR_PROPERTY = "user.dir";
    static constexpr std::string_view USER_HOME_PROPERTY = "user.home";
    static constexpr std::string_view USER_LANGUAGE_PROPERTY = "user.language";
    static constexpr std::string_view USER_NAME_PROPERTY = "user.name";
    static constexpr std::string_view USER_TIMEZONE_PROPERTY = "user.timezone";
    static constexpr std::string_view USER_VARIANT_PROPERTY = "user.variant";
    static constexpr std::string_view JAVA_CLASS_PATH_PROPERTY = "java.class.path";
    // The version of the class file format, a different numbering from java.version below.
    static constexpr std::string_view JAVA_CLASS_VERSION_PROPERTY = "java.class.version";
    static constexpr std::string_view JAVA_COMPILER_PROPERTY = "java.compiler";
    static constexpr std::string_view JAVA_EXT_DIRS_PROPERTY = "java.ext.dirs";
    static constexpr std::string_view JAVA_HOME_PROPERTY = "java.home";
    static constexpr std::string_view JAVA_IO_TMPDIR_PROPERTY = "java.io.tmpdir";
    static constexpr std::string_view JAVA_LIBRARY_PATH_PROPERTY = "java.library.path";
    static constexpr std::string_view JAVA_VENDOR_PROPERTY = "java.vendor";
    static constexpr std::string_view JAVA_VENDOR_URL_PROPERTY = "java.vendor.url";
    static constexpr std::string_view JAVA_VERSION_PROPERTY = "java.version";
    // The java.vm keys describe the virtual machine, while java.vendor and java.version describe
    // the runtime as a whole.
    static constexpr std::string_view JAVA_VM_NAME_PROPERTY = "java.vm.name";
    static constexpr std::string_view JAVA_VM_VENDOR_PROPERTY = "java.vm.vendor";
    static constexpr std::string_view JAVA_VM_VERSION_PROPERTY = "java.vm.version";

    // Absent when the variable is not set.
    static std::optional<std::string> getEnvironment(std::string_view name);
    // An empty key is an invalid argument (std::invalid_argument); a blank
    // one is a key like any other.
    static std::optional<std::string> getProperty(std::string_view key);
    // Returns the value the key held before.
    static std::optional<std::string> setProperty(std::string_view key, std::string_view value);
};

}  // namespace digitalsignatures::util
