/*
 * Calls utils::Teste::main with the unchanged arguments and returns its status.
 */
#include "utils/Teste.hpp"

int main(int argc, char** argv) { return utils::Teste::main(argc, argv); }
