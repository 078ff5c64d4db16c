#include "geomesure/commun/fichiers.h"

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
    for (char c : texte) {
        if (c == '\n') octets += '\r';
        octets += c;
    }
    return octets;
}

bool ecritTexte(const std::string& path, const std::string& text, int creeDossier)
{
    if (path.empty()) return false;
    if (creeDossier) DOS::CreateDir(DOS::GetPName(path.c_str(), "UR"), 1);
    return sys::replaceFile(path, octetsDeTexte(text));
}

bool litTexte(const std::string& path, std::string& text)
{
    std::string octets;
    if (path.empty() || !sys::readFile(path, octets)) return false;
    text = texteDeFichier(octets);
    return true;
}

}  // namespace geomesure
