// Parses the first DER object of a signature-policy file and prints it.
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "platform/CommandLine.hpp"
#include "platform/Der.hpp"
#include "platform/IoError.hpp"

int main(int argc, char** argv) {
    return platform::runConsoleProgram("VerifySigPolicy", "VerifySigPolicy --policy=FILE", [&] {
        const platform::CommandLine settings(argc, argv, {"policy"});
        const std::string path = settings.path("policy");
        const std::vector<std::uint8_t> bytes = platform::readFileBytes(path);

        platform::der::Reader reader(bytes);
        const platform::der::Element first = reader.next();
        first.validate();  // a truncated or malformed body fails here, not halfway through the print
        const std::vector<platform::der::Element> objects{first};
        std::cout << objects.front().toString() << '\n'
                  << objects.front().typeName() << " of " << objects.front().raw().size() << " bytes" << std::endl;
        return platform::EXIT_DONE;
    });
}
