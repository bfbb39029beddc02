/*
 * Leaves all the work to digitalsignatures::util::P7sUtil::main and returns its status.
 */
#include "digitalsignatures/util/P7sUtil.hpp"

int main(int argc, char** argv) { return digitalsignatures::util::P7sUtil::main(argc, argv); }
