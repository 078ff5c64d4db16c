// Tavikpad: the text window of the suite (tavikpad.h).
#include <iostream>
#include <string>
#include <vector>

#include "platform/sys/encoding.h"
#include "tools/tavikpad/tavikpad.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(sys::fromUtf8(argv[i]));
    return tavikpad::run(args, std::cout);
}
