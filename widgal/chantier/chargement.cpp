// Project loading, creation from a model, the project-loaded hook and the
// default project's exported functions.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>

#include "fundal/console/console.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/sys/files.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/chantier/interne.h"

Cchantier chtdef;
int (*Cchantier::cht_charge)(const char*) = nullptr;

using widgal::majuscules;

const char* Cchantier::GetNomProj(int number)
{
    static const char* const kNoms[18] = {
        "_Non Définie", "L-I  :", "L-II :", "L-III:", "L-IV :", "L-IIE:", "L-93 :", "_Locale",
        "LZ93-CC41:", "LZ93-CC42:", "LZ93-CC43:", "LZ93-CC44:", "LZ93-CC45:",
        "LZ93-CC46:", "LZ93-CC47:", "LZ93-CC48:", "LZ93-CC49:", "LZ93-CC50:"};
    if (number == 99) return kNoms[7];
    return number >= 0 && number < 18 ? kNoms[number] : kNoms[0];
}

int Cchantier::Set(const char* file, int relocate)
{
    std::string nom = file && *file ? file : m_NomCht;
    int resultat = 1;
    if (!Open(nom.c_str())) {
        bool retrouve = false;
        if (relocate) {
            const std::string avant = m_NomCht;
            m_NomCht = nom;
            if (Maj_DirService() == 2 && Open(m_NomCht.c_str())) {
                retrouve = true;
                nom = m_NomCht;
                resultat = 2;
            } else {
                m_NomCht = avant;
            }
        }
        if (!retrouve) {
            m_Titre.clear();
            return 0;
        }
    }
    Close();
    m_NomCht = nom;
    if (this == &chtdef) {
        std::strncpy(DOS::m_NomChtDef, nom.c_str(), sizeof DOS::m_NomChtDef - 1);
        DOS::m_NomChtDef[sizeof DOS::m_NomChtDef - 1] = '\0';
    }
    char service[600];
    m_Service = Dir_serv(m_NomCht.c_str(), service) > 0 ? service : "";

    CStringArray v;
    auto premiere = [&](const char* section, const char* variable, int champs, std::string& sortie) {
        if (Getvar(section, variable, champs, v) > 0 && v.size() >= 3) {
            sortie = v[2];
            return true;
        }
        return false;
    };
    if (!premiere("$VARCHT", "TITRE", 3, m_Titre)) m_Titre.clear();

    std::string trouve;
    const bool aFormat = premiere("$VARCHT", "DWG_DXF", 3, trouve);
    std::string format = majuscules(aFormat ? trouve : (DOS::Dwg_Dxf ? DOS::Dwg_Dxf : ""));
    if (format != ".DXF" && format != ".DWG") format = ".DWG";
    m_bDwg = format == ".DWG";
    if (!aFormat || format != trouve) Setvar("$VARCHT", "DWG_DXF", format.c_str());

    std::string fichiers;
    if (premiere("$FUNDAL", "FICHIERS", 3, fichiers)) m_Fichiers = fichiers;

    if (!premiere("$GESULME", "PROJECTION", 3, m_Projection)) m_Projection.clear();
    if (!m_Projection.empty() && std::isdigit(static_cast<unsigned char>(m_Projection[0])) &&
        m_Projection.size() < 4) {
        m_Projection = GetNomProj(std::atoi(m_Projection.c_str()));
        Setvar("$GESULME", "PROJECTION", m_Projection.c_str());
    }

    if (Getvar("$GESULME", "INFOS", 0, v) > 0 && v.size() >= 4) {
        m_RefAffaire = v[2];
        m_NomGestion = v[3];
    } else {
        m_RefAffaire.clear();
        m_NomGestion.clear();
    }
    Close();
    return resultat;
}

namespace {

std::string sansBlancsNiFin(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    const size_t d = s.find_first_not_of(" \t");
    if (d == std::string::npos) return "";
    s.erase(0, d);
    s.erase(s.find_last_not_of(" \t") + 1);
    return s;
}

// Whether a model line (its first physical line) reaches the new project,
// and how: the model's own variables ('$') stay behind, "$$" lines lose
// one '$'.
bool copieLigneModele(std::string& ligne)
{
    if (ligne.empty() || ligne[0] == '\'') return true;
    std::string debut = ligne.substr(0, 210);
    MyPCharArray champs;
    if (STR::Separe(debut.data(), ';', champs, 0) < 1) return false;
    const std::string premier = champs[0];
    if (premier.size() < 2 || premier[1] == '.') return false;
    if (premier.compare(0, 2, "$$") == 0) {
        ligne.erase(ligne.find('$'), 1);
        return true;
    }
    return premier[0] != '$';
}

}  // namespace

int Cchantier::Create(const char* newFile, const char* modelFile)
{
    Cchantier modele(modelFile);
    if (!modele.Open()) return 0;
    // Cut at the first '.' of the file's own name: a dot in a folder name is
    // no extension.
    std::string nouveau = newFile ? newFile : "";
    const size_t sep = nouveau.find_last_of("\\/");
    const size_t point = nouveau.find('.', sep == std::string::npos ? 0 : sep + 1);
    if (point != std::string::npos) nouveau.resize(point);
    nouveau += ".CHT";
    if (nouveau.size() < 5 || sys::fileExists(nouveau)) return 0;

    std::string texte;
    int lignes = 0;
    bool suite = false, garde = false;
    std::string p;
    for (;;) {
        p.clear();
        int c;
        while (p.size() < 5998 && (c = std::getc(modele.m_fp)) != EOF) {
            p.push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        if (p.empty()) break;
        std::string ligne = sansBlancsNiFin(p);
        if (!suite) garde = copieLigneModele(ligne);
        suite = !ligne.empty() && ligne.back() == '+';
        if (garde) {
            texte += ligne + "\r\n";
            ++lignes;
        }
    }
    modele.Close();

    if (!sys::replaceFile(nouveau, texte)) {
        const std::string dossier = widgal::dossierDe(nouveau);
        DOS::CreateDir(dossier.c_str(), 4);
        if (!sys::replaceFile(nouveau, texte)) {
            mMessageBox(48, nullptr,
                        "Impossible de créer le fichier :%s ; Vérifiez l'existance du disque ou du "
                        "directory %s ",
                        nouveau.c_str(), dossier.c_str());
            return 0;
        }
    }
    Set(nouveau.c_str(), 0);
    return lignes;
}

int Cchantier::PrjLoad()
{
    if (!cht_charge || m_NomCht.size() < 2) return 0;
    return cht_charge(m_NomCht.c_str());
}

int ChtdefGetVar(const char* section, const char* name, int maxFields, CStringArray& out)
{
    return chtdef.Getvar(section, name, maxFields, out);
}

int ChtdefSetVar(const CStringArray& fields) { return chtdef.Setvar(fields); }

int getsVar(const char* key, char* out, int size)
{
    if (!key || !out) return 0;
    // At most size - 1 characters and the zero; a size below 1 counts as
    // 1,000. The result is the value's whole length.
    auto copie = [&](std::string_view valeur) {
        const size_t taille = size < 1 ? 1000 : static_cast<size_t>(size);
        const size_t n = std::min(valeur.size(), taille - 1);
        std::memcpy(out, valeur.data(), n);
        out[n] = '\0';
        return static_cast<int>(valeur.size());
    };
    if (strcasecmp(key, "NOMPOSTE") == 0) return copie(DOS::ComputerName());
    if (strcasecmp(key, "CHTMODEDWG") == 0) return chtdef.m_bDwg;
    const std::string* valeur = strcasecmp(key, "FICHREM") == 0    ? &chtdef.m_Fichiers
                                : strcasecmp(key, "CHTTITRE") == 0 ? &chtdef.m_Titre
                                : strcasecmp(key, "CHTNOM") == 0   ? &chtdef.m_NomCht
                                                                   : nullptr;
    return valeur ? copie(*valeur) : 0;
}
