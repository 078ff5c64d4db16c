/*
 * Loads, saves, filters and shows one points table in a dialog page. OpenPoints fills
 * m_pLinesPoints, UpdateDialog decides from the change counters whether the list is stale, and the
 * data exchange refills it through _mListPointsUpdate. List rows hold the addresses of table
 * records, so the list must let go of them before the table is deleted or reloaded. Bit 0 of the
 * table's m_Flags stands for unsaved changes: SavePoints tests it when asked to, and apresEcriture
 * clears it once a ".Points" file is written.
 */
#include "geomesure/windows/CDialPoints.h"

#include <cstring>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/system/DOS.h"
#include "fundal/system/services.h"
#include "geomesure/formats/CDialExportTopo.h"
#include "geomesure/formats/TopoTrace.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/windows/CDialCarnet.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "geomesure/windows/CDialGeometrie.h"
#include "geomesure/windows/Ressources.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/dbwidgets/CMyFileDialog.h"

namespace {

constexpr const char* kAffichagePoints =
    "OK:40!TY:0045!No:0060!_X:0080!_Y:0080!_Z:0080!04:0067!mX:0040!mY:0040!mZ:0040!";
constexpr std::uint32_t kOptionsFichier = OFN_ENABLESIZING | OFN_EXPLORER | OFN_HIDEREADONLY;

// Shared by each CDialPoints instance, since construit() stores this one address in
// m_pDernierSurvol.
HWND g_DernierSurvolPoints = 0;

// Whether a record passes the configuration's filters (the points list and
// the field-book list share them).
bool nomDansLimites(const char* nom, const CDialDefAffichage& c)
{
    // An empty bound sets no limit. Both bounds are inclusive: a name that compares equal to
    // m_NoMin or m_NoMax passes.
    if (!c.m_NoMin.empty() && fCompareNomPoint(nom, c.m_NoMin.c_str()) < 0) return false;
    if (!c.m_NoMax.empty() && fCompareNomPoint(nom, c.m_NoMax.c_str()) > 0) return false;
    return true;
}

}  // namespace

// Rejects at the first test that fails; the code field is read last, and only when a code bound is
// set. A null nom skips the name limits. A record whose type is empty or starts with an apostrophe
// never passes.
bool FiltreCommun(CLineBuf* r, const CDialDefAffichage& c, const char* nom)
{
    const char* type = r->m_Type;
    if (!type[0] || type[0] == '\'') return false;
    const CString& caches = c.m_TypesCaches;
    // A '*' among the hidden types hides the records with flag bit 0. Otherwise either of the
    // first two type letters is enough to hide: with "FC" hidden, a record of type "XF" is
    // rejected by its second letter.
    if ((r->m_Flags & 1) && caches.find('*') != CString::npos) return false;
    if (caches.find(type[0]) != CString::npos || (type[1] && caches.find(type[1]) != CString::npos)) return false;
    // Modes 1 and 4 depend on record flags and are settled here. Modes 2 and 3 depend on type
    // letters, which _mListPointsUpdate tests separately, so this function alone does not apply
    // them.
    if (c.m_FiltreIntelligent == 1 && !(r->m_Flags & 4)) return false;
    if (c.m_FiltreIntelligent == 4 && !(r->m_Flags & 16)) return false;
    if (nom && !nomDansLimites(nom, c)) return false;
    if (!c.m_CodeMin.empty() || !c.m_CodeMax.empty()) {
        CString code;
        // Codes are ordered with the same comparison as point names. A record with an empty code
        // is still compared with the bounds, not skipped.
        r->GetValue(CODE("04"), code);
        if (!c.m_CodeMin.empty() && fCompareNomPoint(code.c_str(), c.m_CodeMin.c_str()) < 0) return false;
        if (!c.m_CodeMax.empty() && fCompareNomPoint(code.c_str(), c.m_CodeMax.c_str()) > 0) return false;
    }
    return true;
}

// A null answer means that the mode sets no restriction on types; callers must test for it before
// searching the string.
const char* TypesDuMode(int mode) { return mode == 2 ? "FCA" : mode == 3 ? "FCAI" : nullptr; }

CDialPoints::CDialPoints(CWnd* parent) : CDialTable(IDD_POINTS, parent) { construit(); }

CDialPoints::CDialPoints(int templateId, CWnd* parent) : CDialTable(templateId, parent) { construit(); }

// Common to both constructors. The list is given the address of the page's own m_DefAffichage, so
// later changes to that configuration reach it without a copy.
void CDialPoints::construit()
{
    m_pDernierSurvol = &g_DernierSurvolPoints;
    m_ListPoints.m_pDefAffichage = &m_DefAffichage;
    handleCommand(IDC_SAUVER_TOUT, ui::BN_CLICKED, [this] { OnBnClickedSauverTout(); });
    Initialise();
}

CDialPoints::~CDialPoints()
{
    // Order matters: destroying the window can still send messages to this object, so the table is
    // deleted only afterwards, once the list's pointer to it is cleared.
    CDialGeometrie::OublieParent(this);
    if (isWindow()) destroy();
    m_ListPoints.m_pLinesBuf = nullptr;
    delete m_pLinesPoints;
}

CLinesBuf* CDialPoints::Table() const { return m_pLinesPoints; }

// Decided by address: true just for the m_DialPointsTh member of the main window, and false for a
// page that has no main window.
bool CDialPoints::Theorique() const { return m_pDialGeomesure && this == &m_pDialGeomesure->m_DialPointsTh; }

// Brings the page back to an empty, unnamed table, at construction and again from OnClosePoints.
// It saves nothing and asks nothing, so a caller that cares about unsaved points must call
// SavePoints first.
void CDialPoints::Initialise()
{
    m_FilePath.clear();
    m_nRefresh = -1;
    m_nFlags = 0;
    m_FileDate = 0;
    // The rows and the list's table pointer are dropped before the delete, otherwise the list
    // would keep addresses of freed records. On the first call m_pLinesPoints is still null and
    // the delete does nothing.
    if (m_ListPoints.isWindow()) m_ListPoints.Fill(nullptr);
    m_ListPoints.m_pLinesBuf = nullptr;
    delete m_pLinesPoints;
    m_pLinesPoints = new CLinesPoints(this);
    m_ListPoints.m_pLinesBuf = m_pLinesPoints;
    ConfigInitiale("VIEWS_POINTS", kAffichagePoints);
    if (m_ListPoints.isWindow()) m_DefAffichage.ListColumnsFromASCII(&m_ListPoints);
    m_nRefresh = 0;
}


CString CDialPoints::Aide(int id) const
{
    switch (id) {
    case IDC_BAFFICHAGE: return "Filtrage de la table Points et Gestion de l'affichage";
    case IDC_CHECK_MODIF: return "Passage en mode Modification de données; Permet l'ajout d'enregistrements";
    case IDC_LIST: return "Points : " + m_FilePath + " (N'oubliez pas le Click Droit sur une sélection ou sur la tête du tableau)";
    default: return "Points : " + m_FilePath;
    }
}

// Reads the file into a temporary table, then moves or merges its records into the page's table.
// The answer is the number of records read, even if some were skipped or found no match.
int CDialPoints::ajoute(const char* path, int flags)
{
    CLinesPoints lus;
    lus.m_Separ = ';';
    const int n = lus.LoadFromFile(path, 0);
    if (n <= 0) return 0;
    std::vector<CLinePoint*> enregistrements;
    for (int i = 0; i < lus.GetSize(); ++i) enregistrements.push_back(lus.At(static_cast<unsigned>(i)));
    // RemoveAll(0) detaches the records without freeing them. From here the loop owns each one and
    // must either hand it to the page's table or delete it.
    lus.RemoveAll(0);
    for (CLinePoint* r : enregistrements) {
        // The low byte selects the operation and 256 modifies it. With 257, the low byte is 1 and
        // the 256 bit is set, so a record is added only when Find meets no point of that name.
        if ((flags & 0xff) == 1) {
            if (!(flags & 256) || !m_pLinesPoints->Find(r->m_Nom)) {
                m_pLinesPoints->Add(r, 1);
                // The page's table now owns the record; the null pointer makes the delete at the
                // end of the loop harmless.
                r = nullptr;
            }
        } else if (r->m_Index >= 0) {
            // Only the first record with the same index is updated. A record read with a negative
            // index, or with one the table lacks, is simply discarded.
            for (int i = 0; i < m_pLinesPoints->GetSize(); ++i)
                if (CLinePoint* p = m_pLinesPoints->At(static_cast<unsigned>(i)); p->m_Index == r->m_Index) {
                    p->UpdateFrom(r);
                    break;
                }
        }
        delete r;
    }
    return n;
}

int CDialPoints::OpenPoints(const char* path, int flags)
{
    // A null path stands for the page's current file, which is how Recharge() reads it again.
    const CString chemin = path ? CString(path) : m_FilePath;
    if (chemin.empty()) return 0;
    const CString ext = Extension(chemin);
    int n = 0;
    if (MemeTexte(ext, ".TXT")) {
        // The settings dialog is skipped when bit 0 of its flags is set. It comes before
        // RemoveAll, so cancelling leaves the present points untouched.
        if (!(g_DialExportTopo.m_Flags & 1) && g_DialExportTopo.DoModal() != 1) return -1;
        if (!(flags & 3)) m_pLinesPoints->RemoveAll(1);
        n = m_pLinesPoints->ImportPointsTxt(chemin.c_str(), nullptr, 0);
        UpdateDialog(1);
        // The count read, as any other read answers (0 would read as a failure).
        return n < 0 ? 0 : n;
    }
    // Adding and synchronising leave here, so they neither replace the page's file name nor
    // trigger a conversion.
    if (flags & 3) {
        n = ajoute(chemin.c_str(), flags);
        if (n > 0) UpdateDialog(1);
        return n;
    }
    m_pLinesPoints->m_LigneAffichage.clear();
    // The list is emptied before the load can replace the records its rows point to.
    if (m_ListPoints.isWindow()) m_ListPoints.Fill(nullptr);
    m_ListPoints.m_pLinesBuf = m_pLinesPoints;
    n = m_pLinesPoints->LoadFromFile(chemin.c_str(), 3);
    if (MemeTexte(ext, ".Points")) {
        FichierPropreLu(chemin);
    } else if (n > 0) {
        // A file the reader refused (or one without points) left the table
        // as it was: nothing of it is written under the file's name.
        m_pLinesPoints->m_Flags |= 1;
        if (m_pDialGeomesure) m_pDialGeomesure->m_DialCarnet.m_pLinesCarnet->m_Flags |= 3;
        EcritConversion(chemin, ".Points", "Remplacer le Fichier :'%s' par '%s'");
    }
    // Later writes use ';' whatever separator the load left in the table.
    m_pLinesPoints->m_Separ = ';';
    if (m_pDialGeomesure) m_pDialGeomesure->SaveChtData();
    UpdateDialog(1);
    return n;
}

void CDialPoints::apresEcriture(const CString& path)
{
    m_pLinesPoints->m_Separ = ';';
    m_FilePath = path;
    m_pLinesPoints->m_Flags &= ~1u;
    NoteDate();
    if (m_pDialGeomesure) m_pDialGeomesure->SaveChtData();
}

// Flag 1 writes only a modified table, 2 asks first, and 256 writes through the list's layout.
// With 3, an unmodified table answers 0 without a question. A negative answer from the question is
// passed on, and callers such as OnEditPoints and OnClosePoints stop on it.
int CDialPoints::SavePoints(const char* path, int flags, CDialExportTopo* exportDefinition)
{
    if ((flags & 1) && !(m_pLinesPoints->m_Flags & 1)) return 0;
    if (flags & 2) {
        const int r = QuestionSauver(Theorique() ? "Points Théoriques " : "Points ");
        if (r <= 0) return r;
    }
    CString chemin = path ? CString(path) : m_FilePath;
    // OnSaveAsPoints calls back with the chosen path; as that path is not empty, the recursion
    // ends there.
    if (chemin.empty()) {
        OnSaveAsPoints();
        return m_FilePath.empty() ? 0 : m_pLinesPoints->GetSize();
    }
    const bool propre = LigneAffichage(chemin, ".Points");
    int n = 0;
    if (flags & 256) {
        // An export with 256 adopts nothing: m_FilePath and the modified bit stay as they were.
        n = m_pLinesPoints->SaveToFile(chemin.c_str(), 0, &m_ListPoints, exportDefinition);
    } else {
        n = m_pLinesPoints->SaveToFile(chemin.c_str(), 3, nullptr, exportDefinition);
        // The file becomes the page's own only if it is a ".Points" one and records were written;
        // a failed write leaves the table marked as modified.
        if (propre && n > 0) apresEcriture(chemin);
    }
    TopoTrace("\nPoints '%s' Sauvegardés", chemin.c_str());
    return n;
}

// Mode 0 replaces the table, 3 only stores the chosen path, and other values go to OpenPoints as
// its flags. The answer 1 says that a file was chosen, not that it was read.
int CDialPoints::OnAddOpenPoints(int mode)
{
    if (mode == 0 && (m_pLinesPoints->m_Flags & 1) && SavePoints(nullptr, 3) < 0) return 0;
    const CString depart = !m_FilePath.empty() ? m_FilePath : NomChantier(".Points", true);
    CMyFileDialog d(1, "Points", depart.c_str(), kOptionsFichier | OFN_FILEMUSTEXIST,
                    "Points/Table|*.Points;*.TableP|Terrain (.COD)|*.COD|EXEL (.CSV)|*.CSV|WORKABOUT (.T)|*.T|"
                    "LEICA (.GSI)|*.GSI|tout (*.*)|*.*||",
                    this);
    d.m_ofn.lpstrTitle = CString("Fichier Points") + (Theorique() ? " Théoriques" : "") + " à Ouvrir (.Points)";
    if (d.DoModal() != ui::IDOK) return 0;
    const CString fichier = d.GetPathName();
    if (mode == 3) {
        m_FilePath = fichier;
        return 1;
    }
    int n = 0;
    if (mode == 0) {
        // Cleared before the load, so that a failed read cannot leave the former file's name
        // attached and open to being overwritten by the next save.
        m_FilePath.clear();
        n = OpenPoints(fichier.c_str(), 0);
    } else {
        if (MemeTexte(fichier, m_FilePath) &&
            mMessageBox(sys::MB_YESNO | sys::MB_ICONQUESTION, "Geomesure",
                        "Fichiers Origine et à Traiter identiques (CONTINUER ?)") != sys::IDYES)
            return 0;
        n = OpenPoints(fichier.c_str(), mode);
    }
    if (n > 0 && m_pDialGeomesure) {
        if (mode == 0) m_pDialGeomesure->SaveChtData();
        m_pDialGeomesure->UpdateDialog(13);
    }
    return 1;
}

void CDialPoints::OnSaveAsPoints()
{
    // The proposed name comes from the page's file, then from the field book's, then from the
    // chantier. The extension is removed so that the chosen file type can supply it.
    CString depart = SansExtension(m_FilePath);
    if (depart.empty() && m_pDialGeomesure) depart = SansExtension(m_pDialGeomesure->m_DialCarnet.m_FilePath);
    if (depart.empty()) depart = NomChantier("", false);
    CMyFileDialog d(0, "Points", depart.c_str(), kOptionsFichier | OFN_OVERWRITEPROMPT,
                    "Points/Table|*.Points;*.TableP|Terrain (.COD)|*.COD|EXEL (.CSV)|*.CSV|Fichier ASCII(*.TXT)|*.TXT|"
                    "WORKABOUT (.T)|*.T|LEICA (.GSI)|*.GSI|tout (*.*)|*.*||",
                    this);
    d.m_ofn.lpstrTitle = CString("Sauver les Points ") + (Theorique() ? "Théoriques " : "") + "sous (.Points)";
    if (d.DoModal() != ui::IDOK) return;
    const CString chemin = d.GetPathName();
    if (chemin.empty()) return;
    if (MemeTexte(Extension(chemin), ".Points")) m_pLinesPoints->m_Separ = ';';
    SavePoints(chemin.c_str(), 0);
}

void CDialPoints::OnSaveTableAs()
{
    const CString depart =
        !m_FilePath.empty() ? SansExtension(m_FilePath) + ".TableP" : NomChantier(".TableP", false);
    CMyFileDialog d(0, "TableP", depart.c_str(), kOptionsFichier | OFN_OVERWRITEPROMPT,
                    "Points/Table|*.Points;*.TableP|Terrain (.COD)|*.COD|EXEL (.CSV)|*.CSV|tout (*.*)|*.*||", this);
    d.m_ofn.lpstrTitle = "Sauver sous Nom Table (.TableP)";
    if (d.DoModal() != ui::IDOK) return;
    CString chemin = d.GetPathName();
    if (chemin.empty()) return;
    if (Extension(chemin).empty()) chemin += ".TableP";
    if (!MemeTexte(Extension(chemin), ".Code")) m_pLinesPoints->m_Separ = ';';
    SavePoints(chemin.c_str(), 256);
}

void CDialPoints::OnEditPoints()
{
    if (m_FilePath.empty()) return;
    // Saved before the editor opens, otherwise the editor would show older points than the table
    // holds.
    if (SavePoints(nullptr, 3) < 0) return;
    NoteDate();
    EditIniFile(m_FilePath.c_str(), "*", 0);
}

void CDialPoints::OnClosePoints()
{
    if (SavePoints(nullptr, 3) < 0) return;
    Initialise();
    if (m_pDialGeomesure) {
        m_pDialGeomesure->SaveChtData();
        m_pDialGeomesure->UpdateDialog(13);
    }
}

void CDialPoints::OnBnClickedSauverTout()
{
    updateData(true);
    if (m_pDialGeomesure) {
        // The main window's tables are all handled, whichever page holds the button. Flag 1 alone
        // means that an unmodified points table is skipped and no question is asked.
        m_pDialGeomesure->m_DialCarnet.SaveCarnet(nullptr, 1);
        m_pDialGeomesure->m_DialPoints.SavePoints(nullptr, 1);
        m_pDialGeomesure->m_DialPointsTh.SavePoints(nullptr, 1);
    } else {
        SavePoints(nullptr, 1);
    }
    Affiche();
}

int CDialPoints::UpdateDialog(int flags)
{
    if (!isWindow()) return 0;
    m_nRefresh = -1;
    // A hidden page is left alone unless bit 0 or 1 is set. Bit 0 also forces the refill below,
    // while bit 1 still leaves that to the counters: with flags 2 and equal counters, the page is
    // only redrawn.
    if (!(flags & 3) && !isVisible()) return 0;
    if (m_ListPoints.m_Compteur != m_pLinesPoints->m_Compteur || m_ListPoints.m_pLinesBuf != m_pLinesPoints ||
        (flags & 1))
        Affiche();
    invalidate();
    if (m_pDialGeomesure) m_pDialGeomesure->AppairePoints();
    return 0;
}

void CDialPoints::doDataExchange(ui::DataExchange& dx)
{
    EchangeCommun(dx);
    char titre[400];
    std::snprintf(titre, sizeof titre, "%d Points (%s)", m_pLinesPoints->GetSize(), m_FilePath.c_str());
    setText(titre);
    // The title is refreshed in both directions, but the list is rebuilt only when data goes to
    // the controls.
    if (dx.saving()) return;
    PrepareListe();
    const int montres = _mListPointsUpdate(m_ListPoints, m_DefAffichage, m_pLinesPoints);
    char statut[200];
    std::snprintf(statut, sizeof statut, " %d Points dont %d Affichés", m_pLinesPoints->GetSize(), montres);
    setItemText(IDC_STATUS, CString(statut) + " ; " + m_DefAffichage.getStringFiltres());
}

ui::Font CDialPoints::PoliceListe()
{
    static const ui::Font police = ui::createFont("Courier", 14, 7, 500);
    return police;
}

LRESULT CDialPoints::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    const auto* d = message == ui::WM_DRAWITEM ? reinterpret_cast<const ui::DrawItemStruct*>(lParam) : nullptr;
    if (!d || !d->dc || d->ctlId != IDC_LIST) return CDialTable::windowProc(message, wParam, lParam);
    // The font is selected around the base class's drawing and the former one put back, because
    // the device context belongs to the sender of the message.
    const ui::Font avant = d->dc->selectFont(PoliceListe());
    const LRESULT r = CDialTable::windowProc(message, wParam, lParam);
    d->dc->selectFont(avant);
    return r;
}

void CDialPoints::RenommagePropre(const CLineBuf* remplace)
{
    if (remplace)
        for (int i = m_ListPoints.m_nItems - 1; i >= 0; --i)
            if (reinterpret_cast<const CLineBuf*>(m_ListPoints.GetItemData(i)) == remplace) m_ListPoints.DeleteItem(i);
    // Copying the counter tells UpdateDialog that the list is already up to date, which avoids a
    // full refill for one renamed point.
    if (m_pLinesPoints) m_ListPoints.m_Compteur = m_pLinesPoints->m_Compteur;
}

int CDialPoints::_mListPointsUpdate(VAdudListCtrl& list, CDialDefAffichage& config, CLinesPoints* table)
{
    list.UpdateEdit(-1);
    list.DeleteStoreAllItems(3);
    list.m_pLinesBuf = table;
    const char* types = TypesDuMode(config.m_FiltreIntelligent);
    std::vector<void*> montres;
    for (int i = 0; table && i < table->GetSize(); ++i) {
        CLinePoint* p = table->At(static_cast<unsigned>(i));
        if (!FiltreCommun(p, config, p->m_Nom)) continue;
        // The second letter is tested for zero first because strchr also finds the terminating
        // zero: without that test each one-letter type would pass. In mode 2 ("FCA"), "XF" is kept
        // and "X" is not. The first letter cannot be zero here, as FiltreCommun has rejected empty
        // types.
        if (types && !std::strchr(types, p->m_Type[0]) && !(p->m_Type[1] && std::strchr(types, p->m_Type[1])))
            continue;
        montres.push_back(p);
    }
    list.AddItems(montres.data(), static_cast<int>(montres.size()));
    // UpdateDialog compares this copy with the table's counter to know whether the rows are stale.
    list.m_Compteur = table ? table->m_Compteur : 0;
    // Sort columns 0 and 1 keep the table's order. The selection is restored after sorting, when
    // the rows have their final places.
    if (list.m_ColSort != 0 && list.m_ColSort != 1) list.SortColum(list.m_ColSort);
    list.fRestaureSelectedItems();
    list.invalidate();
    return list.m_nItems;
}
