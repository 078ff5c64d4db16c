// The help builders as the window starts them, with their dialogs.
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "tools/zuvuzerevu/Aide.h"
#include "tools/zuvuzerevu/Dico.h"
#include "widgal/dbwidgets/CMyFileDialog.h"

namespace zuvuzerevu {

namespace {

std::string barres(std::string s)
{
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

std::string sansExtension(const std::string& chemin) { return DOS::GetPName(chemin.c_str(), "URN"); }

}  // namespace

// ---- with their dialogs

void CompileTexteAide(sys::Hwnd owner)
{
    CMyFileDialog d(1, ".Txt", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "Fichiers Txt|*.Txt|Tous|*.*||");
    d.setParentWindow(owner);
    if (d.DoModal() != ui::IDOK) return;
    CompileTexteAideFichier(d.GetPathName());
}

// Takes the project, gathers the entries in the order they are picked, offers to save them as a
// list, then hands both to CompileSignetsListe. Leaving the project dialog or the explanation with
// Cancel stops before anything is built, while leaving the page dialog or the save dialog does not
// stop the build.
void CompileSignets(sys::Hwnd owner)
{
    // Static, so the explanation appears once in a run of the program and not at each call.
    static bool dejaExplique = false;
    char buf[261] = {};
    std::string projet;
    // A result of 10 or less counts as no remembered project, and the default under the reference
    // folder is then proposed.
    if (DOS::Gets_ini("TAVIK", "FICCHM", "LR", "LASTHHP", buf, sizeof buf) > 10) projet = buf;
    if (projet.empty()) {
        char local[261] = {}, ref[261] = {};
        tavik_32(local, ref);
        projet = std::string(ref) + "AIDE\\vek.hhp";
    }
    projet = barres(projet);
    {
        CMyFileDialog d(1, "HHP", projet.c_str(), OFN_HIDEREADONLY, "*.HHp|*.HHp|Tous (*.*)|*.*||");
        d.setParentWindow(owner);
        if (d.DoModal() != ui::IDOK) return;
        projet = d.GetPathName();
    }
    // Remembered before the explanation is shown, so a Cancel there still keeps the choice for the
    // next time.
    DOS::Sets_ini("TAVIK", "FICCHM", "L", "LASTHHP", projet.c_str());
    if (!dejaExplique) {
        // Set before the box opens, so a Cancel there also counts as having seen it.
        dejaExplique = true;
        const int r = mMessageBox(sys::MB_OKCANCEL, "",
            "Note:Mettre des SIGNETS là ou vous voulez des Rubriques\n"
            "Exemple:<a name=\".TAVIK_POLY\"></a><b>Entités tavik_poly</b>\n"
            "Ici 'TAVIK_POLY' est une rubrique de niveau 1 car 1 '.' de titre 'Entités tavik_poly'\n"
            "Exemple:<a name='TAVIK_POLY' index='index_1,index_2,..' title=''></a><b>Entités tavik_poly</b>\n"
            "Ici trois Index:'TAVIK_POLY,index_1,index_2', pas de contents ajouté car title=vide\n"
            "<a name='.'></a>  Implique une remise de Sommaire au niveau le plus bas\n"
            "<a name='+'></a>  Implique On monte le sommaire d'un Niveau\n"
            "<a name='-'></a>  Implique On descend le sommaire d'un Niveau\n"
            "\nIl est possible d'ajouter des rubriques cadrant les .HTM qui suivent dans le Fichier --.LST\n"
            "Exemple:'INDEX=.TAVIK_POLY;Entités tavik_poly.;tavik_poly.htm'\n"
            "Entraine la création d'une rubrique de niveau 1 ; identique à ci-avant\n"
            "'INDEX=.'  >>Implique une remise de Sommaire au niveau le plus bas\n"
            "\nPointez dans l'ordre les fichiers HTML à Ajouter;\nCancel pour FIN");
        if (r == sys::IDCANCEL) return;
    }
    std::vector<std::string> entrees;
    const std::string liste = sansExtension(projet) + ".LST";
    // Each round adds its files at the end of entrees, so pages from several folders can be
    // combined; only leaving the dialog without OK ends the loop.
    for (;;) {
        CMyFileDialog d(1, "LST", liste.c_str(), OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT,
                        "*.LST|*.LST|*.HTM|*.HTM*|Tous (*.*)|*.*||");
        d.setParentWindow(owner);
        if (d.DoModal() != ui::IDOK) break;
        for (const std::string& f : d.GetPathNames()) {
            // The lines of a list go in at the point where the list was picked, while another file
            // becomes one page entry: "a.htm" gives "FHTM=a.htm".
            if (sys::equalsNoCase(DOS::GetPName(f.c_str(), "E"), ".lst")) LitListe(f, entrees);
            else entrees.push_back("FHTM=" + f);
        }
    }
    // With no file picked there is nothing to save, but the build below is still called with the
    // empty list.
    if (!entrees.empty()) {
        CMyFileDialog d(0, "LST", liste.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "*.LST|*.LST||");
        d.setParentWindow(owner);
        if (d.DoModal() == ui::IDOK) {
            std::string bytes;
            for (const std::string& e : entrees) bytes += e + "\r\n";
            sys::replaceFile(d.GetPathName(), bytes);
        }
    }
    CompileSignetsListe(projet, entrees);
}

}  // namespace zuvuzerevu
