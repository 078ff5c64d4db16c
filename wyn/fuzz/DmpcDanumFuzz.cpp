// Arbitrary bytes as a division letter (up to the first zero byte) and a
// text read as a DANUM list, an SR surface and an "OBSERV" error; the
// letter through the (Exclu)/(Inclus) rule and both as file-name parts: no
// crash, and a file-name part keeps its length and holds no separator,
// ":", control character or "..".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wyn/cadastre/LecturesDMPC.h"

namespace {

void verifie_nom(const std::string& entree)
{
    const std::string s = dmpc_partie_nom(entree);
    if (s.size() != entree.size() || s.find("..") != std::string::npos) std::abort();
    for (unsigned char c : s)
        if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string tout(reinterpret_cast<const char*>(data), size);
    const size_t zero = tout.find('\0');
    const std::string lettre = tout.substr(0, zero);
    std::string texte = zero == std::string::npos ? std::string() : tout.substr(zero + 1);
    texte = texte.substr(0, texte.find('\0'));
    (void)dmpc_danum_ndefi(texte.c_str(), lettre);
    (void)dmpc_danum_ndefi(texte.c_str(), std::string());
    (void)dmpc_nombre_sr(texte.c_str());
    (void)dmpc_nombre_observ(texte.c_str());
    const std::string l = dmpc_lettre_exclu(lettre);
    if ((lettre.size() == 2 || lettre.size() == 3) && (lettre.back() == 'e' || lettre.back() == 'i')) {
        if (l.compare(0, lettre.size() - 1, lettre, 0, lettre.size() - 1) != 0) std::abort();
    } else if (l != lettre) {
        std::abort();
    }
    verifie_nom(lettre);
    verifie_nom(texte);
    return 0;
}
