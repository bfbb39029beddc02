#include "utils/Teste.hpp"

#include <iostream>

#include "platform/CommandLine.hpp"
#include "platform/Regex.hpp"

namespace utils {

int Teste::main(int argc, char** argv) {
    return platform::runConsoleProgram("Teste", "Teste", [&] {
        const platform::CommandLine settings(argc, argv, {});
        const auto pieces = platform::Regex(".").split("sasasas.ferrrewe");
        // "." matches every character: no piece is left to print.
        if (!pieces.empty()) std::cout << pieces.front() << std::endl;
        return platform::EXIT_DONE;
    });
}

}  // namespace utils
