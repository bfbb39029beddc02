/*
 * Gives the command line to utils::ThumbsUtil::main and exits with its result.
 */
#include "utils/ThumbsUtil.hpp"

int main(int argc, char** argv) { return utils::ThumbsUtil::main(argc, argv); }
