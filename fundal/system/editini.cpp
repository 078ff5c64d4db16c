// EditIniFile: a settings file opened in the user's editor.
#include <cstring>
#include <string>
#include <vector>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "fundal/console/console.h"
#include "fundal/system/Chemin.h"
#include "fundal/system/DOS.h"
#include "fundal/system/services.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"

namespace {

// The editor of the settings: its program path, or its text as it stands.
std::string editeur(const char* lettres, bool attendre)
{
    const std::string magasins = std::string("LR") + (lettres ? lettres : "");
    std::vector<char> valeur(1000);
    if (gets_ini("TAVIK", "GENERAL", magasins.c_str(), attendre ? "EDITWAIT" : "EDITOR",
                 valeur.data(), 1000) < 2)
        std::strcpy(valeur.data(), "NOTEPAD");
    std::string ed;
    for (const char* p = valeur.data(); *p; ++p)
        if (*p != '"') ed += *p;
    STR::Espace(ed.data());
    ed.resize(std::strlen(ed.c_str()));
    if (const char* trouve = DOS::Localise_fichier(nullptr, ed.c_str(), nullptr, 0)) return trouve;
    for (const char* dossier :
         {"C:/Program Files/UltraEdit", "C:/Program Files/IDM Computer Solutions/UltraEdit"}) {
        if (const char* trouve = DOS::Localise_fichier(nullptr, "Uedit32.exe", dossier, 0))
            return trouve;
    }
    return ed;
}

}  // namespace

int EditIniFile(const char* file, const char* lettres, int flags)
{
    if (!file || !*file) return 0;
    const std::string donne = fundal::barresWindows(file);
    std::string dossier = DOS::GetPName(file, "UR");
    if (!fundal::commencePar(donne, dossier)) dossier.clear();  // no folder given
    const std::string nom = DOS::GetPName(file, "N");
    std::string ext = DOS::GetPName(file, "E");
    STR::Majuscules_ASCII(ext.data());

    const std::string l = lettres ? lettres : "";
    bool local = false, reference = false;
    if (ext == ".INI") local = true;
    else if (ext == ".DEF") reference = true;
    else {
        local = l.find_first_of("Ll") != std::string::npos;
        reference = l.find_first_of("Rr") != std::string::npos;
    }
    std::vector<std::string> essais;
    if (!local && !reference) essais.push_back(file);
    if (local)
        essais.push_back((dossier.empty() ? std::string(pvg->DirLocal) + "INI\\" : dossier) + nom +
                         (ext.empty() ? ".INI" : ext));
    if (reference)
        essais.push_back((dossier.empty() ? std::string(pvg->DirRef) + "INI\\" : dossier) + nom +
                         (ext.empty() ? ".DEF" : ext));
    const std::string* trouve = nullptr;
    for (const std::string& e : essais) {
        if (sys::fileExists(e)) {
            trouve = &e;
            break;
        }
    }
    if (!trouve) {
        if (flags & 2)
            mMessageBox(0, "Fichier introuvable ", "Fichier \"%s\" introuvable ",
                        essais.back().c_str());
        return 0;
    }
    const std::string commande =
        fundal::formatC("\"%s\" \"%s\"", editeur(lettres, flags & 1).c_str(), trouve->c_str());
    return DOS::Shell(commande.c_str(), flags & 1);
}
