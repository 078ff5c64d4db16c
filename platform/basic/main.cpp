// basicrun: the BASIC runtime's side of the bridge (basicrun.h).
#include <iostream>
#include <string>
#include <vector>

#include "platform/basic/basicrun.h"
#include "platform/sys/encoding.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(sys::fromUtf8(argv[i]));
    return basic::run(args, std::cin, std::cout, std::cerr);
}
