// Arbitrary bytes as a legend value split at its first '!' in the
// 1000-byte buffer: no overrun, style and text together give the value
// cut to 999 bytes, both the whole value without '!'.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wyn/cadastre/RemembThema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string t(reinterpret_cast<const char*>(data), size);
    std::string valeur = t.substr(0, t.find('\0'));
    std::string style, texte;
    thema_legende_valeur(valeur.c_str(), style, texte);
    const std::string buffer = valeur.substr(0, 999);
    if (style.size() > 999 || texte.size() > 999) std::abort();
    if (buffer.find('!') == std::string::npos) {
        if (style != buffer || texte != buffer) std::abort();
    } else if (style + "!" + texte != buffer || style.find('!') != std::string::npos) {
        std::abort();
    }
    thema_legende_valeur(nullptr, style, texte);
    if (style != "SCO001" || texte != "SCO001") std::abort();
    return 0;
}
