#pragma once
#include <span>
#include <cstdint>
// The command line of a console program: every setting is --name=value.
// A name the program does not know, a name given twice (unless the program
// lets it repeat), or anything that is not a setting is a UsageError. runConsoleProgram() turns failures into the
// report and the exit status.
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileWriter.hpp"
#include "platform/Secret.hpp"

namespace platform {

class UsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class CommandLine {
public:
    // argv[0] is the program; the rest are settings among `names`.
    CommandLine(int argc, const char* const* argv, std::initializer_list<std::string_view> names);
    // Settings among `names` of which those in `repeating` may be given
    // more than once (read them with getAll).
    struct Repeating {
        std::initializer_list<std::string_view> names;
    };
    CommandLine(int argc, const char* const* argv, std::initializer_list<std::string_view> names, Repeating repeating);
    // PROGRAM [OPERATION] --name=value ...: a first word that is not a
    // setting must be one of `operations`.
    CommandLine(int argc, const char* const* argv, std::initializer_list<std::string_view> operations,
                std::initializer_list<std::string_view> names);

    // The operation word, when one was given.
    const std::optional<std::string>& operation() const { return operation_; }

    std::optional<std::string> get(std::string_view name) const;
    // UsageError "missing --name=..." when the setting was not given.
    std::string require(std::string_view name) const;
    // Every value of a setting, in the order given.
    std::vector<std::string> getAll(std::string_view name) const;
    // A file or folder setting; a relative path is taken as given.
    std::string path(std::string_view name) const { return require(name); }

    // The secret NAME (KEYSTORE_PASSWORD) never comes from the command line:
    // from the file named by --keystore-password-file (its first line), else
    // from the environment variable TALVOR_KEYSTORE_PASSWORD. Absent when
    // neither is set; the -file setting must be among the names.
    std::optional<Secret> secret(std::string_view name) const;
    // UsageError naming both sources when the secret is absent.
    Secret requireSecret(std::string_view name) const;

private:
    void parse(int first, int argc, const char* const* argv, std::initializer_list<std::string_view> names,
               std::initializer_list<std::string_view> repeating = {});

    std::optional<std::string> operation_;
    std::map<std::string, std::string, std::less<>> values_;
    std::map<std::string, std::vector<std::string>, std::less<>> repeated_;
};

// Exit statuses of a console program.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_FAILURE_REPORTED = 3;

// Runs `body` and returns its status. A UsageError is reported on standard
// error as "<program>: <message>" and the usage line, and gives EXIT_USAGE;
// any other failure is reported as "<program>: <message>" and gives
// EXIT_FAILURE_REPORTED, as does a standard output that cannot take what the
// run printed ("<program>: cannot write standard output: reason").
int runConsoleProgram(std::string_view program, std::string_view usage, const std::function<int()>& body);

// A file a program was pointed at, read whole; IoError "cannot read PATH".
std::vector<std::uint8_t> readFileBytes(const std::string& path);
// An output a program was pointed at, through platform::writeFile: a failed
// run leaves any earlier file whole; IoError "cannot write PATH: reason".
void writeFileBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                    FileAccess access = FileAccess::Shared);

}  // namespace platform
