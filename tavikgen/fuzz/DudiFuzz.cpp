// Fuzzes the cadastral web service's texts as they come from the service:
// the first byte picks the work, the rest is the text.
//   0: Depack of a record line (a refused line leaves the fields as they
//      were), then the fields of an owner line in both forms;
//   1: the row and cell scan of the parcel row, the unit table and the
//      owners page, and the unit keys of the unit lines;
//   2: the name splitter, both first-name styles.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "tavikgen/parcelles/DudiTextes.h"

// The number helpers' only use of the console, which this target has not.
int mprintf(const char*, ...)
{
    return 0;
}

namespace {

std::size_t compte(const std::string& texte, const std::string& motif)
{
    std::size_t n = 0;
    for (auto p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    std::string texte(reinterpret_cast<const char*>(data + 1), size - 1);
    texte = texte.substr(0, texte.find('\0'));  // pages and lines end at a zero byte
    switch (data[0] % 3) {
    case 0: {
        CDudiChamps d;
        d.m_Insee = "avant";
        d.m_Nom = "avant";
        d.m_CleLot = "avant";
        const int sorte = d.Depack(texte.c_str());
        if (sorte < 0 || sorte > 4) std::abort();
        if (sorte == 0 && (d.m_Insee != "avant" || d.m_Nom != "avant" || d.m_CleLot != "avant")) std::abort();
        if (sorte == 1 && (d.m_Insee.size() > 5 || d.m_CleParc.rfind(d.m_Insee, 0) != 0)) std::abort();
        // An owner's fields, in both forms: the address parts come from the address.
        if (sorte == 2 || sorte == 4)
            for (bool remembrement : {false, true}) {
                const DudiPersonne p = DudiFaitPersonne(d, remembrement);
                if (p.adresse1.size() + p.adresse2.size() + p.adresseCp.size() + p.ville.size() > d.m_Adresse.size())
                    std::abort();
                if ((!remembrement && !p.ville.empty()) || (!p.siren.empty() && p.titre != "*")) std::abort();
            }
        break;
    }
    case 1: {
        const DudiIdent id = DudiNormalise(texte.substr(0, 6).c_str(), texte.substr(0, 5).c_str(), "12");
        if (id.insee.size() > 5 || id.prefixe.size() > 3 || id.section.size() > 2 || id.numero.size() > 4) std::abort();
        const std::string l = DudiLigneParcelle(id, texte);
        if (l.rfind("PARC:" + id.insee, 0) != 0) std::abort();
        std::vector<std::string> lots;
        DudiLignesLots(texte, lots);
        if (lots.size() > compte(texte, "<")) std::abort();
        for (const std::string& x : lots) {
            if (x.rfind("LOTS:", 0) != 0) std::abort();
            std::string cle;
            int lot = 0, division = 0;
            if (DudiCleLot(x, cle, lot, division) && cle.size() > 8) std::abort();
        }
        std::vector<std::string> proprietaires;
        if (DudiLignesTitulaires(texte, "PROP:", proprietaires)) {
            for (const std::string& x : proprietaires)
                if (x.rfind("PROP:", 0) != 0 || x.back() != ';') std::abort();
        } else if (!proprietaires.empty()) {
            std::abort();
        }
        const std::string v = DudiValeurParcelle(texte) + DudiValeurLot(texte) + DudiValeurTitulaire(texte);
        if (v.size() > 3 * texte.size() + 32) std::abort();
        break;
    }
    default:
        for (int style : {0, 1}) {
            g_DudiPrenoms = style;
            std::string nom = texte;
            const std::string prenoms = SeparePrenoms(nom);
            if (nom.size() + prenoms.size() > texte.size()) std::abort();
        }
        g_DudiPrenoms = 0;
        break;
    }
    return 0;
}
