/*
 * Loads, merges, filters and saves the survey field book shown in one list page. The table
 * m_pLinesCarnet owns the lines while the list rows point to them, so the rows are emptied before
 * the table is reloaded or deleted. A file picked in OnAddOpenCarnet goes through OpenCarnet and
 * then rafraichit; the data exchange refills the rows through _mListCarnetUpdate. Bit 1 of the
 * table's m_Flags means unsaved changes and bit 2 residuals to recompute, and the change counters
 * of list and table tell whether a refill is due. The points table belongs to the main window and
 * may be absent.
 */
#include "geomesure/windows/CDialCarnet.h"

#include <cstring>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/system/DOS.h"
#include "fundal/system/services.h"
#include "geomesure/calculs/CDataStation.h"
#include "geomesure/calculs/CFunctCalculs.h"
#include "geomesure/formats/CDialExportTopo.h"
#include "geomesure/formats/JobCovadis.h"
#include "geomesure/formats/TopoTrace.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "geomesure/windows/CDialPoints.h"
#include "geomesure/windows/Ressources.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/dbwidgets/CMyFileDialog.h"

namespace {

// Column layout handed to ConfigInitiale: '!' ends a column, ':' precedes its width and ',' joins
// the codes shown together. "02,05:0060!" is thus one column of width 60 showing two fields.
constexpr const char* kAffichageCarnet = "OK:40!ID:0040!TY:0045!02,05:0060!04:0067!03,06:0067!13,07:0073!LI:0483!";
constexpr std::uint32_t kOptionsFichier = OFN_ENABLESIZING | OFN_EXPLORER | OFN_HIDEREADONLY;

HWND g_DernierSurvolCarnet = 0;

}  // namespace

CDialCarnet::CDialCarnet(CWnd* parent) : CDialTable(IDD_CARNET, parent)
{
    m_pDernierSurvol = &g_DernierSurvolCarnet;
    m_ListCarnet.m_pDefAffichage = &m_DefAffichage;
    // With a main window the button is passed on to the points page. Without one the book is saved
    // alone, and flag 1 makes that a no-op when nothing has changed.
    handleCommand(IDC_SAUVER_TOUT, ui::BN_CLICKED, [this] {
        if (m_pDialGeomesure) m_pDialGeomesure->m_DialPoints.OnBnClickedSauverTout();
        else SaveCarnet(nullptr, 1);
    });
    Initialise();
}

// The window goes first, then the list drops its pointer, and only then is the table deleted. The
// list is a member and outlives this body, so it must not keep the address of a deleted table.
CDialCarnet::~CDialCarnet()
{
    if (isWindow()) destroy();
    m_ListCarnet.m_pLinesBuf = nullptr;
    delete m_pLinesCarnet;
}

CLinesBuf* CDialCarnet::Table() const { return m_pLinesCarnet; }

CLinesPoints* CDialCarnet::pointsPrincipaux() const
{
    return m_pDialGeomesure ? m_pDialGeomesure->m_DialPoints.m_pLinesPoints : nullptr;
}

// Also serves as the reset when a book is closed. The rows are emptied and the list detached
// before the old table is deleted, because both refer to its lines; the list is attached again
// once the new table exists.
void CDialCarnet::Initialise()
{
    m_FilePath.clear();
    m_nRefresh = -1;
    m_nFlags = 0;
    m_FileDate = 0;
    if (m_ListCarnet.isWindow()) m_ListCarnet.Fill(nullptr);
    m_ListCarnet.m_pLinesBuf = nullptr;
    delete m_pLinesCarnet;
    m_pLinesCarnet = new CLinesCarnet(this);
    m_pLinesCarnet->m_Separ = ';';
    // The points table is looked up at each call rather than stored, so the book follows the
    // points page if that page replaces its table.
    m_pLinesCarnet->m_fnLinesPoints = [this] { return pointsPrincipaux(); };
    m_ListCarnet.m_pLinesBuf = m_pLinesCarnet;
    ConfigInitiale("VIEWS_CARNET", kAffichageCarnet);
    if (m_ListCarnet.isWindow()) m_DefAffichage.ListColumnsFromASCII(&m_ListCarnet);
    m_nRefresh = 0;
}


CString CDialCarnet::Aide(int id) const
{
    switch (id) {
    case IDC_BAFFICHAGE: return "Filtrage de lignes du carnet et Gestion de l'affichage";
    case IDC_CHECK_MODIF: return "Passage en mode Modification de données; Permet l'ajout d'enregistrements";
    case IDC_LIST: return "Carnet : " + m_FilePath + " (N'oubliez pas le Click Droit sur une sélection ou sur la tête du tableau)";
    default: return "Carnet : " + m_FilePath;
    }
}

// Residuals are forgotten first. The list is then refilled if the table's counter has moved, if
// bit 2 asks for new residuals, or if the list is attached to another table; otherwise a repaint
// is enough.
void CDialCarnet::rafraichit()
{
    if (!isWindow()) return;
    m_nRefresh = -1;
    m_pLinesCarnet->OublieEcarts();
    if (m_ListCarnet.m_Compteur != m_pLinesCarnet->m_Compteur || (m_pLinesCarnet->m_Flags & 2) ||
        m_ListCarnet.m_pLinesBuf != m_pLinesCarnet)
        Affiche();
    invalidate();
}

// The bit 0x10000 is split off and passed to the file reader; the rest is the mode: 0 replaces the
// book, 1 appends, another value synchronises. 0x10001 therefore appends with that reader. The
// result is the number of lines read, even when synchronising matched fewer, and 0 when there is
// no path, the user cancels or nothing was read to merge.
int CDialCarnet::OpenCarnet(const char* path, int flags)
{
    const CString chemin = path ? CString(path) : m_FilePath;
    if (chemin.empty()) return 0;
    const int lecteur = flags & 0x10000;
    const int r = flags & ~0x10000;
    int n = 0;
    if (r) {
        // The file is read into a temporary book so that a failed read leaves the current one
        // alone. The line pointers are collected before RemoveAll(0) detaches them, which keeps
        // them usable after the temporary book is gone.
        CLinesCarnet lues;
        lues.m_Separ = ';';
        n = lues.LoadFromFile(chemin.c_str(), lecteur);
        if (n <= 0) return 0;
        std::vector<CLineCarnet*> lignes;
        for (int i = 0; i < lues.GetSize(); ++i) lignes.push_back(lues.At(static_cast<unsigned>(i)));
        lues.RemoveAll(0);
        for (CLineCarnet* l : lignes) {
            if (r == 1) {
                // The book takes over the appended line, so the loop skips the delete below.
                m_pLinesCarnet->Add(l, 1);
                continue;
            }
            // Synchronising copies a line onto the first book line with the same index. A negative
            // index matches nothing, and a line without a match is dropped, so this mode adds no
            // lines.
            if (l->m_Index >= 0)
                for (int i = 0; i < m_pLinesCarnet->GetSize(); ++i)
                    if (CLineCarnet* c = m_pLinesCarnet->At(static_cast<unsigned>(i)); c->m_Index == l->m_Index) {
                        c->UpdateFrom(l);
                        break;
                    }
            delete l;
        }
        if (r == 1) m_pLinesCarnet->m_Flags |= 3;
        rafraichit();
        return n;
    }
    // A points file and a field book are expected to share a base name. With points "A12" and a
    // book "B07" the user is asked: Yes writes the points as "B07.points", No goes on without
    // saving, and any other answer returns before the current book is touched.
    if (m_pDialGeomesure) {
        CDialPoints& pts = m_pDialGeomesure->m_DialPoints;
        const CString nomPoints = SansExtension(pts.m_FilePath), nomCarnet = SansExtension(chemin);
        if (!pts.m_FilePath.empty() && nomPoints.size() > 2 && nomCarnet.size() > 2 && !MemeTexte(nomPoints, nomCarnet)) {
            const int q = mMessageBox(sys::MB_YESNOCANCEL | sys::MB_ICONQUESTION, "Geomesure",
                                      "Le fichier point actuel n'a pas le même nom que ce fichier Carnet.\n"
                                      "Sauver les points Actuel :\n'%s.Points'\nsous :\n'%s.Points'",
                                      nomPoints.c_str(), nomCarnet.c_str());
            if (q != sys::IDYES && q != sys::IDNO) return 0;
            if (q == sys::IDYES) pts.SavePoints((nomCarnet + ".points").c_str(), 0);
        }
    }
    m_pLinesCarnet->m_LigneAffichage.clear();
    // The rows point to lines of the table, so they are removed before the load can replace those
    // lines.
    if (m_ListCarnet.isWindow()) m_ListCarnet.Fill(nullptr);
    m_ListCarnet.m_pLinesBuf = m_pLinesCarnet;
    n = m_pLinesCarnet->LoadFromFile(chemin.c_str(), 1 | lecteur);
    if (CLinesPoints* points = pointsPrincipaux()) {
        CFunctCalculs calcul(points, m_pLinesCarnet);
        calcul.C_PrepareCalculs(1);
    }
    if (MemeTexte(Extension(chemin), ".Carnet")) {
        FichierPropreLu(chemin);
    } else if (n > 0) {
        // A refused or empty file converts into nothing (the book is unchanged).
        m_pLinesCarnet->m_Flags |= 3;
        m_pLinesCarnet->m_LigneAffichage.clear();
        EcritConversion(chemin, ".Carnet", "Remplacer le Fichier :'%s' par le contenu de '%s'");
    }
    m_pLinesCarnet->m_Separ = ';';
    if (m_pDialGeomesure) m_pDialGeomesure->SaveChtData();
    rafraichit();
    return n;
}

// Flag 1 saves only a modified book, flag 2 asks first and flag 256 writes the table through the
// list. 3 therefore asks only when there are changes. An unmodified book gives 0, which callers
// treat as leave to go on; they stop on a negative result.
int CDialCarnet::SaveCarnet(const char* path, int flags, CDialExportTopo* exportDefinition)
{
    if ((flags & 1) && !(m_pLinesCarnet->m_Flags & 1)) return 0;
    if (flags & 2) {
        const int r = QuestionSauver("Carnet ");
        if (r <= 0) return r;
    }
    const CString chemin = path ? CString(path) : m_FilePath;
    // Without a path the save-as dialog takes over and calls this method again with the chosen
    // path, so the nesting ends there. An m_FilePath still empty afterwards means the book got no
    // file of its own.
    if (chemin.empty()) {
        OnSaveAsCarnet();
        return m_FilePath.empty() ? 0 : m_pLinesCarnet->GetSize();
    }
    const bool propre = LigneAffichage(chemin, ".Carnet");
    int n = 0;
    if (flags & 256) {
        n = m_pLinesCarnet->SaveToFile(chemin.c_str(), 0, &m_ListCarnet, exportDefinition);
    } else {
        n = m_pLinesCarnet->SaveToFile(chemin.c_str(), 3, nullptr, exportDefinition);
        // The book adopts the path and loses its modified bit only if the path qualified and lines
        // were written. A write in another format leaves the book modified and tied to its former
        // file.
        if (propre && n > 0) {
            m_pLinesCarnet->m_Separ = ';';
            m_FilePath = chemin;
            m_pLinesCarnet->m_Flags &= ~1u;
            NoteDate();
            if (m_pDialGeomesure) m_pDialGeomesure->SaveChtData();
        }
    }
    TopoTrace("\nCarnet '%s' Sauvegardé", chemin.c_str());
    return n;
}

// Mode 0 opens, 1 appends, 2 synchronises, and 3 only records the chosen path without reading it.
// The result is 0 when the user gives up at one of this method's own questions, otherwise 1, even
// if the file held no lines.
int CDialCarnet::OnAddOpenCarnet(int mode)
{
    if (isWindow()) updateData(true);
    // Only a negative answer stops the opening; 0 means the user goes on without a save.
    if (mode == 0 && (m_pLinesCarnet->m_Flags & 1) && SaveCarnet(nullptr, 3) < 0) return 0;
    const CString depart = !m_FilePath.empty() ? m_FilePath : NomChantier(".Carnet", true);
    CMyFileDialog d(1, "Carnet", depart.c_str(), kOptionsFichier | OFN_FILEMUSTEXIST,
                    "Carnet/Table|*.Carnet;*.TableC|Terrain (.COD)|*.COD|EXEL (.CSV)|*.CSV|WORKABOUT (.L)|*.L|"
                    "LEICA (.GSI)|*.GSI|tout (*.*)|*.*||",
                    this);
    d.m_ofn.lpstrTitle = "Fichier Carnet de Terrain à Ouvrir (.Carnet)";
    if (d.DoModal() != ui::IDOK) return 0;
    const CString fichier = d.GetPathName();
    if (mode == 3) {
        m_FilePath = fichier;
        return 1;
    }
    // Merging a book with its own file would double its lines or overwrite edits with the stored
    // values, so it needs a confirmation.
    if ((mode == 1 || mode == 2) && MemeTexte(fichier, m_FilePath) &&
        mMessageBox(sys::MB_YESNO | sys::MB_ICONQUESTION, "Geomesure",
                    "Fichiers Origine et à Traiter identiques (CONTINUER ?)") != sys::IDYES)
        return 0;
    if (mode == 0) m_FilePath.clear();
    if (OpenCarnet(fichier.c_str(), mode) > 0 && m_pDialGeomesure) {
        if (mode == 0) m_pDialGeomesure->SaveChtData();
        m_pDialGeomesure->UpdateDialog(1);
    }
    return 1;
}

void CDialCarnet::OnSaveAsCarnet()
{
    // The proposed name is the book's own base name, else that of the points file, else one made
    // from the chantier, which keeps the two files paired by name.
    CString depart = SansExtension(m_FilePath);
    if (depart.empty() && m_pDialGeomesure) depart = SansExtension(m_pDialGeomesure->m_DialPoints.m_FilePath);
    if (depart.empty()) depart = NomChantier("", false);
    CMyFileDialog d(0, "Carnet", depart.c_str(), kOptionsFichier | OFN_OVERWRITEPROMPT,
                    "Carnet/Table|*.Carnet;*.TableC|Terrain (.COD)|*.COD|EXEL (.CSV)|*.CSV|Fichier ASCII(*.TXT)|*.TXT|"
                    "Fichier pour COVADIS/Trimble(*.JOB)|*.JOB|tout (*.*)|*.*||",
                    this);
    d.m_ofn.lpstrTitle = "Sauver le Carnet sous (.Carnet)";
    if (d.DoModal() != ui::IDOK) return;
    const CString chemin = d.GetPathName();
    if (chemin.empty()) return;
    // The filter index counts from 1, so 4 is the text filter, written through the export
    // definition, and 5 the JOB filter. Inserting a filter earlier in the string shifts these
    // cases.
    switch (d.m_ofn.nFilterIndex) {
    case 4:
        SaveCarnet(chemin.c_str(), 0, &g_DialExportTopo);
        return;
    case 5:
        SaveAsJobCovadis(chemin.c_str());
        return;
    default:
        if (MemeTexte(Extension(chemin), ".Carnet")) m_pLinesCarnet->m_Separ = ';';
        SaveCarnet(chemin.c_str(), 0);
    }
}

void CDialCarnet::OnSaveTableAs()
{
    const CString depart = !m_FilePath.empty() ? SansExtension(m_FilePath) : NomChantier("", false);
    CMyFileDialog d(0, "TableC", depart.c_str(), kOptionsFichier | OFN_OVERWRITEPROMPT,
                    "Carnet/Table|*.TableC;*.Carnet|Terrain (.COD)|*.COD|EXEL (.CSV)|*.CSV|tout (*.*)|*.*||", this);
    d.m_ofn.lpstrTitle = "Sauver sous Nom Table (.TableC)";
    if (d.DoModal() != ui::IDOK) return;
    CString chemin = d.GetPathName();
    if (chemin.empty()) return;
    // A name typed without an extension gets one: "plan" becomes "plan.TableC".
    if (Extension(chemin).empty()) chemin += ".TableC";
    if (!MemeTexte(Extension(chemin), ".Code")) m_pLinesCarnet->m_Separ = ';';
    SaveCarnet(chemin.c_str(), 256);
}

void CDialCarnet::OnEditCarnet()
{
    // The question comes before the editor because the editor works on the file, not on the table
    // in memory. A path of one character or less counts as no file.
    if (m_FilePath.size() <= 1 || SaveCarnet(nullptr, 3) < 0) return;
    NoteDate();
    EditIniFile(m_FilePath.c_str(), "*", 0);
}

void CDialCarnet::OnCloseCarnet()
{
    if (SaveCarnet(nullptr, 3) < 0) return;
    Initialise();
    if (m_pDialGeomesure) {
        m_pDialGeomesure->SaveChtData();
        // 13 is 8 + 4 + 1; it contains the bits 1 and 4, which in this page's own UpdateDialog
        // make even a hidden page refresh.
        m_pDialGeomesure->UpdateDialog(13);
    }
}

int CDialCarnet::SaveAsJobCovadis(const char* path)
{
    if (!path || !*path) return 0;
    return EcritJobCovadis(*m_pLinesCarnet, path);
}

// Carries the last height read down to the sights that lack one. Heights 1.50, empty, empty, 1.80,
// empty become 1.50, 1.50, 1.50, 1.80, 1.80 and the result is 3. Sights before the first height
// stay empty, lines with bit 1 neither give nor receive a height, and a new station does not reset
// the carried value.
int CDialCarnet::OnMajHmires()
{
    CString hauteur;
    int remplies = 0;
    for (int i = 0; i < m_pLinesCarnet->GetSize(); ++i) {
        CLineCarnet* l = m_pLinesCarnet->At(static_cast<unsigned>(i));
        if (l->m_Type[0] != 'V' || (l->m_Flags & 1)) continue;
        CString h;
        if (l->GetValue(CODE("06"), h) > 0 && !h.empty()) {
            hauteur = h;
        } else if (!hauteur.empty()) {
            l->SetValue(CODE("06"), hauteur.c_str());
            ++remplies;
        }
    }
    if (remplies) Affiche();
    return remplies;
}

int CDialCarnet::UpdateDialog(int flags)
{
    if (!isWindow()) return 0;
    m_nRefresh = -1;
    m_pLinesCarnet->OublieEcarts();
    // A hidden page refreshes only for bits 1 and 4. With flags 2 or 8 it returns here, its
    // m_nRefresh left at -1 so that the refresh stays pending.
    if (!(flags & 5) && !isVisible()) return 0;
    if (m_ListCarnet.m_Compteur != m_pLinesCarnet->m_Compteur || (m_pLinesCarnet->m_Flags & 2) || (flags & 1))
        Affiche();
    invalidate();
    return 0;
}

void CDialCarnet::doDataExchange(ui::DataExchange& dx)
{
    EchangeCommun(dx);
    if (dx.saving()) return;
    PrepareListe();
    int montres = m_ListCarnet.m_nItems;
    if (m_ListCarnet.m_pLinesBuf) montres = _mListCarnetUpdate(m_ListCarnet, m_DefAffichage, pointsPrincipaux());
    const int total = m_ListCarnet.m_pLinesBuf ? m_ListCarnet.m_pLinesBuf->GetSize() : m_ListCarnet.m_nItems;
    char statut[200];
    std::snprintf(statut, sizeof statut, " %d Lignes dont %d Affichées", total, montres);
    setItemText(IDC_STATUS, CString(statut) + " ; " + m_DefAffichage.getStringFiltres());
}

// Works on the list and configuration it is given, so other pages can use it. The rows are rebuilt
// from the table and the number shown is returned. A list attached to another kind of table fails
// the cast, ends up detached and empty, and gives 0.
int CDialCarnet::_mListCarnetUpdate(VAdudListCtrl& list, CDialDefAffichage& config, CLinesPoints* points)
{
    auto* carnet = dynamic_cast<CLinesCarnet*>(list.m_pLinesBuf);
    list.UpdateEdit(-1);
    list.DeleteStoreAllItems(3);
    list.m_pLinesBuf = carnet;
    if (!carnet) return 0;
    // Residuals are computed before the rows are filled, and the bit is cleared so that the next
    // refill does not repeat the work. Without a points table the bit stays set for a later call.
    if (points && (carnet->m_Flags & 2)) {
        CFunctCalculs calcul(points, carnet);
        calcul.C_UpdateEcarts("FCAR");
        carnet->m_Flags &= ~2u;
    }
    const char* types = TypesDuMode(config.m_FiltreIntelligent);
    // Starts true, so sights that precede the first station are judged by their own point alone.
    bool stationRetenue = true;
    std::vector<void*> lignes;
    for (int i = 0; i < carnet->GetSize(); ++i) {
        CLineCarnet* l = carnet->At(static_cast<unsigned>(i));
        if (!FiltreCommun(l, config, l->m_Nom[0] ? l->m_Nom : nullptr)) continue;
        if (types) {
            const char t = l->m_Type[0];
            if (t != 'S' && t != 'V') continue;
            CLinePoint* p = points ? points->Find(l->m_Nom) : nullptr;
            // A point passes if either of its two type letters is in the filter. The second is
            // tested for zero first because strchr also finds the ending zero, and an empty letter
            // would then match.
            const bool passe =
                p && (std::strchr(types, p->m_Type[0]) || (p->m_Type[1] && std::strchr(types, p->m_Type[1])));
            if (t == 'S') stationRetenue = passe;
            // A sight needs both its own point and its station to pass. If station A passes and
            // station B does not, a sight to a passing point C is kept under A and dropped under
            // B.
            if (!passe || (t == 'V' && !stationRetenue)) continue;
        }
        lignes.push_back(l);
    }
    list.AddItems(lignes.data(), static_cast<int>(lignes.size()));
    // Copying the counter marks the list as up to date; without it each refresh would refill the
    // rows.
    list.m_Compteur = carnet->m_Compteur;
    // AddItems puts the rows in book order, so a sort chosen on a column other than 0 or 1 is
    // applied again before the selection is restored.
    if (list.m_ColSort != 0 && list.m_ColSort != 1) list.SortColum(list.m_ColSort);
    list.fRestaureSelectedItems();
    list.invalidate();
    return list.m_nItems;
}
