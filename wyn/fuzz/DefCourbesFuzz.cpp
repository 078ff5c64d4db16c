// Arbitrary bytes as a contour-line definition text. Checks: no fault, a
// code among the documented ones, the echo within its buffer (a small one
// taken from the first byte, with guard bytes after it) and always
// terminated, the same answer whatever the buffer, and the echo read again
// giving the same record and the same echo.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wyn/host/Services.h"
#include "wyn/terrain/Courbes.h"

namespace {

bool memes(const crb_definition& a, const crb_definition& b)
{
    if (a.nombre != b.nombre || a.plus_petit != b.plus_petit) return false;
    for (int k = 0; k < a.nombre; ++k)
        if (a.intervalles[k] != b.intervalles[k] || a.unites[k] != b.unites[k] ||
            std::strcmp(a.styles[k], b.styles[k]) != 0 || std::strcmp(a.calques[k], b.calques[k]) != 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    if (n == 0 || n > 1100) return 0;
    const size_t taille = 1 + d[0] % 48;
    const std::string texte(reinterpret_cast<const char*>(d + 1), n - 1);
    std::vector<char> petit(taille + 16, 'Z');
    crb_definition a;
    const int r = terrain::crb_definit(a, texte.c_str(), petit.data(), taille);
    for (size_t i = taille; i < petit.size(); ++i)
        if (petit[i] != 'Z') std::abort();
    if (std::strlen(petit.data()) >= taille) std::abort();
    if (r < -5 || r > 10 || (r <= 0 && r != -3 && a.nombre != 0)) std::abort();
    static char grand[4096], encore[4096];
    crb_definition b;
    if (terrain::crb_definit(b, texte.c_str(), grand, sizeof grand) != r || !memes(a, b)) std::abort();
    if (b.texte != grand || std::strncmp(petit.data(), grand, taille - 1) != 0) std::abort();
    if (r <= 0) return 0;
    crb_definition c;
    if (terrain::crb_definit(c, grand, encore, sizeof encore) != r || !memes(b, c) || std::strcmp(grand, encore) != 0)
        std::abort();
    return 0;
}
