/*
 * Converts between the program's line feeds and the CR LF of text files, and reads and writes such
 * files whole. Writing goes through one sys::AtomicWriter: the text is converted piece by piece
 * into its buffer and only the final commit puts the file in place, so an early return on failure
 * publishes nothing. Reading loads all the bytes first, then converts them.
 */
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

// Expects bare line feeds: a CR already before one is kept, so CR LF would become CR CR LF.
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
    // Converted straight into the writer's buffer, in pieces that stay in
    // the cache, each line's run copied whole.
    constexpr std::size_t kMorceau = std::size_t{1} << 12;
    const char* p = texte.data();
    const char* const fin = p + texte.size();
    while (p < fin && w.isOpen()) {
        char* q = w.room(kMorceau);
        // One byte kept for a line end's second.
        char* const bout = q + kMorceau - 1;
        while (p < fin && q < bout) {
            // bout is at offset 4095 of the 4096 bytes. A line feed lands at 4094 at the latest,
            // so its CR LF fills 4094 and 4095 and never overruns.
            const std::size_t k = std::min(static_cast<std::size_t>(fin - p), static_cast<std::size_t>(bout - q));
            const void* lf = std::memchr(p, '\n', k);
            const std::size_t n = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : k;
            std::memcpy(q, p, n);
            q += n;
            p += n;
            if (lf) {
                *q++ = '\r';
                *q++ = '\n';
                ++p;
            }
        }
        w.keep(q);
    }
    // A failed write closes the writer, which ends the loop above; its open state is thus the
    // result.
    return w.isOpen();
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
    // Set only after a good read, so a failure leaves the caller's text as it was.
    text = texteDeFichier(octets);
    return true;
}

}  // namespace geomesure
