#include "fundal/system/Chemin.h"

#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/paths.h"

namespace fundal {

namespace {

std::string coupe(std::string s)
{
    if (s.size() > 255) s.resize(255);
    return s;
}

}  // namespace

Chemin Chemin::decoupe(const std::string& path)
{
    Chemin c;
    size_t debut = 0;
    if (path.size() >= 2 && path[1] == ':') {
        c.lecteur = path.substr(0, 2);
        debut = 2;
    }
    const size_t sep = path.find_last_of("\\/");
    size_t fichier = debut;
    if (sep != std::string::npos && sep >= debut) {
        c.dossier = coupe(path.substr(debut, sep + 1 - debut));
        fichier = sep + 1;
    }
    const std::string reste = path.substr(fichier);
    const size_t point = reste.rfind('.');
    if (point == std::string::npos) {
        c.nom = coupe(reste);
    } else {
        c.nom = coupe(reste.substr(0, point));
        c.extension = coupe(reste.substr(point));
    }
    return c;
}

std::string Chemin::assemble() const
{
    std::string out = lecteur + dossier;
    if (!dossier.empty() && dossier.back() != '\\' && dossier.back() != '/') out += '\\';
    out += nom;
    if (!extension.empty()) {
        if (extension[0] != '.') out += '.';
        out += extension;
    }
    return out;
}

std::string barresWindows(std::string path)
{
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string absolu(const std::string& path)
{
    const std::string p = barresWindows(path);
    std::string full = sys::fullPath(p);
    if (full.empty()) return p;
    if (!p.empty() && p.back() == '\\' && full.back() != '\\') full += '\\';
    return full;
}

bool commencePar(const std::string& texte, const std::string& debut)
{
    return texte.size() >= debut.size() && sys::equalsNoCase(texte.substr(0, debut.size()), debut);
}

std::string temporaireACote(const std::string& path)
{
    const Chemin c = Chemin::decoupe(path);
    return c.lecteur + c.dossier + ".~" + c.nom + c.extension + "." +
           std::to_string(sys::processId()) + ".tmp";
}

}  // namespace fundal
