#include "digitalsignatures/util/ValueChecker.hpp"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <system_error>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace digitalsignatures::util {

namespace {

namespace fs = std::filesystem;

// Follows links, as a file-system test by path does; a path that cannot be
// examined counts as not existing.
fs::file_type typeOf(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    return ec ? fs::file_type::not_found : status.type();
}

bool exists(fs::file_type type) { return type != fs::file_type::not_found && type != fs::file_type::none; }

struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}  // namespace

ValueChecker::ValueChecker(std::unique_ptr<const ValueExceptionBuilder> exceptionBuilder)
    : exceptionBuilder_(std::move(exceptionBuilder)) {
    if (!exceptionBuilder_) throw std::invalid_argument("ValueChecker needs an exception builder");
}

void ValueChecker::fail(std::string_view key) const {
    std::rethrow_exception(exceptionBuilder_->newException(std::string(key)));
}

void ValueChecker::isDirectory(const std::optional<fs::path>& path, std::string_view name) const {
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
    notEmpty(pattern, name);
    int error = 0;
    PCRE2_SIZE offset = 0;
    std::unique_ptr<pcre2_code, CodeFree> code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern->data()),
                                                             pattern->size(), PCRE2_UTF, &error, &offset, nullptr));
    if (!code) {
        PCRE2_UCHAR text[256];
        pcre2_get_error_message(error, text, sizeof text);
        throw std::invalid_argument(std::string(reinterpret_cast<const char*>(text)) + " near index " +
                                    std::to_string(offset));
    }
    std::unique_ptr<pcre2_match_data, MatchDataFree> match(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!match) throw std::bad_alloc();
    // Anchored at both ends: the whole value must match. A value that is not
    // valid UTF-8 matches nothing.
    const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(value->data()), value->size(), 0,
                               PCRE2_ANCHORED | PCRE2_ENDANCHORED, match.get(), nullptr);
    if (rc < 0) fail(MESSAGE_VALID_REGEX);
}

void ValueChecker::notArrayNotice(std::string_view name, const std::string& text) {
    std::cout << "Object is not an array. Call notNull() instead " << name << " : " << text << std::endl;
}

std::string ValueChecker::identityOf(const std::type_info& type, const void* address) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    char where[2 + 2 * sizeof(void*) + 1];
    std::snprintf(where, sizeof where, "%p", address);
    return std::string(status == 0 && demangled ? demangled.get() : type.name()) + "@" + where;
}

}  // namespace digitalsignatures::util
