// The template's files and folders: where templates are found and read,
// the output file opened, the variables listed on the text window.
#include <cstring>

#include "control/modele/CModele.h"
#include "control/modele/Outils.h"
#include "fundal/console/Tavipad.h"
#include "fundal/console/console.h"
#include "fundal/system/DOS.h"
#include "platform/sys/files.h"
#include "widgal/dbwidgets/CMyFileDialog.h"

// ------------------------------------------------------------ location

CString CModele::FindModele(const char* nomDonne, CStringArray* liste)
{
    // Treats a null name as empty. An empty result means that nothing was found or that the user
    // cancelled, and callers test for it.
    std::string nom = nomDonne ? nomDonne : "";
    if (nom.rfind("file:", 0) == 0) {
        nom.erase(0, 5);
        while (!nom.empty() && (nom[0] == '/' || nom[0] == '\\')) nom.erase(0, 1);
    }
    const std::string dossiers = dossiersModeles();
    // A leading star asks for the file dialog, and the rest of the name is its starting value. A
    // star alone starts on "*.htm" in the first template folder.
    if (!nom.empty() && nom[0] == '*') {
        std::string initial = nom.substr(1);
        if (initial.empty()) {
            std::string premier = dossiers.substr(0, dossiers.find(';'));
            if (!premier.empty()) premier.pop_back();
            initial = premier + "\\*.htm";
        }
        CMyFileDialog d(1, "HTM", initial.c_str(), OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT,
                        "Fichiers HTML(.htm)|*.htm|Tous|*.*||");
        if (d.DoModal() != 1) return {};
        const std::vector<CString> choisis = d.GetPathNames();
        if (liste)
            for (const CString& f : choisis) liste->push_back(f);
        // The whole selection goes to liste when one is given; the return value is its first path,
        // or the dialog's single path when the selection list is empty.
        return choisis.empty() ? d.GetPathName() : choisis.front();
    }
    if (nom.empty()) return {};
    // The search starts at index 1, so a dot in first position is not taken for an extension:
    // "facture" becomes "facture.htm", "facture.txt" stays as it is.
    if (nom.find('.', 1) == std::string::npos) nom += ".htm";
    char trouve[600] = {};
    if (!DOS::Localise_fichier(trouve, nom.c_str(), dossiers.c_str(), 0)) return {};
    return trouve;
}

CString CModele::GetModeles(const char* motifDonne)
{
    std::string motif = motifDonne ? motifDonne : "";
    // An empty pattern lists "*.HTM*"; "FAC*" becomes "FAC*.HTM*"; a pattern holding a dot is used
    // unchanged.
    if (motif.empty()) motif = "*.HTM*";
    else if (motif.find('.') == std::string::npos) motif += ".HTM*";
    std::string r;
    // A bar follows each name, the last one included, so no match gives an empty string.
    for (const std::string& n : fichiersListe(motif.c_str(), dossiersModeles().c_str())) r += n + "|";
    return r;
}

CString CModele::OpenModele(const char* nom)
{
    // Reset before the lookup, so a failed opening also leaves no current module behind.
    m_pSub = nullptr;
    const std::string chemin = FindModele(nom);
    // A path that names no existing file is returned as it is, without parsing; a file that exists
    // but cannot be read gives an empty result.
    if (chemin.size() < 2 || !sys::fileExists(chemin)) return chemin;
    std::string texte;
    if (!sys::readFile(chemin, texte)) return {};
    return Parse(std::move(texte), chemin.c_str());
}

bool CModele::OpenW(const char* chemin, const char* mode)
{
    // The output file belongs to the master. One already open is kept, and the path and mode given
    // are then ignored.
    if (m_pMaitre->m_pFile) return true;
    if (!chemin || !*chemin) return false;
    const std::string dossier = std::string(DOS::GetPName(chemin, "UR"));
    if (!dossier.empty()) DOS::CreateDir(dossier.c_str(), 3);
    std::FILE* f = sys::openFile(chemin, mode && *mode ? mode : "wb");
    if (!f) return false;
    // The master's state changes only once the file is open, so a failed opening leaves its name
    // and counters alone.
    m_pMaitre->m_pFile = f;
    m_pMaitre->m_strFichier = chemin;
    m_pMaitre->m_nWrite = 0;
    m_pMaitre->m_nPage = 0;
    return true;
}

// ------------------------------------------------------------ listing

int CModele::Liste(int detail, const char* nom)
{
    Spadl.Text(1);
    int n = 0;
    for (int i = 0; i < m_Variables.GetSize(); ++i) {
        const CVariable& v = *m_Variables.GetAt(i);
        // A null or empty name lists the whole table; otherwise the comparison is exact, case
        // included.
        if (nom && *nom && std::strcmp(v.m_Name, nom) != 0) continue;
        std::string l = "\n**** " + std::to_string(i) + " :";
        // The detail bits add contents: 1 the value of a text, 2, 4 and 8 the three strings of a
        // module. A detail of 6 prints m_Code and m_Format.
        switch (v.m_Type) {
        case CVariable::Module: {
            const auto* m = static_cast<const CSubModule*>(v.m_Value.pointeur);
            l += "Module :'" + std::string(v.m_Name) + "' ";
            if (detail & 2) l += "\n**** CODE :*****\n" + m->m_Code;
            if (detail & 4) l += "\n**** StrBase :*****\n" + m->m_Format;
            if (detail & 8) l += "\n**** StrCourant :*****\n" + m->m_Texte4;
            break;
        }
        case CVariable::Texte:
            l += "CString :'" + std::string(v.m_Name) + "' ";
            if (detail & 1) l += "Valeur=" + *v.texte() + "\n";
            break;
        case CVariable::Recordset:
        case CVariable::RecordsetExterne: l += "Recordset :'" + std::string(v.m_Name) + "' "; break;
        case CVariable::Bloc: l += "Pvoid :'" + std::string(v.m_Name) + "' "; break;
        case CVariable::TexteCourt:
            l += "char[] :'" + std::string(v.m_Name) + "' = '" + v.m_Value.court + "' ";
            break;
        case CVariable::Fonction: l += "Fonction Interne :'" + std::string(v.m_Name) + "' "; break;
        case CVariable::Vide: l += "Variable Vide :'" + std::string(v.m_Name) + "'"; break;
        // This continue belongs to the for loop: the variable is neither printed nor counted, yet
        // the numbers shown remain positions in m_Variables.
        default: continue;  // doubles and objects are not listed
        }
        mprint(l.c_str());
        ++n;
    }
    return n;
}

