#include "geomesure/commun/fichiers.h"

#include <algorithm>
#include <cstring>

#include "fundal/system/DOS.h"
#include "platform/sys/files.h"

namespace geomesure {

std::string texteDeFichier(const std::string& octets)
{
    std::string text;
    text.reserve(octets.size());
    for (std::size_t i = 0; i < octets.size(); ++i) {
        const char c = octets[i];
        if (c == 26) break;
        if (c == '\r' && i + 1 < octets.size() && octets[i + 1] == '\n') continue;
        text += c;
    }
    return text;
}

std::string octetsDeTexte(const std::string& texte)
{
    std::string octets;
    octets.reserve(texte.size() + texte.size() / 16);
    const char* p = texte.data();
    const char* const fin = p + texte.size();
    while (p < fin) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(fin - p));
        const char* bout = lf ? static_cast<const char*>(lf) : fin;
        octets.append(p, bout);
        if (!lf) break;
        octets += "\r\n";
        p = bout + 1;
    }
    return octets;
}

bool ecritTexteAuFil(sys::AtomicWriter& w, std::string_view texte)
{
    // Converted in pieces that stay in the cache, each line's run copied whole.
    char tampon[1 << 12];
    std::size_t n = 0;
    const char* p = texte.data();
    const char* const fin = p + texte.size();
    while (p < fin) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(fin - p));
        const char* bout = lf ? static_cast<const char*>(lf) : fin;
        while (p < bout) {
            if (n == sizeof tampon) {
                if (!w.write({tampon, n})) return false;
                n = 0;
            }
            const std::size_t k = std::min(static_cast<std::size_t>(bout - p), sizeof tampon - n);
            std::memcpy(tampon + n, p, k);
            n += k;
            p += k;
        }
        if (!lf) break;
        if (sizeof tampon - n < 2) {
            if (!w.write({tampon, n})) return false;
            n = 0;
        }
        tampon[n++] = '\r';
        tampon[n++] = '\n';
        ++p;
    }
    return n == 0 || w.write({tampon, n});
}

bool ecritTexte(const std::string& path, const std::string& text, int creeDossier)
{
    return ecritTextes(path, {text}, creeDossier);
}

bool ecritTextes(const std::string& path, std::initializer_list<std::string_view> morceaux, int creeDossier)
{
    if (path.empty()) return false;
    if (creeDossier) DOS::CreateDir(DOS::GetPName(path.c_str(), "UR"), 1);
    sys::AtomicWriter w;
    if (!w.open(path)) return false;
    for (std::string_view m : morceaux)
        if (!ecritTexteAuFil(w, m)) return false;
    return w.commit();
}

bool litTexte(const std::string& path, std::string& text)
{
    std::string octets;
    if (path.empty() || !sys::readFile(path, octets)) return false;
    text = texteDeFichier(octets);
    return true;
}

}  // namespace geomesure
