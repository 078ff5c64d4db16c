/*
 * Gives two export dialogs their common behaviour: push buttons that open file, folder and
 * parameter-set choosers, combo lists filled when they drop down, and coloured control
 * backgrounds. Installe connects the controls to the methods; each handler then works on the
 * dialog's controls or on the parameter set both sides share. Choices of a path go into the edit
 * fields, and reach the parameters at the next updateData(true). The methods that need the typed
 * values therefore call updateData(true) first and give up when it fails.
 */
#include "wyn/zones/ExportDialogue.h"

#include "fundal/system/DOS.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "tavikgen/chantier/CModifVar.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/widgets/TxtToHtml.h"
#include "wyn/host/Invites.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/zones/ParamsExport.h"

namespace {

constexpr const char* kFiltre = "Tous|*.*|Fichiers DWG|*.DWG|Fichiers DXF|*.DXF||";

// Nothing is inserted between the two parts, so the folder must end with a backslash:
// "CLIENT\A.DWG" with "C:\TEMP\" gives "C:\TEMP\CLIENT\A.DWG". A drive letter or a leading
// backslash leaves the text as it is.
std::string absolu(const std::string& texte, const std::string& dossier)
{
    if (texte.size() >= 2 && (texte[1] == ':' || texte[0] == '\\')) return texte;
    return dossier + texte;
}

}  // namespace

std::string export_dossier_projet()
{
    return chtdef.m_NomCht.empty() ? std::string("C:\\") : std::string(DOS::GetPName(chtdef.m_NomCht.c_str(), "UR"));
}

std::string export_choisit_fichier(const std::string& nom, const char* extension, const char* filtre,
                                   std::uint32_t drapeaux)
{
    CACADFileDialog d(1, extension, nom.c_str(), drapeaux, filtre, nullptr, 1000);
    // A dialog left without a choice gives an empty string, which the callers take as "keep the
    // field as it was".
    if (d.DoModal() != 1) return {};
    return std::string(d.GetPathName());
}

CExportCommun::CExportCommun(ui::Dialog& dialogue, CParamsExport& parametres, size_t n)
    : d_(dialogue), p_(parametres), n_(n)
{
}

void CExportCommun::Installe()
{
    // The handlers capture this object, so it has to live as long as the dialog's handlers do.
    d_.handleCommand(IDC_EXPORT_JEU, ui::BN_CLICKED, [this] { JeuParametres(); });
    d_.handleCommand(IDC_EXPORT_FICHIER, ui::BN_CLICKED, [this] { FichierSortie(); });
    d_.handleCommand(IDC_EXPORT_DOSSIER, ui::BN_CLICKED, [this] { DossierSortie(); });
    d_.handleCommand(IDC_EXPORT_FICHIER_ERREUR, ui::BN_CLICKED, [this] { FichierErreur(); });
    d_.handleCommand(IDC_EXPORT_WAU, ui::CBN_DROPDOWN, [this] { RemplitTables(); });
    d_.handleCommand(IDC_EXPORT_WAU, ui::CBN_KILLFOCUS, [this] { QuitteTable(); });
    d_.handleCommand(IDC_EXPORT_USER, ui::CBN_DROPDOWN, [this] { RemplitUsers(); });
    d_.handleCommand(IDC_EXPORT_USER, ui::CBN_SELCHANGE, [this] {
        ui::ComboBox c(d_.item(IDC_EXPORT_USER));
        const int i = c.curSel();
        if (i < 0) return;
        // A list entry reads "NAME!  > value". The cut text "NAME!" is put at the top and
        // selected, so that the field, and with it the user name read by the exchange, holds no
        // value part. The extra entry stays until RemplitUsers empties the list at the next
        // drop-down.
        std::string t = c.lbText(i);
        const size_t p = t.find('!');
        if (p != std::string::npos) t.erase(p + 1);
        c.insertString(0, t);
        c.setCurSel(0);
    });
    d_.handleCommand(IDC_EXPORT_PROJET, ui::CBN_DROPDOWN, [this] { RemplitProjets(); });
    d_.handleCommand(IDC_EXPORT_PROJET, ui::CBN_SELCHANGE, [this] { d_.updateData(true); });
    for (unsigned m : {ui::WM_CTLCOLOREDIT, ui::WM_CTLCOLORLISTBOX, ui::WM_CTLCOLORBTN, ui::WM_CTLCOLORSTATIC})
        d_.handleMessage(m, [this](ui::WParam w, ui::LParam l) { return Couleur(w, l); });
}

ui::LResult CExportCommun::Couleur(ui::WParam w, ui::LParam l) const
{
    // Made once: the controls keep the address they are given.
    static const ui::Brush cyan{ui::rgb(200, 255, 255), false};
    static const ui::Brush rose{ui::rgb(255, 200, 255), false};
    auto* dc = reinterpret_cast<ui::Canvas*>(w);
    const ui::Hwnd c = static_cast<ui::Hwnd>(l);
    if (!dc || !c) return 0;
    // The edit part of a combo asks in its combo's name.
    const ui::Hwnd parent = sys::getParent(c);
    const int id = sys::getDlgCtrlID(parent && parent != d_.hwnd() ? parent : c);
    const ui::Brush* b = nullptr;
    switch (id) {
    case 1032: case 1033: case 1067: case 1069: case 1179: case 1272: b = &cyan; break;
    case 1061: case 1063: case 1073: case 1074: case 1085: b = &rose; break;
    default: return 0;
    }
    // The background behind the characters must match the brush, otherwise the text would stand in
    // a box of another colour.
    dc->setBkColor(b->color);
    return reinterpret_cast<ui::LResult>(b);
}

void CExportCommun::JeuParametres()
{
    if (!d_.updateData(true)) return;
    // Completed on both sides of the call: the set chosen there may have fewer entries than the
    // exchange reads by index.
    p_.Complete(n_);
    DialModifVar(&chtdef, p_.params, "Choix/Sauvegarde des Paramètres de traitement DWG/DXF");
    p_.Complete(n_);
    d_.updateData(false);
}

void CExportCommun::FichierSortie()
{
    std::string t = d_.itemText(IDC_EXPORT_MOTIF);
    const std::string dossier = export_dossier_projet();
    // A field of less than two characters counts as empty and proposes the project's CLIENT
    // folder; a relative text is taken from the project folder.
    t = t.size() < 2 ? dossier + "CLIENT\\*.*" : absolu(t, dossier);
    const std::string choisi = export_choisit_fichier(t, nullptr, kFiltre, 0xA80400);
    if (!choisi.empty()) d_.setItemText(IDC_EXPORT_MOTIF, choisi);
}

void CExportCommun::DossierSortie()
{
    const std::string avant = d_.itemText(IDC_EXPORT_MOTIF);
    char dossier[1000] = {};
    if (DOS::GetFolder(d_.hwnd(), DOS::GetPName(avant.c_str(), "UR"), dossier, "Directory des Fichiers Résultats") <=
            0 ||
        !*dossier)
        return;
    std::string d = dossier;
    if (d.back() != '\\') d += '\\';
    // Just the folder changes, the file pattern stays: "D:\A\*.DWG" with the folder "E:\OUT"
    // becomes "E:\OUT\*.DWG".
    d_.setItemText(IDC_EXPORT_MOTIF, d + DOS::GetPName(avant.c_str(), "NE"));
}

void CExportCommun::FichierErreur()
{
    std::string t = d_.itemText(IDC_EXPORT_ERREUR);
    t = t.size() < 2 ? std::string("C:\\TEMP\\CTraiteErr.DWG") : absolu(t, "C:\\TEMP\\");
    const std::string choisi = export_choisit_fichier(t, nullptr, kFiltre, 0xA80400);
    if (!choisi.empty()) d_.setItemText(IDC_EXPORT_ERREUR, choisi);
}

void CExportCommun::RemplitTables()
{
    // Runs at each drop-down, but the control may be subclassed once only, hence the handle test.
    if (!wau_.hwnd()) wau_.subclass(d_.item(IDC_EXPORT_WAU));
    ComboFich(&wau_, "*.WAU", DOS::chemins_WAU ? DOS::chemins_WAU : "", 1);
}

void CExportCommun::QuitteTable()
{
    ui::ComboBox c(d_.item(IDC_EXPORT_WAU));
    std::string t = c.text();
    if (t.empty()) return;
    // The extension is added when the text has no dot at all. A table that isn't found gives a
    // warning, and the text stays in the field.
    if (t.find('.') == std::string::npos) t += ".WAU";
    c.setText(t);
    char trouve[300] = {};
    if (!DOS::Localise_fichier(trouve, t.c_str(), DOS::chemins_WAU ? DOS::chemins_WAU : "", 0) || !*trouve)
        sys::messageBox(d_.hwnd(), " *** Table :" + t + "  NON TROUVEE ***", "Wyn", sys::MB_OK | sys::MB_ICONWARNING);
}

void CExportCommun::RemplitUsers()
{
    // Brings the table name just typed into the parameters before ChargeWau loads the table whose
    // users are listed.
    if (!d_.updateData(true)) return;
    if (!p_.ChargeWau()) return;
    ui::ComboBox c(d_.item(IDC_EXPORT_USER));
    c.resetContent();
    c.setDroppedWidth(400);
    for (const wau_item* u = p_.jeu ? p_.jeu->items : nullptr; u; u = u->suivant)
        c.addString(std::string(u->nom()) + "!  > " + u->valeur());
}

void CExportCommun::RemplitProjets()
{
    if (!projets_.hwnd()) projets_.subclass(d_.item(IDC_EXPORT_PROJET));
    prj_combo_remplit(&projets_);
    // The first entry of the filled list is replaced by two others. Inserting both at 0 in reverse
    // order leaves the empty choice first, then the current integration, then the projects.
    projets_.DeleteString(0);
    projets_.InsertString(0, "(*Integration Courante*)");
    projets_.InsertString(0, "");
}
