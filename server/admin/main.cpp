/*
 * Hands the arguments after the program name, with the standard streams, to RunAdminTool.
 */
#include <iostream>

#include "AdminTool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tv::RunAdminTool(args, std::cin, std::cout, std::cerr);
}
