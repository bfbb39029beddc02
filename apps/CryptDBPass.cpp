/*
 * Passes the arguments to crypto::util::CryptDBPass::main, whose result becomes the exit status.
 */
#include "crypto/util/CryptDBPass.hpp"

int main(int argc, char** argv) { return crypto::util::CryptDBPass::main(argc, argv); }
