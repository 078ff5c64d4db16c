#include "geomesure/formats/JobCovadis.h"

#include "fundal/console/console.h"
#include "fundal/system/DOS.h"
#include "fundal/system/services.h"
#include "geomesure/commun/fichiers.h"
#include "geomesure/formats/MotJob.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CodeChamp.h"
#include "platform/sys/files.h"

std::string TexteJobCovadis(CLinesCarnet& book, int& lines)
{
    MotJob mots;
    std::string texte;
    lines = 0;
    const int limite = __Code("13");
    for (int i = 0; i < book.GetSize(); ++i) {
        CLineCarnet* l = book.At(static_cast<unsigned>(i));
        CString ok;
        l->GetValue(CODE("OK"), ok);
        const char type = l->m_Type[0];
        if ((!ok.empty() && ok[0] == '0') || !l->m_Nom[0] || (type != 'S' && type != 'V')) continue;
        texte += (type == 'S' ? "2=" : "5=") + std::string(l->m_Nom) + "\n";
        std::string attributs;
        for (const char* e = l->GetNextElement(nullptr); e; e = l->GetNextElement(e)) {
            const int code = __Code(e);
            if (code == CODE("60") || code == CODE("62")) {
                attributs += std::string(CLineBuf::ValeurElement(e)) + "|";
            } else if (code < limite && code != CODE("02") && code != CODE("05")) {
                texte += std::string(e[0] == '0' ? e + 1 : e) + "\n";
            }
        }
        const std::string codes = mots.LigneCodes(attributs);
        if (!codes.empty()) texte += codes + "\n";
        ++lines;
    }
    return texte;
}

int EcritJobCovadis(CLinesCarnet& book, const char* path)
{
    if (!path || !*path) return 0;
    int lines = 0;
    const std::string texte = TexteJobCovadis(book, lines);
    DOS::Archive(path, 'b', 5, 7, 1);  // a copy: the file stays whole until replaced
    if (!sys::replaceFile(path, geomesure::octetsDeTexte(texte))) {
        mMessageBox(0, "Probleme de sauvegarde", "Impossible d'ouvrir le fichier:\"%s\"", path);
        return 0;
    }
    if (lines) EditIniFile(path, "*", 0);
    return lines;
}
