#pragma once

namespace utils {

// Console entry: prints the first piece of a fixed text split at every
// character, which is none, so it prints nothing.
class Teste {
public:
    Teste() = delete;
    static int main(int argc, char** argv);
};

}  // namespace utils
