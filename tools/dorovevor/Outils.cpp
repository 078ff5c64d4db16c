// The tools' menu of the launcher (Outils.h) and the converter's file side
// (ConversionBen.h).
#include "tools/dorovevor/Outils.h"

#include <cstdio>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "platform/ui/Menu.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "tavikgen/parcelles/CDudi.h"
#include "tools/dorovevor/CDorovevorDlg.h"
#include "tools/dorovevor/ConversionBen.h"
#include "tools/dorovevor/MajChantiers.h"
#include "widgal/dbwidgets/CMyFileDialog.h"

namespace dorovevor {

// Runs the launcher's tools menu and the tools behind it: label file conversion, the owners'
// import and the chantier update. MenuOutils shows the menu and calls the chosen tool directly,
// while the two portal entries go back to the window's own methods. The tools started here hold an
// EnCours object while they run, which sets a bit in the window's shared state word.
// ConvertitFichierBen does the file reading and writing around ConvertitBen, and opens its results
// through the pointer below when one is set.
bool (*s_Ouvre)(const std::string& chemin) = nullptr;

namespace {

constexpr int kNomsChoisis = 102399;

bool ouvre(const std::string& chemin)
{
    if (s_Ouvre) return s_Ouvre(chemin);
    return sys::openDocument(chemin);
}

// The running bit over a tool, cleared on every way out.
struct EnCours {
    // Keeps its own shared_ptr to the state word, so the destructor can clear the bit even if the
    // window has gone. The bit isn't counted: with two nested objects, the inner one would clear
    // it for both.
    explicit EnCours(CDorovevorDlg& f) : etat(f.m_Etat) { *etat |= kEnCours; }
    ~EnCours() { *etat &= ~kEnCours; }
    CDorovevorDlg::Etat etat;
};

}  // namespace

bool ConvertitFichierBen(const std::string& entree, std::string sortie, std::string* ecrit)
{
    std::string octets;
    if (!sys::readFile(entree, octets)) return false;
    if (sortie.empty()) {
        const std::string dossier = "c:\\Temp\\PLT\\";
        DOS::CreateDir(dossier.c_str(), 3);
        sortie = dossier + DOS::GetPName(entree.c_str(), "N") + ".PLT";
    }
    // Set before the write, so the caller gets the path even when the output can't be created.
    if (ecrit) *ecrit = sortie;
    if (!sys::replaceFile(sortie, ConvertitBen(octets))) {
        char texte[600];
        // snprintf cuts a very long path to fit the buffer and still terminates the text.
        std::snprintf(texte, sizeof texte, "Impossible de créer '%s'", sortie.c_str());
        sys::messageBox(0, texte, "dorovevor", sys::MB_OK | sys::MB_ICONERROR);
        return true;
    }
    ouvre(sortie);
    ouvre(DOS::GetPName(sortie.c_str(), "UR"));
    return true;
}

void ConversionsBen(CDorovevorDlg& fenetre)
{
    // Must exist before the file dialog opens: that dialog deactivates the window, which would end
    // the launcher if the state word were zero.
    const EnCours enCours(fenetre);
    CMyFileDialog choix(1, "BEN", nullptr,
                        OFN_EXPLORER | OFN_ENABLESIZING | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                        "Fichiers BEN|*.ben|Tous|*.*||", &fenetre);
    // With multiple selection all the chosen names come back in one buffer, so the limit is raised
    // well above a single path.
    choix.m_ofn.nMaxFile = kNomsChoisis;
    if (pvg) choix.m_szFileName = std::string(pvg->DirRef) + "PLT\\*.BEN";
    if (choix.DoModal() != ui::IDOK) return;
    for (const CString& fichier : choix.GetPathNames()) ConvertitFichierBen(fichier);
}

void ImportDudi(CDorovevorDlg& fenetre)
{
    const EnCours enCours(fenetre);
    // Switches MFC to the library's module state until the function returns, so resources are
    // looked up there; it has to precede the creation of the dialog object.
    AFX_MANAGE_STATE(TavikgenModuleState());
    CDudi* dudi = CDudi::CreateCDudi(0, -1);
    if (!dudi) return;
    mprintf("$G$");
    mcls();
    CStringArray cles;
    dudi->UpdateAccess(cles, fenetre.Affaire().c_str(), 3, 3, nullptr);
    // The object returned by CreateCDudi is released here, so any return added above must delete
    // it too.
    delete dudi;
}

void MenuOutils(CDorovevorDlg& fenetre)
{
    ui::Menu menu;
    menu.appendItem(ui::MF_STRING, ID_OUTIL_GEOFONCIER, "Lancer GEOFONCIER");
    menu.appendItem(ui::MF_STRING, ID_OUTIL_GEOPORTAIL, "Lancer GEOPORTAIL");
    menu.appendItem(ui::MF_SEPARATOR);
    menu.appendItem(ui::MF_STRING, ID_OUTIL_BEN, "Conversion des étiquettes .BEN en .PLT");
    menu.appendItem(ui::MF_SEPARATOR);
    menu.appendItem(ui::MF_STRING, ID_OUTIL_CHANTIERS, "Mise à jour de tous les chantiers ---.Cht <> GESULME");
    menu.appendItem(ui::MF_SEPARATOR);
    menu.appendItem(ui::MF_STRING, ID_OUTIL_DUDI, "Récupération des propriétaires DUDI dans une base ACCESS Existante");
    const ui::Point p = ui::getCursorPos();
    // TPM_RETURNCMD makes the call return the chosen identifier instead of posting a command;
    // dismissing the menu gives 0 and reaches the default case.
    switch (ui::trackPopupMenu(menu, ui::TPM_RETURNCMD, p.x, p.y, fenetre.hwnd())) {
    case ID_OUTIL_GEOFONCIER: fenetre.OnGeofoncier(); break;
    case ID_OUTIL_GEOPORTAIL: fenetre.OnGeoportail(); break;
    case ID_OUTIL_BEN: ConversionsBen(fenetre); break;
    case ID_OUTIL_CHANTIERS: {
        // Set here because MajTousChantiers receives only a window handle; the other two tools set
        // the bit themselves.
        const EnCours enCours(fenetre);
        MajTousChantiers(fenetre.hwnd());
        break;
    }
    case ID_OUTIL_DUDI: ImportDudi(fenetre); break;
    default: break;
    }
}

}  // namespace dorovevor
