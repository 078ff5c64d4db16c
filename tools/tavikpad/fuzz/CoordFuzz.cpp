// The coordinates of a line (the first byte: the caret's column) and the
// word list's lines applied to a fixed text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/tavikpad/Coordonnees.h"
#include "tools/tavikpad/MotsRemplace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string_view entree(reinterpret_cast<const char*>(data + 1), size - 1);
    int colonne = -1;
    const std::string c = tavikpad::lit_coordonnees(entree, colonne, data[0]);
    if (!c.empty() && c.find(',') == std::string::npos) __builtin_trap();
    int encore = colonne;
    tavikpad::lit_coordonnees(entree, encore, 0);
    tavikpad::MotRemplace m;
    tavikpad::lit_ligne_mots(entree, '!', m);
    std::string texte = "abc ABC x!y zz\r\n" + std::string(entree.substr(0, 64));
    // A small bound: a replacement holding its word grows the text
    // geometrically, line after line.
    constexpr std::size_t kBorne = 1 << 20;
    const std::string avant = texte;
    if (tavikpad::remplace_serie(texte, entree, '!', (data[0] & 1) != 0, (data[0] & 2) != 0, kBorne) < 0 &&
        texte != avant)
        __builtin_trap();
    if (texte.size() > kBorne) __builtin_trap();
    tavikpad::remplace_serie(texte, entree, '\0', false, true, kBorne);
    return 0;
}
