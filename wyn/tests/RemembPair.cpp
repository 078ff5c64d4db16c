// The database side of the land-consolidation tests, a process of its
// own over the request calls of control/acces:
//   remembrement_pair get <target>
//     prints "[text]" as GetAcadAcessCmde answers, then the pending flag.
//   remembrement_pair post <wait ms> <code> <target> <text> [<code> <target> <text>] ...
//     waits (30 s at most) for a worker thread of the plug-in in the shared
//     table, then posts each request with Wyn2000Post, the wait on
//     "hWyn2000" set to <wait ms>; prints one answer a line.
// Exit status 0, 2 for bad arguments, 3 when no worker came.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "control/acces/Acces.h"
#include "fundal/state/FundalSeg.h"

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string commande = argv[1];
    if (commande == "get") {
        const std::string t = GetAcadAcessCmde(argv[2]);
        std::printf("[%s] %d\n", t.c_str(), pvg->AccesRetour);
        return 0;
    }
    if (commande != "post" || (argc - 3) % 3 != 0) return 2;
    g_AttenteWyn2000 = std::atoi(argv[2]);
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        bool un = false;
        for (int id : pvg->ThreadWynId) un = un || id != 0;
        if (un) break;
        if (std::chrono::steady_clock::now() > fin) return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int i = 3; i + 2 < argc; i += 3) {
        std::printf("%d\n", Wyn2000Post(std::atoi(argv[i]), argv[i + 1], argv[i + 2]));
        std::fflush(stdout);
    }
    return 0;
}
