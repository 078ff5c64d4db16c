// Trox: the console tool of file maintenance (Trox.h).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/trox/Trox.h"

int main(int argc, char** argv)
{
    std::vector<trox::WStr> args;
    for (int i = 1; i < argc; ++i) args.push_back(trox::fromUtf8(argv[i]));
    const int code = trox::Trox(args);
    std::fflush(stdout);
    return code;
}
