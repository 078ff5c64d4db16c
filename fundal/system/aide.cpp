// DOS: the product's help (topics, index, text pop-ups).
#include <cstring>
#include <string>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/STR.h"
#include "fundal/console/console.h"
#include "fundal/system/DOS.h"
#include "fundal/system/HtmlHelp.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/web/Help.h"

char* DOS::chemins_aide = nullptr;
char* DOS::chemins_aideQuorz = nullptr;

int (*g_HtmlHelp)(const char*, unsigned, const char*) = web::htmlHelp;

namespace {

bool vide(const char* s)
{
    return !s || !*s;
}

int moteur(const char* file, unsigned command, const std::string& data)
{
    return g_HtmlHelp && g_HtmlHelp(file, command, data.c_str()) ? 1 : 0;
}

std::string majusculesSansAccents(std::string s)
{
    STR::Majuscules(s.data());
    return s;
}

}  // namespace

int DOS::AideHtml(const char* file, const char* topic, int command)
{
    const int action = command & 0xFF;
    if (action == 14 || action == 128) {
        if (vide(topic)) return -1;
        return moteur(nullptr, kHelpDisplayTextPopup,
                      std::string(topic) + "\r\n" + (file ? file : ""));
    }
    if (action == 129) {
        if (vide(file) || vide(topic)) return -1;
        char texte[5000] = "";
        const char* lettres = (command & 0x100) ? "PLR" : "LR";
        if (gets_ini("popup", file, lettres, topic, texte, sizeof texte) < 3) return -1;
        std::string popup = texte;
        for (size_t i = 0; (i = popup.find("\\n", i)) != std::string::npos; i += 2)
            popup.replace(i, 2, "\r\n");
        return moteur(nullptr, kHelpDisplayTextPopup, popup);
    }
    if (vide(file)) return -1;
    std::string fichier = file;
    if (fichier.find('.') == std::string::npos) fichier += ".CHM";
    fichier = majusculesSansAccents(fichier);
    std::string sujet = topic ? topic : "";
    if (action == kHelpDisplayTopic || action == kHelpDisplayIndex) {
        if (sujet.empty()) return -1;
        if (action == kHelpDisplayTopic && sujet.find('.') == std::string::npos) sujet += ".htm";
    }
    sujet = majusculesSansAccents(sujet);
    if (action == kHelpDisplayIndex) {
        if (!moteur(fichier.c_str(), kHelpDisplayIndex, sujet)) return 0;
        return moteur(fichier.c_str(), kHelpKeywordLookup, sujet);
    }
    return moteur(fichier.c_str(), static_cast<unsigned>(action), sujet);
}

int DOS::Aide(const char* file, const char* topic, int command)
{
    const int action = command & 0xFF;
    if (action == 14 || action == 128 || action == 129) return AideHtml(file, topic, command);
    std::string fichier = vide(file) ? "vek.chm" : file;
    if (fichier.find('.') == std::string::npos) fichier += ".chm";
    if (!chemins_aide) {
        const std::string defaut = std::string(pvg->DirLocal) + "DLL\\";
        Alloc_ini(&chemins_aide, "General", (command & 0x100) ? "PLR" : "LR", "DirHlp",
                  defaut.c_str());
    }
    char trouve[260];
    const std::string dossier = fichier.size() > 4 ? fichier.substr(0, fichier.size() - 4) : fichier;
    if (!Localise_fichier(trouve, fichier.c_str(), chemins_aide, 0) &&
        !(sys::equalsNoCase(fichier.substr(fichier.size() - 4), ".chm") &&
          Localise_fichier(trouve, dossier.c_str(), chemins_aide, 0))) {
        mMessageBox(48, "", "%s", ("Fichier  introuvable :" + fichier).c_str());
        return -1;
    }
    return AideHtml(trouve, topic, action);
}
