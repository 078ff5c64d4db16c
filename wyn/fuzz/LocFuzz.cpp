// Fuzz target of the .LOC line reader: arbitrary bytes split into lines as
// SLOADLOC splits them, each read as "column,row,label"; labels of any
// length are cut at the reader's limit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wyn/drafting/LocLigne.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view texte(reinterpret_cast<const char*>(data), size);
    for (std::size_t debut = 0; debut < texte.size();) {
        std::size_t fin = texte.find('\n', debut);
        if (fin == std::string_view::npos) fin = texte.size();
        LocLigne l;
        const int n = loc_ligne_lit(texte.substr(debut, fin - debut), l);
        if (n < 0 || n > 3 || l.etiquette.size() > kLocLabelMax) __builtin_trap();
        if (n < 3 && !l.etiquette.empty()) __builtin_trap();
        if (l.etiquette.find_first_of(" \t\r\n") != std::string::npos) __builtin_trap();
        debut = fin + 1;
    }
    return 0;
}
