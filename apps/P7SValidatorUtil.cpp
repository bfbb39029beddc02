/*
 * Runs digitalsignatures::util::P7SValidatorUtil::main on the arguments and returns its status.
 */
#include "digitalsignatures/util/P7SValidatorUtil.hpp"

int main(int argc, char** argv) { return digitalsignatures::util::P7SValidatorUtil::main(argc, argv); }
