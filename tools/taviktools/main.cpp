// TavikTools: the HTML palettes outside the CAD host (TavikTools.h).
#include <string>
#include <vector>

#include "platform/sys/encoding.h"
#include "tools/taviktools/TavikTools.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(sys::fromUtf8(argv[i]));
    return taviktools::run(args);
}
