// TavikServeur: the office request server (taviksrv.h).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sys/encoding.h"
#include "tools/taviksrv/Serveur.h"
#include "tools/taviksrv/taviksrv.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(sys::fromUtf8(argv[i]));
    const int code = taviksrv::run(args);
    // A connection still busy after the stop ends with the process, as
    // its threads would on the platform.
    if (taviksrv::threadsEnCours() > 0) {
        std::fflush(stdout);
        std::_Exit(code);
    }
    return code;
}
