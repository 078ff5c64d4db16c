// dorovevor: the launcher of the office tools (dorovevor.h).
#include <string>
#include <vector>

#include "platform/sys/encoding.h"
#include "platform/sys/paths.h"
#include "tools/dorovevor/dorovevor.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(i == 0 ? sys::windowsPath(argv[0]) : sys::fromUtf8(argv[i]));
    return dorovevor::run(args);
}
