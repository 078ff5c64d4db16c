// cadconsole: the CAD host on the terminal (Console.h).
#include <iostream>

#include "platform/cad/console/Console.h"
#include "platform/sys/encoding.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(sys::fromUtf8(argv[i]));
    return cad::runConsole(args, std::cin, std::cout, std::cerr);
}
