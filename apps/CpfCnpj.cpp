/*
 * Hands the command line to utils::CpfCnpj::main and returns its status.
 */
#include "utils/CpfCnpj.hpp"

int main(int argc, char** argv) { return utils::CpfCnpj::main(argc, argv); }
