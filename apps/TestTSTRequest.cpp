/*
 * Delegates to digitalsignatures::applet::TestTSTRequest::main and returns what it returns.
 */
#include "digitalsignatures/applet/TestTSTRequest.hpp"

int main(int argc, char** argv) { return digitalsignatures::applet::TestTSTRequest::main(argc, argv); }
