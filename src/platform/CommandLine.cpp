#include "platform/CommandLine.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>

#include "platform/Exception.hpp"
#include "platform/FileWriter.hpp"
#include "platform/IoError.hpp"
#include "platform/PrivateFiles.hpp"

namespace platform {

namespace {

// KEYSTORE_PASSWORD is read from --keystore-password-file.
std::string secretSetting(std::string_view name) {
    std::string setting;
    for (const char c : name) setting += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return setting + "-file";
}

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv, std::initializer_list<std::string_view> names) {
    parse(1, argc, argv, names);
}

CommandLine::CommandLine(int argc, const char* const* argv, std::initializer_list<std::string_view> names,
                         Repeating repeating) {
    parse(1, argc, argv, names, repeating.names);
}

CommandLine::CommandLine(int argc, const char* const* argv, std::initializer_list<std::string_view> operations,
                         std::initializer_list<std::string_view> names) {
    int first = 1;
    // A first argument starting with "--" is a setting, so the operation stays absent and parsing
    // begins there. Anything else, "-x" included, is taken as the operation word and must be in
    // the list.
    if (argc > 1 && !std::string_view(argv[1]).starts_with("--")) {
        const std::string_view word = argv[1];
        if (std::find(operations.begin(), operations.end(), word) == operations.end())
            throw UsageError("unknown operation " + std::string(word));
        operation_ = std::string(word);
        first = 2;
    }
    parse(first, argc, argv, names);
}

void CommandLine::parse(int first, int argc, const char* const* argv, std::initializer_list<std::string_view> names,
                        std::initializer_list<std::string_view> repeating) {
    for (int i = first; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto eq = arg.find('=');
        // The eq == 2 test refuses an empty name, as in "--=x".
        if (arg.substr(0, 2) != "--" || eq == std::string_view::npos || eq == 2)
            throw UsageError("not a --name=value setting: " + std::string(arg));
        const std::string_view name = arg.substr(2, eq - 2);
        if (std::find(names.begin(), names.end(), name) == names.end())
            throw UsageError("unknown setting --" + std::string(name));
        // Only the first "=" splits, so "--filter=a=b" has the value "a=b". "--filter=" counts as
        // given, with an empty value.
        const std::string value(arg.substr(eq + 1));
        if (std::find(repeating.begin(), repeating.end(), name) != repeating.end()) {
            // emplace does nothing when the name is already there, so get() returns the first
            // value of a repeating setting while getAll() returns them all.
            values_.emplace(std::string(name), value);
            repeated_[std::string(name)].push_back(value);
        } else if (!values_.emplace(std::string(name), value).second) {
            throw UsageError("setting --" + std::string(name) + " given twice");
        }
    }
}

std::vector<std::string> CommandLine::getAll(std::string_view name) const {
    if (const auto it = repeated_.find(name); it != repeated_.end()) return it->second;
    // A setting that was not declared repeating gives a list of one.
    if (auto value = get(name)) return {*value};
    return {};
}

std::optional<std::string> CommandLine::get(std::string_view name) const {
    const auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string CommandLine::require(std::string_view name) const {
    auto value = get(name);
    if (!value) throw UsageError("missing --" + std::string(name) + "=...");
    return *value;
}

std::optional<Secret> CommandLine::secret(std::string_view name) const {
    const std::string setting = secretSetting(name);
    if (const auto file = get(setting)) {
        // Read straight into the secret (a string grown line by line would
        // free unwiped copies); its first line is the value.
        Secret secret;
        try {
            secret = Secret(readFileBytes(*file));
        } catch (const IoError&) {
            throw IoError("cannot read --" + setting + "=" + *file, std::current_exception());
        }
        const std::string_view text = secret.view();
        std::size_t length = std::min(text.find('\n'), text.size());
        if (length > 0 && text[length - 1] == '\r') --length;
        secret.resize(length);
        return secret;
    }
    const std::string variable = "TALVOR_" + std::string(name);
    if (const char* value = std::getenv(variable.c_str()); value != nullptr) return Secret(value);
    return std::nullopt;
}

Secret CommandLine::requireSecret(std::string_view name) const {
    auto value = secret(name);
    if (!value) {
        throw UsageError("missing --" + secretSetting(name) + "=PATH or TALVOR_" + std::string(name));
    }
    return std::move(*value);
}

namespace {

// What a run printed is part of its result: a standard output that cannot
// take it (a full disk, a closed pipe) fails the run.
bool standardOutputWritten(std::string_view program) {
    bool written = static_cast<bool>(std::cout.flush());
    int error = 0;
    if (std::fflush(stdout) != 0) {
        written = false;
        error = errno;
    }
    if (written && std::ferror(stdout) == 0) return true;
    std::cerr << program << ": cannot write standard output" << (error != 0 ? ": " : "")
              << (error != 0 ? std::strerror(error) : "") << std::endl;
    return false;
}

}  // namespace

int runConsoleProgram(std::string_view program, std::string_view usage, const std::function<int()>& body) {
    int status = EXIT_DONE;
    try {
        status = body();
    } catch (const UsageError& e) {
        std::cout.flush();
        std::cerr << program << ": " << e.what() << "\nusage: " << usage << std::endl;
        return EXIT_USAGE;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << program << ": " << messageOf(e) << std::endl;
        return EXIT_FAILURE_REPORTED;
    }
    return standardOutputWritten(program) ? status : EXIT_FAILURE_REPORTED;
}

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0) throw IoError("cannot read " + path);
    // A regular file is read into a buffer of its exact size; anything else
    // (a pipe, a device) or a file that grew meanwhile is read to its end.
    std::vector<std::uint8_t> bytes(S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) : 0);
    std::size_t filled = 0;
    for (;;) {
        std::array<std::uint8_t, 16 * 1024> more;
        const bool full = filled == bytes.size();
        const ssize_t n = full ? ::read(fd.get(), more.data(), more.size())
                               : ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw IoError("cannot read " + path);
        if (n == 0) break;
        if (full) bytes.insert(bytes.end(), more.begin(), more.begin() + n);
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

void writeFileBytes(const std::string& path, std::span<const std::uint8_t> bytes, FileAccess access) {
    writeFile(path, bytes, access);
}

}  // namespace platform
