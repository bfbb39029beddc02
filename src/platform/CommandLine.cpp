#include "platform/CommandLine.hpp"

#include <algorithm>
#include <exception>
#include <iostream>

#include "platform/Exception.hpp"

namespace platform {

CommandLine::CommandLine(int argc, const char* const* argv, std::initializer_list<std::string_view> names) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto eq = arg.find('=');
        if (arg.substr(0, 2) != "--" || eq == std::string_view::npos || eq == 2)
            throw UsageError("not a --name=value setting: " + std::string(arg));
        const std::string_view name = arg.substr(2, eq - 2);
        if (std::find(names.begin(), names.end(), name) == names.end())
            throw UsageError("unknown setting --" + std::string(name));
        if (!values_.emplace(std::string(name), std::string(arg.substr(eq + 1))).second)
            throw UsageError("setting --" + std::string(name) + " given twice");
    }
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

int runConsoleProgram(std::string_view program, std::string_view usage, const std::function<int()>& body) {
    try {
        return body();
    } catch (const UsageError& e) {
        std::cout.flush();
        std::cerr << program << ": " << e.what() << "\nusage: " << usage << std::endl;
        return EXIT_USAGE;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << program << ": " << messageOf(e) << std::endl;
        return EXIT_FAILURE_REPORTED;
    }
}

}  // namespace platform
