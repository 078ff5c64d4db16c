// Fuzzes the portal's reply scans on replies as they come from the
// network: the first byte picks the scan, the rest is the reply.
//   0: the dossier path of a reply (with and without "<id>");
//   1: the error lines, "existe deja" and "unicite_point";
//   2: the POST rewrite of a path and the decoding of the reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tavikgen/office/GeofTextes.h"
#include "tavikgen/office/TexteWeb.h"

namespace {

std::size_t compte(const std::string& texte, const std::string& motif)
{
    std::size_t n = 0;
    for (auto p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + motif.size())) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string texte(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0:
        for (bool parId : {true, false}) {
            const std::string c = CheminDansTexte(texte, parId);
            if (!c.empty() && c.rfind("/dossiersoge/dossiers", 0) != 0) std::abort();
            if (c.size() > texte.size() + 22) std::abort();
        }
        break;
    case 1: {
        const std::string z = texte.substr(0, texte.find('\0'));
        const std::string log = ErreursReponse(z.c_str());
        if (compte(log, "** ") < compte(z, "<commentaire>") + compte(z, "<erreur>")) std::abort();
        if (ReponseExisteDeja(z) && z.rfind("<erreur", 0) != 0) std::abort();
        if (ReponseUnicite(z) && z.find("unicite_point") == std::string::npos) std::abort();
        break;
    }
    default: {
        std::string chemin = texte, corps;
        if (ReecritPost("POST", chemin, corps)) {
            if (chemin.empty() || chemin.back() != '/') std::abort();
            if (chemin.substr(0, chemin.size() - 1) + "?" + corps != texte) std::abort();
        } else if (chemin != texte || !corps.empty())
            std::abort();
        std::string reponse = texte;
        if (DecodeEntitesXml(reponse) != static_cast<int>(reponse.size()) || reponse.size() > texte.size()) std::abort();
        const std::string nom = NomDocument(texte);
        if (nom.find_first_of("/\\:") != std::string::npos || nom.find("..") != std::string::npos ||
            nom.size() < 5 || nom[0] == '.')
            std::abort();
        break;
    }
    }
    return 0;
}
