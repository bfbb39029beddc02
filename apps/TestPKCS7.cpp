/*
 * Starts digitalsignatures::applet::TestPKCS7::main with the given arguments and returns its
 * status.
 */
#include "digitalsignatures/applet/TestPKCS7.hpp"

int main(int argc, char** argv) { return digitalsignatures::applet::TestPKCS7::main(argc, argv); }
