/*
 * Holds the parts of the argument checks that need no template: file-system and pattern checks,
 * the raising of failures and the text for notices. Each check tests presence first and then its
 * own condition, and ends in fail, which has the builder make the exception and throws it.
 */
#include "digitalsignatures/util/ValueChecker.hpp"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "platform/Log.hpp"
#include "platform/Regex.hpp"

namespace digitalsignatures::util {

namespace {

namespace fs = std::filesystem;

// Follows links, as a file-system test by path does; a path that cannot be
// examined counts as not existing.
fs::file_type typeOf(const fs::path& path) {
    // The error_code overload does not throw, so an unreadable parent folder, for example, makes
    // the path count as missing and the checks below let it pass.
    std::error_code ec;
    const auto status = fs::status(path, ec);
    return ec ? fs::file_type::not_found : status.type();
}

bool exists(fs::file_type type) { return type != fs::file_type::not_found && type != fs::file_type::none; }

}  // namespace

ValueChecker::ValueChecker(std::unique_ptr<const ValueExceptionBuilder> exceptionBuilder)
    : exceptionBuilder_(std::move(exceptionBuilder)) {
    // Checked once here, so fail can use the builder without a test of its own.
    if (!exceptionBuilder_) throw std::invalid_argument("ValueChecker needs an exception builder");
}

void ValueChecker::fail(std::string_view key) const {
    // rethrow_exception does not return, which is what fail's noreturn promise rests on; the
    // builder must therefore hand back a non-null exception_ptr.
    std::rethrow_exception(exceptionBuilder_->newException(std::string(key)));
}

void ValueChecker::isDirectory(const std::optional<fs::path>& path, std::string_view name) const {
    // Throws for an absent path, so the dereference on the next line is valid.
    notNull(path, name);
    const auto type = typeOf(*path);
    if (exists(type) && type != fs::file_type::directory) fail(MESSAGE_IS_DIRECTORY);
}

void ValueChecker::isFile(const std::optional<fs::path>& path, std::string_view name) const {
    notNull(path, name);
    const auto type = typeOf(*path);
    if (exists(type) && type != fs::file_type::regular) fail(MESSAGE_IS_FILE);
}

void ValueChecker::validRegex(std::optional<std::string_view> value, std::optional<std::string_view> pattern,
                              std::string_view name) const {
    notEmpty(value, name);
    // A blank pattern fails with the same key as a blank value; the value is tested first.
    notEmpty(pattern, name);
    if (!platform::Regex(*pattern).matches(*value)) fail(MESSAGE_VALID_REGEX);
}

void ValueChecker::notArrayNotice(std::string_view name, const std::string& text) {
    platform::log::line("Object is not an array. Call notNull() instead " + std::string(name) + " : " + text);
}

std::string ValueChecker::identityOf(const std::type_info& type, const void* address) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence free as the deleter; on failure status is
    // non-zero and the raw type name is used instead.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    // Room for "0x", two hex digits per pointer byte and the terminator: 2 + 16 + 1 = 19 with
    // 8-byte pointers.
    char where[2 + 2 * sizeof(void*) + 1];
    std::snprintf(where, sizeof where, "%p", address);
    return std::string(status == 0 && demangled ? demangled.get() : type.name()) + "@" + where;
}

}  // namespace digitalsignatures::util
