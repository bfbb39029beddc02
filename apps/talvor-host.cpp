/*
 * Runs digitalsignatures::extension::TalvorHostExtension::main on the arguments and returns its
 * status.
 */
#include "digitalsignatures/extension/TalvorHostExtension.hpp"

int main(int argc, char** argv) { return digitalsignatures::extension::TalvorHostExtension::main(argc, argv); }
