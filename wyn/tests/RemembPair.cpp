// The database side of the land-consolidation tests, a process of its
// own over the request calls of control/acces:
//   remembrement_pair get <target>
//     prints "[text]" as GetAcadAcessCmde answers, then the pending flag.
//   remembrement_pair post <start file> <end file> <code> <target> <text> <wait ms> ...
//     waits (60 s at most) for the start file and for a worker thread of
//     the plug-in in the shared table, then posts each request with
//     Wyn2000Post, its wait on "hWyn2000" set to <wait ms>, and prints one
//     answer a line; then writes the end file. The text "@SANSZERO" fills
//     the whole request field without an ending zero and posts the code
//     to the workers directly.
// Exit status 0, 2 for bad arguments, 3 when no start file or no worker
// came.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "control/acces/Acces.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/bus.h"
#include "platform/sys/ipc.h"

namespace {

bool attend(bool (*condition)(const char*), const char* argument)
{
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition(argument)) {
        if (std::chrono::steady_clock::now() > fin) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool existe(const char* f)
{
    std::FILE* p = std::fopen(f, "rb");
    if (p) std::fclose(p);
    return p != nullptr;
}

bool travailleur(const char*)
{
    for (int id : pvg->ThreadWynId)
        if (id != 0) return true;
    return false;
}

// The field filled to its end, no zero: the workers told as Wyn2000Post
// would, the end of the request waited for.
int sans_zero(int code, const std::string& cible, int attente)
{
    pvg->AccesRetour = 0;
    std::snprintf(pvg->AccesFichier, sizeof pvg->AccesFichier, "%s", cible.c_str());
    std::memset(pvg->AccesTexte, 'x', sizeof pvg->AccesTexte);
    sys::NamedEvent e;
    if (!e.open("hWyn2000", true, false)) return 0;
    e.reset();
    for (int id : pvg->ThreadWynId)
        if (id) sys::postThreadMessage(id, 1000, static_cast<sys::WParam>(code), 0);
    return e.wait(attente) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string commande = argv[1];
    if (commande == "get") {
        const std::string t = GetAcadAcessCmde(argv[2]);
        std::printf("[%s] %d\n", t.c_str(), pvg->AccesRetour);
        return 0;
    }
    if (commande != "post" || argc < 4 || (argc - 4) % 4 != 0) return 2;
    if (!attend(existe, argv[2]) || !attend(travailleur, nullptr)) return 3;
    for (int i = 4; i + 3 < argc; i += 4) {
        const int code = std::atoi(argv[i]);
        const int attente = std::atoi(argv[i + 3]);
        int r = 0;
        if (std::strcmp(argv[i + 2], "@SANSZERO") == 0) {
            r = sans_zero(code, argv[i + 1], attente);
        } else {
            g_AttenteWyn2000 = attente;
            r = Wyn2000Post(code, argv[i + 1], argv[i + 2]);
        }
        std::printf("%d\n", r);
        std::fflush(stdout);
    }
    if (std::FILE* f = std::fopen(argv[3], "wb")) std::fclose(f);
    return 0;
}
