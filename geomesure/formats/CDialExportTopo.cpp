/*
 * Runs the dialog that picks the export and import formats of the survey points and field book,
 * and starts the transfers. Its lists are filled from the "TOPO" settings; each transfer button
 * first pulls the controls into the members, then asks m_pOwner for the table, asks the user for a
 * file and lets the table do the reading or writing. m_Flags carries two bits between calls: 1
 * once the controls have been read, 2 while ConfirmeExport has the dialog open only to confirm the
 * formats.
 */
#include "geomesure/formats/CDialExportTopo.h"

#include <strings.h>

#include "fundal/system/DOS.h"
#include "widgal/chantier/Cchantier.h"
#include "geomesure/commun/reglages.h"
#include "fundal/system/services.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/windows/Ressources.h"
#include "widgal/dbwidgets/CMyFileDialog.h"

// One instance for the process, so its formats and flags outlast each showing.
CDialExportTopo g_DialExportTopo;

namespace {

// The window the last hint was chosen for (one for the process).
HWND g_DernierSurvol = 0;

}  // namespace

CDialExportTopo::CDialExportTopo(CWnd* parent)
    : Dialog(geomesureTemplate(IDD_EXPORTTOPO), parent ? parent->hwnd() : 0)
{
    handleCommand(IDC_BEXPORT_POINTS, ui::BN_CLICKED, [this] { OnBnClickedBexportPoints(); });
    handleCommand(IDC_BEXPORT_CARNET, ui::BN_CLICKED, [this] { OnBnClickedBexportCarnet(); });
    handleCommand(IDC_BIMPORT_POINTS, ui::BN_CLICKED, [this] { OnBnClickedBimportPoints(); });
    handleCommand(ui::IDOK, ui::BN_CLICKED, [this] { OnBnClickedOk(); });
}

CDialExportTopo::~CDialExportTopo() = default;

int CDialExportTopo::DoModal()
{
    return doModal() == ui::IDOK ? 1 : 2;
}

void CDialExportTopo::doDataExchange(ui::DataExchange& dx)
{
    // ids and textes pair up by index, and onInitDialog's sections follow the same order: change
    // them together.
    const int ids[4] = {IDC_EXPORT_POINT, IDC_EXPORT_STATION, IDC_EXPORT_VISEE, IDC_IMPORT_POINT};
    CString* textes[4] = {&m_ExportPoint, &m_ExportStation, &m_ExportVisee, &m_ImportPoint};
    for (int i = 0; i < 4; ++i) {
        ui::ddxControl(dx, ids[i], m_Listes[i]);
        ui::ddxText(dx, ids[i], *textes[i]);
    }
    ui::ddxControl(dx, IDC_SEPARATEUR, m_Separateur);
    // Set by any read of the controls, by the export and import buttons as well as OK;
    // ConfirmeExport then no longer asks.
    if (dx.saving()) m_Flags |= 1;
}

bool CDialExportTopo::onInitDialog()
{
    Dialog::onInitDialog();
    const char* sections[4] = {"EXPORT_POINT", "EXPORT_STATION", "EXPORT_VISEE", "IMPORT_POINT"};
    for (int i = 0; i < 4; ++i) RemplirComboIni(&m_Listes[i], sections[i]);
    m_Separateur.ResetContent();
    // SeparateurDe goes by the text, not the index, so only the first entry's place matters: it is
    // the default.
    for (const char* s : {"Auto", ";", ",", "espace", "!"}) m_Separateur.AddString(s);
    m_Separateur.SetCurSel(0);
    // While confirming, the transfers are greyed: the dialog is there only to settle the formats.
    for (int id : {IDC_BEXPORT_POINTS, IDC_BEXPORT_CARNET, IDC_BIMPORT_POINTS}) CWnd(item(id)).enable(!(m_Flags & 2));
    return true;
}

const char* CDialExportTopo::Aide(int id)
{
    switch (id) {
    case IDC_EXPORT_POINT: case IDC_EXPORT_STATION: case IDC_EXPORT_VISEE:
        return "Choix d'un format d'export pour les Points, les stations ou les visées du carnet";
    case IDC_BEXPORT_POINTS: return "Exportation des Points selon le format ci-dessus";
    case IDC_BEXPORT_CARNET: return "Exportation du carnet (stations et points) selon le format ci-dessus";
    case IDC_IMPORT_POINT:
        return "Format d'import des points de la forme: Nom=Code,Code,,,Code.... Pas de code >> on passe la colonne.";
    case IDC_BIMPORT_POINTS: return "Import des points selon le format ci-dessus";
    case IDC_SEPARATEUR: return "séparateur de champs relatif au Fichier que vous allez importer.";
    default: return "Format d'exports:";
    }
}

LRESULT CDialExportTopo::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    const HWND sous = static_cast<HWND>(wParam);
    // WM_SETCURSOR comes with each mouse move, so a hint is set only when the window under the
    // pointer changes.
    if (message == ui::WM_SETCURSOR && sous != hwnd_ && sous != g_DernierSurvol) {
        const CWnd fenetre(sous);
        // The parent's id is tried first so that the edit box inside a combo gets the combo's
        // hint; where the parent has no positive id, the window's own is used.
        int id = CWnd(fenetre.parent()).id();
        if (id <= 0) id = fenetre.id();
        if (id > 0) {
            g_DernierSurvol = sous;
            setText(Aide(id));
            if (m_pOwner) m_pOwner->TitreExport(Aide(id));
        }
    }
    return Dialog::windowProc(message, wParam, lParam);
}

int CDialExportTopo::OnHelpInfo()
{
    return DOS::Aide("VEK", "DIAL_ExportTopo", 2) > 0 ? 1 : 0;
}

bool CDialExportTopo::preTranslateMessage(sys::Msg& msg)
{
    // F1 goes on to the base class when no help could be shown.
    if (msg.message == ui::WM_KEYDOWN && msg.wParam == ui::VK_F1 && OnHelpInfo()) return true;
    return Dialog::preTranslateMessage(msg);
}

// The actions work on the owner's pages: without an owner, or on a page
// without a table, they do nothing.
namespace {

constexpr const char* kFiltreAscii = "Fichier ASCII(*.TXT)|*.TXT|tout (*.*)|*.*||";

// The file chosen in the file dialog; empty when cancelled. Proposed: the
// page's file, else the chantier's VADUD folder and name, without
// extension.
CString choisit(CWnd* parent, int ouvrir, const CString& page, const char* titre)
{
    CString base = page;
    if (base.empty()) {
        // One call at a time: the names share one buffer.
        const bool cht = !chtdef.m_NomCht.empty();
        const CString dossier = cht ? DOS::GetPName(chtdef.m_NomCht.c_str(), "UR") : "";
        const CString nom = cht ? DOS::GetPName(chtdef.m_NomCht.c_str(), "N") : "";
        base = dossier + "VADUD\\" + nom;
    }
    const CString propose = DOS::GetPName(base.c_str(), "URN");
    // An import needs an existing file; an export asks before replacing one.
    CMyFileDialog d(ouvrir, "TXT", propose.c_str(),
                    OFN_ENABLESIZING | OFN_EXPLORER | OFN_HIDEREADONLY | (ouvrir ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT),
                    kFiltreAscii, parent);
    d.m_ofn.lpstrTitle = titre;
    return d.DoModal() == ui::IDOK ? d.GetPathName() : CString();
}

}  // namespace

void CDialExportTopo::OnBnClickedBexportPoints()
{
    // Brings the formats chosen on screen into the members before the table, which is given this
    // dialog, writes the file.
    updateData(true);
    CString fichier;
    CLinesPoints* table = m_pOwner ? m_pOwner->PointsExport(fichier) : nullptr;
    if (!table) return;
    const CString chemin = choisit(this, 0, fichier, "Nom du fichier d'export ASCII des Points");
    if (chemin.empty()) return;
    if (table->SaveToFile(chemin.c_str(), 0, nullptr, this) > 0) EditIniFile(chemin.c_str(), "*", 0);
}

void CDialExportTopo::OnBnClickedBexportCarnet()
{
    updateData(true);
    CString fichier;
    CLinesCarnet* table = m_pOwner ? m_pOwner->CarnetExport(fichier) : nullptr;
    if (!table) return;
    const CString chemin = choisit(this, 0, fichier, "Nom du fichier d'export ASCII du Carnet");
    if (chemin.empty()) return;
    if (table->SaveToFile(chemin.c_str(), 0, nullptr, this) > 0) EditIniFile(chemin.c_str(), "*", 0);
}

void CDialExportTopo::OnBnClickedBimportPoints()
{
    updateData(true);
    CString fichier;
    CLinesPoints* table = m_pOwner ? m_pOwner->PointsExport(fichier) : nullptr;
    if (!table) return;
    const CString chemin = choisit(this, 1, fichier, "Nom du fichier d'Import ASCII des Points");
    if (chemin.empty()) return;
    table->ImportPointsTxt(chemin.c_str(), nullptr, SeparateurDe(m_Separateur.text().c_str()));
    m_pOwner->UpdateDialog(13);
}

void CDialExportTopo::OnBnClickedOk()
{
    // A refused exchange keeps the dialog open. The owner saves before the dialog closes.
    if (!updateData(true)) return;
    if (m_pOwner) m_pOwner->SaveChtData();
    endDialog(ui::IDOK);
}

int CDialExportTopo::ConfirmeExport()
{
    // Formats already read once are taken as confirmed, without showing the dialog.
    if (m_Flags & 1) return 1;
    m_Flags |= 2;
    const int reponse = DoModal();
    // Cleared on OK and cancel alike, or the next ordinary showing would have its buttons
    // disabled.
    m_Flags &= ~2;
    return reponse == 1 ? 1 : 0;
}

int CDialExportTopo::RemplirComboIni(CComboBox* combo, const char* section)
{
    if (!combo || !section) return 0;
    const int avant = combo->GetCount();
    CString courant;
    combo->GetWindowText(courant);
    // The text already in the combo becomes the first entry of an empty list: with two keys in the
    // settings, three entries in all.
    if (avant == 0 && !courant.empty()) combo->AddString(courant.c_str());
    for (const std::string& cle : geomesure::clesSection("TOPO", section)) {
        const std::string valeur = geomesure::valeurReglage("TOPO", section, cle.c_str());
        if (!valeur.empty()) combo->AddString((cle + "=" + valeur).c_str());
    }
    if (courant.empty()) combo->SetCurSel(0);
    return combo->GetCount();
}

char CDialExportTopo::SeparateurDe(const char* text)
{
    // 0 stands for automatic, also for a null or empty text; the first three letters decide, in
    // either case.
    if (!text || !*text || strncasecmp(text, "AUT", 3) == 0) return 0;
    // Tested before the first-character rule, which would answer 'e'.
    if (std::string(text) == "espace") return ' ';
    return text[0];
}
