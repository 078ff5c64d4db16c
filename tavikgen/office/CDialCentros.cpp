/*
 * Shows the GCHTMinMax rows of one affair in a list and fills a row's limits (X_MIN to Y_MAX) and
 * contour text (OBJECT) from AutoCAD, a map window or a chantier file. UpdateDialog opens m_Rs on
 * the affair and lends it to the list, which reports its current row in m_IndexCourant. Captures
 * go through SetBox or StoreContour, which edit the row in a record set of their own and end in
 * Enregistre: save, stamp the affair, reload on the saved row. Bit 0 of m_Capture redirects the
 * next contour to the affair's GEOFONCIER row. The list needs its record set before a capture can
 * store anything.
 */
#include "tavikgen/office/CDialCentros.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "platform/db/Error.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "platform/sys/window.h"
#include "tavikgen/chantier/CDchantier.h"
#include "tavikgen/frame/CAcadFunctions.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/Contours.h"
#include "tavikgen/office/GesUlme.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/dbwidgets/CDialEditBox.h"

namespace {

using namespace ui;

constexpr const char* kTitre = "GESULME";
// Stands in for the number while an affair is being created; such an affair has no rows to list
// and no chantier can be attached to it.
constexpr const char* kNouveau = "$NEW$";
// NOM_CHT value reserved for the row holding the portal contour; StoreContour finds that row by
// affair and this name, whatever row is current.
constexpr const char* kGeof = "GEOFONCIER";
// Ends with a space because UpdateDialog appends its WHERE clause directly. Index is bracketed
// since it is a reserved word in SQL.
constexpr const char* kColonnes =
    "SELECT [Index], REF_ARC, NOM_CHT, TITRE_CHT, MAJ_AUTO, X_MIN, Y_MIN, X_MAX, Y_MAX, OBJECT FROM GCHTMinMax ";

std::vector<ControlSpec> controles()
{
    // LVS_OWNERDATA makes the list virtual: it holds a row count and asks for the texts, so the
    // count must be refreshed whenever the record set changes.
    const std::uint32_t liste = LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;
    auto bouton = [](int id, const char* t, int x, int y) { return pushButton(id, t, x, y, 40, 14); };
    return {
        listView(IDC_CEN_LISTE, 2, 2, 256, 130, liste),
        pushButton(IDC_CEN_RECORD, "", 2, 134, 150, 14, BS_OWNERDRAW),
        bouton(IDC_CEN_CHT, "Fic.CHT...", 4, 152),
        bouton(IDC_CEN_EDIT, "Edit .Cht", 48, 152),
        bouton(IDC_CEN_ZOOM, "", 92, 152),
        bouton(IDC_CEN_DESSIN, "BZOOM", 136, 152),
        bouton(IDC_CEN_RA, "R_A", 4, 170),
        bouton(IDC_CEN_CA, "C_A", 48, 170),
        bouton(IDC_CEN_GA, "G_A", 92, 170),
        bouton(IDC_CEN_RG, "R_G", 4, 188),
        bouton(IDC_CEN_CG, "C_G", 48, 188),
        bouton(IDC_CEN_GG, "G_G", 92, 188),
        comboBox(IDC_CEN_TYPELIGNE, 136, 188, 100, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
        label(-1, "Link AUTOCAD:", 4, 208, 50, 9),
        bouton(IDC_CEN_LIEN, "", 56, 206),
        bouton(IDC_CEN_DELIEN, "", 100, 206),
        bouton(IDC_CEN_INFOLIEN, "", 144, 206),
    };
}

std::string aide(int id)
{
    switch (id) {
    case IDC_CEN_LISTE: return "Liste des Chantiers ;Click droit sur colonne de GAUCHE pour supprimer ou Ajouter un CENTRO";
    case IDC_CEN_DESSIN: return "Dessin/Creation du desin relatif au contour ASSOCIE";
    case IDC_CEN_RA: return "Ajout ou modif d'un Rectangle Cht par AUTOCAD(conversion de coord en L-93)";
    case IDC_CEN_CA: return "Ajout ou modif d'un Contour associé par AUTOCAD (conversion de coord en L-93)";
    case IDC_CEN_GA: return "Saisie du Contour  à envoyer à GEOFONCIER par AUTOCAD(conversion de coord en L-93)";
    case IDC_CEN_RG: return "Suppression de Tout Contour associé et SAISIE des LIMITES encadrant le CHANTIER";
    case IDC_CEN_CG: return "Ajout d'un Contour associé par GEOPORTAIL";
    case IDC_CEN_GG: return "Saisie du Contour à envoyer à GEOFONCIER par GEOPORTAIL";
    case IDC_CEN_ZOOM: return "Zoom sur les coordonnées du Cht Courant";
    case IDC_CEN_LIEN: return "Créer un lien entre les objets AUTOCAD à cliquer et l'Affaire Courant";
    case IDC_CEN_DELIEN: return "Supprimer le lien entre les objets AUTOCAD à cliquer et tout dossier";
    case IDC_CEN_INFOLIEN: return "Voir les liens entre une entité AUTOCAD et un dossier";
    case IDC_CEN_EDIT: return "Editer ce Chantier en Cours";
    case IDC_CEN_CHT: return "Ajouter/Attacher un Autre ---.CHT";
    case IDC_CEN_TYPELIGNE: return "TypeLigne Associé aux Futurs Création de Contours Géoportail";
    default: return {};
    }
}

// The state is a set of bits, hence the mask rather than an equality test; a null connection
// counts as closed.
bool ouverte()
{
    return g_pConnGesUlme && (g_pConnGesUlme->state() & db::adStateOpen);
}

int lanceParDefaut(const std::vector<std::string>& args)
{
    return sys::startProcess(args);
}

int choixParDefaut(Cchantier& c)
{
    return CDchantier::Dial_cht(&c, 0, "Nom du Chantier", nullptr);
}

// The text is edited in place; a negative answer from the box means the caller must drop it.
bool editeParDefaut(const std::string& titre, std::string& texte)
{
    return EditStringBox(texte, 0, titre.c_str(), 4, nullptr, nullptr, nullptr) >= 0;
}

}  // namespace

// These three pointers are static, so replacing one changes the behaviour of all pages at once.
// The defaults start a real process or open a dialog.
int (*CDialCentros::s_Lance)(const std::vector<std::string>&) = lanceParDefaut;
int (*CDialCentros::s_ChoixChantier)(Cchantier&) = choixParDefaut;
bool (*CDialCentros::s_EditeListe)(const std::string&, std::string&) = editeParDefaut;

// ------------------------------------------------------------- list

void CAdoListCentros::onSubItemChanged(int prevItem, int prevColumn)
{
    // The base runs first, so that m_nCurItem below is read after it has handled the change.
    CAdoListCtrl::onSubItemChanged(prevItem, prevColumn);
    if (!m_pDial) return;
    int index = -1;
    // Without a readable row the page gets -1, which makes the next UpdateDialog select the first
    // row instead of searching for an old one.
    if (m_nCurItem < 0 || !GetRecordSet() || MoveRecordset(m_nCurItem) < 0 || !GetRecordSet()->GetValue("Index", index))
        index = -1;
    m_pDial->m_IndexCourant = index;
}

int CAdoListCentros::OnRecordsetAddNew()
{
    // 0 when the row is started, as the list's own AddNew answers.
    MyRecordsetPtr* rs = GetRecordSet();
    if (!rs || !m_pDial) return -1;
    // The number is taken inside the office's window, then the list's own
    // record set starts the row that the typed value completes.
    MyRecordsetPtr nouveau;
    if (NouvelIndex(nouveau, "GCHTMinMax", "INDEX") == 0) return -1;
    int index = 0;
    nouveau.GetValue("Index", index);
    // Only the number of this draft row is wanted. Left pending, it would stand beside the row
    // that rs starts just below with the same Index.
    nouveau.CancelUpdate();
    if (rs->AddNew() != 0) return -1;
    rs->SetValue("Index", index);
    // The list selects on REF_ARC, so a row saved without the affair's number would vanish from it
    // at the next load.
    rs->SetValue("REF_ARC", m_pDial->m_NoCourant.c_str());
    rs->SetValue("NOM_CHT", "");
    return 0;
}

int CAdoListCentros::UpdateEdit(int mode)
{
    // Answers 1 when there is nothing to edit, since callers such as OnAttache take 0 as a refusal
    // and stop.
    if (!m_nEditFlags || !GetRecordSet() || !GetRecordSet()->m_pRecordset || sys::getDlgCtrlID(hwnd()) != IDC_CEN_LISTE)
        return 1;
    const int r = CAdoListCtrl::UpdateEdit(mode);
    // Either of bits 1 and 2 in the answer stamps the affair: 2, 4 or 6 do, while a plain 1 leaves
    // its date alone.
    if ((r & 6) && m_pDial && m_pDial->m_pDialGesUlme) m_pDial->m_pDialGesUlme->UpdateDAT_DERMOU();
    return r;
}

int CAdoListCentros::OnRClickMenu(CMenu& menu, int parts, NMITEMACTIVATE* item, const char* text, int command)
{
    // Bit 0 of parts asks for the row entries. They are added here and the bit is then withheld
    // from the base, which still handles the other parts.
    if (item && (parts & 1)) {
        menu.appendItem(MF_STRING, 1, "Nouvel Enregistrement");
        menu.appendItem(MF_STRING, 2, "Effacer les enregistrements selectionnés");
        menu.appendItem(MF_STRING, 3, "Supprimer Contour(s) et Limites Min/Max Courant");
        menu.appendItem(MF_SEPARATOR);
        // The map and AutoCAD entries appear just when their target exists, so commands 4 and 6
        // cannot be picked without it.
        if (CGeolocDlg::Courante()) menu.appendItem(MF_STRING, 4, "Ajouter un Contour GEOPORTAIL/GEOFONCIER");
        if (vfVar.pAcadFunctions) menu.appendItem(MF_STRING, 6, "Ajouter un Contour(s)/MEP(s) AUTOCAD");
        menu.appendItem(MF_STRING, 7, "Ajouter MEP(s) du CHANTIER par sélection");
        menu.appendItem(MF_SEPARATOR);
    }
    command = CAdoListCtrl::OnRClickMenu(menu, parts & ~1, item, text, command);
    if (!m_pDial) return command;
    MyRecordsetPtr* rs = GetRecordSet();
    const bool ligne = rs && rs->m_pRecordset && m_nCurItem >= 0;
    switch (command) {
    case 1: AddNew(); break;
    case 2: {
        // Success is judged by the row count: a deletion that removes nothing, for example 5 rows
        // before and 5 after, does not stamp the affair.
        const int avant = itemCount();
        Delete();
        if (itemCount() < avant && m_pDial->m_pDialGesUlme) m_pDial->m_pDialGesUlme->UpdateDAT_DERMOU();
        break;
    }
    case 3:
        // The order matters: a pending edit is committed first, then the shared record set is
        // moved to the current row, as the SetValue calls below write wherever it stands.
        if (!ligne || !CommitPending() || MoveRecordset(m_nCurItem) < 0) break;
        SetSubItemValue(0, CString());  // the row marked as changed
        // The row itself stays, with its chantier name; just its limits go to 0 and its contours
        // are emptied.
        for (const char* c : {"X_MIN", "Y_MIN", "X_MAX", "Y_MAX"}) rs->SetValue(c, 0);
        rs->SetValue("OBJECT", "");
        rs->Update(1);
        if (m_pDial->m_pDialGesUlme) m_pDial->m_pDialGesUlme->UpdateDAT_DERMOU();
        redraw();
        break;
    case 4:
        // Acts as a click on the C_G button: BN_CLICKED is 0, so the control number alone makes a
        // complete wParam.
        if (ligne) m_pDial->send(WM_COMMAND, IDC_CEN_CG, 0);
        break;
    case 6:
        // Mode 0 adds to the contours the row already has, whereas the C_A button passes 1, which
        // replaces them.
        if (ligne) m_pDial->CaptureObjects(0);
        break;
    case 7: m_pDial->AjouteMiseEnPages(); break;
    default: break;
    }
    return command;
}

// ------------------------------------------------------------- page

CDialCentros::CDialCentros() : CPageGesUlme(IDD_PAGE_CENTROS, "Centroides", controles())
{
    m_Liste.m_pDial = this;
    handleCommand(IDC_CEN_CHT, BN_CLICKED, [this] { OnAttache(); });
    handleCommand(IDC_CEN_ZOOM, BN_CLICKED, [this] { OnZoom(); });
    handleCommand(IDC_CEN_EDIT, BN_CLICKED, [this] { OnEdite(); });
    handleCommand(IDC_CEN_DESSIN, BN_CLICKED, [this] { DrawContours(); });
    handleCommand(IDC_CEN_RA, BN_CLICKED, [this] { BoiteAcad(); });
    // Bit 0 may still be set from a G_G drawing that was never finished; without this reset the
    // AutoCAD contour would land in the GEOFONCIER row.
    handleCommand(IDC_CEN_CA, BN_CLICKED, [this] {
        m_Capture &= ~1;
        CaptureObjects(1);
    });
    // The bit is cleared again afterwards because a cancelled selection never reaches
    // StoreContour, which is what normally clears it.
    handleCommand(IDC_CEN_GA, BN_CLICKED, [this] {
        m_Capture |= 1;
        CaptureObjects(1);
        m_Capture &= ~1;
    });
    for (int id : {IDC_CEN_RG, IDC_CEN_CG, IDC_CEN_GG}) handleCommand(id, BN_CLICKED, [this, id] { CaptureCarte(id); });
    handleCommand(IDC_CEN_LIEN, BN_CLICKED, [this] {
        int index = -1;
        CString nom;
        // The link text joins the affair number and the chantier name with a bar, as in
        // "05123|NOM".
        if (vfVar.pAcadFunctions && !m_NoCourant.empty() && LigneCourante(index, &nom))
            vfVar.pAcadFunctions->GAcadLinkEntity((m_NoCourant + "|" + nom).c_str());
    });
    handleCommand(IDC_CEN_DELIEN, BN_CLICKED, [] {
        if (vfVar.pAcadFunctions) vfVar.pAcadFunctions->GAcadUnLinkEntity();
    });
    handleCommand(IDC_CEN_INFOLIEN, BN_CLICKED, [] {
        if (vfVar.pAcadFunctions) vfVar.pAcadFunctions->GAcadLinkInfo();
    });
}

CDialCentros::~CDialCentros()
{
    // The list points at m_Rs, so it is detached before the record set is closed.
    m_Liste.SetRecordSet(nullptr);
    m_Rs.Close();
}

void CDialCentros::doDataExchange(DataExchange& dx)
{
    ddxControl(dx, IDC_CEN_LISTE, m_Liste);
    ddxControl(dx, IDC_CEN_RECORD, m_RecordButton);
}

bool CDialCentros::onInitDialog()
{
    CPageGesUlme::onInitDialog();
    m_Liste.m_pDial = this;
    m_Liste.Initialize(0);
    if (m_pDialGesUlme) {
        // The last value goes to InitAcadButton: 2 for the three buttons that start a drawing on
        // the map, 3 for the zoom, which drives both maps and AutoCAD, 1 for the others.
        const struct {
            int id;
            const char* nom;
            int sorte;
        } kBoutons[] = {{IDC_CEN_RA, "BCAPTURE", 1},          {IDC_CEN_CA, "BCAPTURE_OBJ", 1},
                        {IDC_CEN_GA, "BCAPTURE_GFONCIER", 1}, {IDC_CEN_RG, "BGEOCAPTURE", 2},
                        {IDC_CEN_CG, "BGEOCAPTURE_OBJ", 2},   {IDC_CEN_GG, "BGEOCAPTURE_GFONCIER", 2},
                        {IDC_CEN_ZOOM, "BZOOMU", 3},          {IDC_CEN_DESSIN, "BDESSIN", 1},
                        {IDC_CEN_LIEN, "IACAD_LINK", 1},      {IDC_CEN_DELIEN, "IACAD_UNLINK", 1},
                        {IDC_CEN_INFOLIEN, "IACAD_LINK_INFO", 1}};
        for (const auto& b : kBoutons) m_pDialGesUlme->InitAcadButton(this, b.id, b.nom, b.sorte);
    }
    if (const Hwnd c = item(IDC_CEN_TYPELIGNE)) {
        // The selected text is read back by StoreContour as the line type of a new contour; the
        // first entry is preselected, so there is a choice from the start.
        for (const char* t : {"SG_TOPO", "SG_AURBA", "SG_ARURAL", "SG_AUTRE"}) sys::sendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LParam>(t));
        sys::sendMessage(c, CB_SETDROPPEDWIDTH, 300, 0);
        sys::sendMessage(c, CB_SETCURSEL, 0, 0);
    }
    return true;
}

// Moves the shared record set to the current row as a side effect. The index is -1 both without a
// row (false) and when Index cannot be read (true). SetBox and StoreContour ignore the answer,
// query with that -1, and start a new row if nothing is found.
bool CDialCentros::LigneCourante(int& index, CString* nomCht)
{
    index = -1;
    MyRecordsetPtr* rs = m_Liste.GetRecordSet();
    if (!rs || !rs->m_pRecordset || m_Liste.m_nCurItem < 0 || m_Liste.MoveRecordset(m_Liste.m_nCurItem) < 0) return false;
    if (!rs->GetValue("Index", index)) index = -1;
    if (nomCht) rs->GetValue("NOM_CHT", *nomCht);
    return true;
}

std::string CDialCentros::CheminChantier(const CString& nomCht) const
{
    // GetPathCht rewrites the name in place, from the form stored in NOM_CHT to a full path based
    // on the affair's folder. Zero or less means failure, reported to callers as an empty string.
    CString dossier = GetAffaire(m_NoCourant.c_str());
    CString nom = nomCht;
    if (Cchantier::GetPathCht(dossier, nom) <= 0) return {};
    return nom;
}

// ------------------------------------------------------------- showing

int CDialCentros::UpdateDialog(const char* affaire, int flags)
{
    const CString numero = affaire ? affaire : "";
    // The state is recorded before any early return, so a page that is hidden now still knows its
    // affair when WM_SHOWWINDOW reloads it.
    m_AffaireVue = numero;
    m_Visible = flags;
    // Another affair forgets the current row; the same number keeps it, which lets a reload after
    // a save come back to the saved row.
    if (numero != m_NoCourant) m_IndexCourant = -1;
    // Drops a portal capture still waiting, so that it cannot be stored under the affair shown
    // next.
    m_Capture = 0;
    m_NoCourant = numero;
    if (!isWindow()) return 0;
    // Bit 0 of the flags forces the load of a hidden page; otherwise the work waits until the page
    // is shown.
    if (!(flags & 1) && !isVisible()) return 0;
    m_RecordButton.LinkAdoListCtrl(&m_Liste);
    if (m_NoCourant.empty() || m_NoCourant == kNouveau) {
        // As the clients page: nothing listed for an affair without a number.
        m_Liste.SetRecordSet(nullptr);
        m_Rs.Close();
        redraw();
        return 0;
    }
    if (!ouverte()) return 0;
    m_Liste.m_nEditFlags |= 1;
    // Detaching the list forgets its row: the one to show again is kept.
    const int garde = m_IndexCourant;
    // The list must let go of m_Rs before it is reopened, as it reads its rows from it.
    m_Liste.SetRecordSet(nullptr);
    if (m_Rs.Open((std::string(kColonnes) + "WHERE REF_ARC=?;").c_str(), g_pConnGesUlme, db::adCmdText,
                  db::adOpenStatic, db::adLockPessimistic, {db::Value(m_NoCourant)}) != 0) {
        mprintf("\n ***Erreur CDialCentros::UpdateDialog %s", m_Rs.m_Error.m_Description.c_str());
        redraw();
        return 0;
    }
    // True until the columns have been made. They are set up once, so widths changed by the user
    // survive later reloads; LoadHeadFromReg comes last and applies over the defaults.
    const bool premier = m_Liste.columnCount() < 2;
    m_Liste.SetRecordSet(&m_Rs);
    if (premier) {
        m_Liste.SetItemHeight(18);
        m_Liste.SetColumns();
        m_Liste.setColumnWidth(2, 0);
        m_Liste.setColumnWidth(3, 0);
        m_Liste.LoadHeadFromReg("GesUlme_DDialCentros", -1, nullptr);
    }
    m_Liste.UpdateItemCount();
    m_Liste.redraw();
    // An Index below 1 means no row to restore, so the first one is taken; a kept 12 is searched
    // as "INDEX=12".
    if (garde < 1) m_Liste.SetCurrentSubItem(0, -1, nullptr);
    else m_Liste.Find(("INDEX=" + std::to_string(garde)).c_str(), 0, 1);
    redraw();
    return 0;
}

int CDialCentros::ModifEnCoursOk()
{
    // Finishes a cell edit in progress; 0 means it could not be, and the caller should stay on the
    // page.
    return m_Liste.UpdateEdit(-1);
}

int CDialCentros::UpdateDatabase()
{
    // Each cell edit is written by the list itself.
    return 0;
}

// ------------------------------------------------------------- boxes and contours

int CDialCentros::SetBox(double* coin1, double* coin2)
{
    if (!coin1 || !coin2) return 0;
    // The corners are remembered even when nothing can be stored, since the tests for a list and a
    // connection come after.
    m_Box[0] = coin1[0], m_Box[1] = coin1[1], m_Box[2] = coin2[0], m_Box[3] = coin2[1];
    if (!m_Liste.GetRecordSet() || !ouverte()) return 0;
    int index = -1;
    LigneCourante(index);
    MyRecordsetPtr rs;
    if (rs.Open("SELECT * FROM GCHTMinMax WHERE [Index]=?;", g_pConnGesUlme, db::adCmdText, db::adOpenStatic,
                db::adLockPessimistic, {db::Value(index)}) != 0)
        return 0;
    // No current row: a new one is started for the affair, named after the affair's own number.
    if (rs.Eof()) {
        rs.Close();
        if (NouvelIndex(rs, "GCHTMinMax", "Index") == 0) return 0;
        rs.SetValue("REF_ARC", m_NoCourant.c_str());
        rs.SetValue("NOM_CHT", m_NoCourant.c_str());
    }
    // The corners may come in any order, and decimals are cut: (652100.9, 20.5) and (652000.2,
    // 90.7) give X 652000 to 652100 and Y 20 to 90.
    rs.SetValue("X_MIN", static_cast<int>(std::min(coin1[0], coin2[0])));
    rs.SetValue("Y_MIN", static_cast<int>(std::min(coin1[1], coin2[1])));
    rs.SetValue("X_MAX", static_cast<int>(std::max(coin1[0], coin2[0])));
    rs.SetValue("Y_MAX", static_cast<int>(std::max(coin1[1], coin2[1])));
    // The limits of a row go with its contours, so a box entered by hand drops contours it was not
    // computed from.
    rs.SetValue("OBJECT", "");
    return Enregistre(rs);
}

// Adds a contour to a row and returns 1 once saved, 0 otherwise. Mode 0 appends, 1 replaces, 2
// asks when contours exist. The row is the current one, or the GEOFONCIER one when bit 0 of
// m_Capture is set; a missing row is created.
int CDialCentros::StoreContour(const char* contour, int mode)
{
    if (!contour) return 0;
    m_Contour = contour;
    m_ModeContour = mode;
    if (!m_Liste.GetRecordSet() || !ouverte()) return 0;
    const bool portail = m_Capture & 1;
    MyRecordsetPtr rs;
    int lu = -1;
    if (portail) {
        // The portal row holds a single contour, so the caller's mode is overridden and the former
        // one replaced without a question.
        mode = 1;
        lu = rs.Open("SELECT * FROM GCHTMinMax WHERE REF_ARC=? AND NOM_CHT=?;", g_pConnGesUlme, db::adCmdText,
                     db::adOpenStatic, db::adLockPessimistic, {db::Value(m_NoCourant), db::Value(std::string(kGeof))});
    } else {
        int index = -1;
        LigneCourante(index);
        lu = rs.Open("SELECT * FROM GCHTMinMax WHERE [Index]=?;", g_pConnGesUlme, db::adCmdText, db::adOpenStatic,
                     db::adLockPessimistic, {db::Value(index)});
    }
    if (lu != 0) return 0;
    // The redirection serves once: a caller with several texts must set the bit again before each
    // call.
    m_Capture &= ~1;
    if (rs.Eof()) {
        rs.Close();
        if (NouvelIndex(rs, "GCHTMinMax", "Index") == 0) return 0;
        rs.SetValue("REF_ARC", m_NoCourant.c_str());
        rs.SetValue("NOM_CHT", portail ? kGeof : m_NoCourant.c_str());
    }
    long box[4] = {0, 0, 0, 0};
    int v = 0;
    const char* const kBoite[] = {"X_MIN", "Y_MIN", "X_MAX", "Y_MAX"};
    // An empty or unreadable limit counts as 0.
    for (int k = 0; k < 4; ++k) box[k] = rs.GetValue(kBoite[k], v) ? v : 0;
    CString objet;
    rs.GetValue("OBJECT", objet);
    // Yes leaves mode at 2, which clears the old contours below; No turns it into 0, which keeps
    // them; Cancel leaves the row untouched.
    if (mode == 2 && objet.size() >= 6) {
        const int r = sys::messageBox(
            hwnd(), "Effacer les précédents CONTOURS ASSOCIES avant d'ajouter celui-çi\nANNULER pour Laisser en l'état",
            kTitre, sys::MB_YESNOCANCEL | sys::MB_DEFBUTTON2);
        if (r == sys::IDCANCEL) {
            rs.CancelUpdate();
            return 0;
        }
        if (r == sys::IDNO) mode = 0;
    }
    // A text under 2 characters counts as no contour. The box is reset together with the text,
    // otherwise the limits of the dropped contours would be handed to ConstruitContour.
    if (objet.size() < 2 || mode != 0) {
        objet.clear();
        box[0] = box[1] = box[2] = box[3] = 0;
    }
    const std::string type = TypeLigneContour(isWindow() ? itemText(IDC_CEN_TYPELIGNE) : std::string());
    std::string nouveau;
    // A result under 3 is refused. The cancel discards the edit, or the row just started when
    // there was none.
    if (ConstruitContour(contour, type, box, nouveau) < 3) {
        rs.CancelUpdate();
        return 0;
    }
    for (int k = 0; k < 4; ++k) rs.SetValue(kBoite[k], static_cast<int>(box[k]));
    // The builder leaves the contour open and the brace closes it, so contours follow one another
    // in OBJECT: "A}" plus "B" gives "A}B}".
    rs.SetValue("OBJECT", (objet + nouveau + "}").c_str());
    if (portail) {
        rs.SetValue("TITRE_CHT", (m_NoCourant + " (GEOFONCIER)").c_str());
        // Sets the same value the affair page uses for an affair without a valid DAT_AURIGE.
        if (m_pDialGesUlme) m_pDialGesUlme->m_ModifAffaire |= 1;
    }
    return Enregistre(rs);
}

int CDialCentros::DrawContours()
{
    // Counts every request, including those that return just below without drawing.
    ++m_Dessins;
    MyRecordsetPtr* rs = m_Liste.GetRecordSet();
    if (!m_pDialGesUlme || !rs || !rs->m_pRecordset) return 0;
    CGeolocDlg* carte = CGeolocDlg::Courante();
    // InitDraw and DrawBuffer must enclose DrawCht when a map is open; without a map DrawCht still
    // runs alone.
    if (carte) carte->InitDraw();
    if (m_Liste.m_nCurItem >= 0) m_Liste.MoveRecordset(m_Liste.m_nCurItem);
    m_pDialGesUlme->DrawCht(*rs, -1, -1, nullptr);
    if (carte) carte->DrawBuffer(nullptr);
    return 1;
}

// Stores each AutoCAD object picked by the user in the current row, or in the portal row when bit
// 0 of m_Capture is set, and returns how many were saved.
int CDialCentros::CaptureObjects(int mode)
{
    CAcadFunctions* acad = vfVar.pAcadFunctions;
    if (!m_pDialGesUlme || !acad || !m_Liste.GetRecordSet()) return 0;
    const bool portail = m_Capture & 1;
    // The office window is hidden so that AutoCAD can be clicked; there must be no return between
    // here and the SW_SHOW below, or it would stay hidden.
    m_pDialGesUlme->show(sys::SW_HIDE);
    CStringArray textes;
    int n = 0;
    if (acad->GAcadObj(portail ? "\nSelectionnez le Contour Geofoncier à mémoriser : "
                               : "\nSelectionnez les Contour(s)/Mep/Objet à mémoriser : ",
                       textes)) {
        for (std::size_t k = 0; k < textes.size(); ++k) {
            if (portail) m_Capture |= 1;  // each text goes to the portal row
            // The mode applies to the first text alone. With mode 1 and three objects, the first
            // replaces the old contours and the other two are added to it. This relies on
            // Enregistre reselecting the saved row between calls.
            n += StoreContour(textes[k].c_str(), k == 0 ? mode : 0);
        }
        DrawContours();
    }
    m_pDialGesUlme->show(sys::SW_SHOW);
    return n;
}

void CDialCentros::BoiteAcad()
{
    CAcadFunctions* acad = vfVar.pAcadFunctions;
    if (!m_pDialGesUlme || !acad || !m_Liste.GetRecordSet()) return;
    m_pDialGesUlme->show(sys::SW_HIDE);
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    // The second corner is asked for only after the first was given, and giving up at either point
    // leaves the row as it was.
    if (acad->GAcadGetPoint(nullptr, "\nCoin Bas Gauche de la boite : ", a) &&
        acad->GAcadGetCorner(a, "\nCoin Haut Droit de la boite : ", b))
        SetBox(a, b);
    m_pDialGesUlme->show(sys::SW_SHOW);
}

// Starts a drawing on the map and returns; nothing is stored here. For G_G, bit 0 therefore stays
// set on return, so that StoreContour finds it when the contour arrives.
void CDialCentros::CaptureCarte(int id)
{
    CGeolocDlg* carte = CGeolocDlg::Courante();
    if (!m_pDialGesUlme || !carte) return;
    carte->show(sys::SW_SHOW);
    sys::setForegroundWindow(carte->hwnd());
    if (id == IDC_CEN_RG) {
        carte->GetForme("rectangle", "Saisissez l'encombrement du CHANTIER (ne pas lacher le bouton de la souris)", 0);
    } else if (id == IDC_CEN_CG) {
        m_Capture &= ~1;
        carte->GetForme("polygon", "Saisissez le polygone du CHANTIER (Double click pour TERMINER)", 0);
    } else {
        m_Capture |= 1;
        carte->GetForme("polygon", "Saisissez le polygone GEOFONCIER (Double click pour TERMINER)", 0);
    }
}

// ------------------------------------------------------------- layouts

void CDialCentros::AjouteMiseEnPages()
{
    // A cell being typed is saved first, because the chantier name is then read from the record
    // set.
    if (!m_Liste.UpdateEdit(-1)) return;
    int index = -1;
    CString nomCht;
    if (!LigneCourante(index, &nomCht)) return;
    const std::string chemin = CheminChantier(nomCht);
    Cchantier cht;
    CStringArray v;
    // A chantier that is not found or does not open leaves the list empty, and the edit box is
    // still offered for typing layouts by hand.
    if (!chemin.empty() && cht.Open(chemin.c_str())) cht.Getvar("$MEP", "*", 5, v);
    cht.Close();
    std::string texte = TexteMiseEnPages(Cchantier().m_Projection, std::vector<std::string>(v.begin(), v.end()));
    if (!s_EditeListe("Laissez Uniquement les MEP que vous voulez conserver (Effacez les Autres)", texte)) return;
    const ListeMiseEnPage liste = LitListeMiseEnPage(texte);
    CtesProj* source = nullptr;
    // Stays null unless the edited text names a projection.
    if (liste.projectionDonnee && !liste.projection.empty()) source = CtesProj::GetProjection(liste.projection.c_str());
    // The first layout may ask what to do with the existing contours; the following ones use 0 and
    // are added without asking again.
    int mode = 2;
    for (const MiseEnPage& m : liste.pages) {
        double p1[3] = {m.x, m.y, 0};
        // The layout's point is converted in place to the office projection, and the four corners
        // are then worked out from the converted point.
        cht.Lambert(p1, source, CtesProj::g_pProjDefGesulme, nullptr);
        double coins[4][2];
        CoinsMiseEnPage(m, p1, coins);
        StoreContour(ContourMiseEnPage(m.nom, coins).c_str(), mode);
        mode = 0;
    }
    DrawContours();
}

// ------------------------------------------------------------- buttons

void CDialCentros::OnZoom()
{
    MyRecordsetPtr* rs = m_Liste.GetRecordSet();
    if (!m_pDialGesUlme || !rs || !rs->m_pRecordset || m_Liste.m_nCurItem < 0 ||
        m_Liste.MoveRecordset(m_Liste.m_nCurItem) < 0)
        return;
    int b[4];
    const char* const kBoite[] = {"X_MIN", "Y_MIN", "X_MAX", "Y_MAX"};
    // A row with any limit missing has no centre, so nothing is zoomed.
    for (int k = 0; k < 4; ++k)
        if (!rs->GetValue(kBoite[k], b[k])) return;
    // The sum is made in 64 bits because two large int limits could overflow. Limits 6800000 and
    // 6800200 give a centre of 6800100.
    double centre[3] = {static_cast<double>((static_cast<long long>(b[0]) + b[2]) / 2),
                        static_cast<double>((static_cast<long long>(b[1]) + b[3]) / 2), 0};
    if (vfVar.pGeoportail) reinterpret_cast<CGeolocDlg*>(vfVar.pGeoportail)->ZoomC(centre, 1);
    if (vfVar.pGeofoncier) reinterpret_cast<CGeolocDlg*>(vfVar.pGeofoncier)->ZoomC(centre, 1);
    if (vfVar.pAcadFunctions)
        vfVar.pAcadFunctions->GAcadZoomC(centre, CtesProj::g_PROJDefGesulme, TailleZoom(b[0], b[1], b[2], b[3]));
}

void CDialCentros::OnEdite()
{
    int index = -1;
    CString nomCht;
    if (!LigneCourante(index, &nomCht)) return;
    const std::string chemin = CheminChantier(nomCht);
    if (chemin.empty()) return;
    char editeur[300] = {};
    // A missing or empty setting falls back to EDIT.
    if (gets_ini("TAVIK", "GENERAL", "LR", "EDITOR", editeur, sizeof editeur) <= 0 || !*editeur)
        std::strcpy(editeur, "EDIT");
    // The path is one argument: no command line is built from it.
    s_Lance({editeur, chemin});
}

void CDialCentros::OnAttache()
{
    if (!m_Liste.UpdateEdit(-1)) return;
    if (m_NoCourant.empty() || m_NoCourant == kNouveau) {
        sys::messageBox(hwnd(),
                        "Vous devez être dans une AFFAIRES\nNote:Pour Ajouter un chantier à une affaire Il est plus "
                        "pratique de le faire à partir de la boite de dialogue d'OUVERTURE de CHANTIER",
                        kTitre, sys::MB_OK);
        return;
    }
    Cchantier cht;
    int index = -1;
    CString nomCht;
    // The chooser starts from the chantier of the current row, if there is one.
    if (LigneCourante(index, &nomCht)) cht.m_NomCht = CheminChantier(nomCht);
    if (s_ChoixChantier(cht) != IDOK) return;
    CString dossier = GetAffaire(m_NoCourant.c_str());
    CString court = cht.m_NomCht;
    // Shortens the path in place to the form kept in NOM_CHT, the reverse of CheminChantier; the
    // query below depends on that form to recognise a chantier already attached.
    Cchantier::GetNomCourtCht(dossier, court);
    // The link is kept on both sides: the chantier gets "affair;short name", while the row points
    // to the chantier.
    cht.Setvar("$GESULME", "INFOS", (m_NoCourant + ";" + court).c_str());
    MyRecordsetPtr rs;
    if (rs.Open("SELECT * FROM GCHTMinMax WHERE REF_ARC=? AND NOM_CHT=?;", g_pConnGesUlme, db::adCmdText,
                db::adOpenDynamic, db::adLockOptimistic, {db::Value(m_NoCourant), db::Value(court)}) != 0)
        return;
    // Tells whether the limits are taken from the file. They are for a new row, or when MAJ_AUTO
    // is set and there is no contour. A row with contours has MAJ_AUTO put to 0 instead, so
    // contours drawn by hand are not overwritten now or at the next attachment.
    bool suit = true;
    if (!rs.Eof()) {
        int maj = 0;
        rs.GetValue("MAJ_AUTO", maj);
        CString objet;
        rs.GetValue("OBJECT", objet);
        suit = maj != 0;
        if (suit && !objet.empty()) {
            rs.SetValue("MAJ_AUTO", 0);
            suit = false;
        }
    } else {
        rs.Close();
        if (NouvelIndex(rs, "GCHTMinMax", "Index") == 0) return;
    }
    rs.SetValue("REF_ARC", m_NoCourant.c_str());
    rs.SetValue("NOM_CHT", court.c_str());
    if (!cht.m_Titre.empty()) rs.SetValue("TITRE_CHT", cht.m_Titre.c_str());
    long box[4] = {0, 0, 0, 0};
    if (suit && Cchantier::GetMinMaxMepCht(cht.m_NomCht.c_str(), box)) {
        CtesProj* projCht = cht.m_Projection.empty() ? nullptr : CtesProj::GetProjection(cht.m_Projection.c_str());
        double a[3] = {static_cast<double>(box[0]), static_cast<double>(box[1]), 0};
        double b[3] = {static_cast<double>(box[2]), static_cast<double>(box[3]), 0};
        // Both corners are converted from the chantier's projection to the office one, in which
        // the limits of the table are kept.
        cht.Lambert(a, projCht, CtesProj::g_pProjDefGesulme, nullptr);
        cht.Lambert(b, projCht, CtesProj::g_pProjDefGesulme, nullptr);
        rs.SetValue("X_MIN", static_cast<int>(a[0]));
        rs.SetValue("Y_MIN", static_cast<int>(a[1]));
        rs.SetValue("X_MAX", static_cast<int>(b[0]));
        rs.SetValue("Y_MAX", static_cast<int>(b[1]));
        rs.SetValue("OBJECT", "");
    }
    Enregistre(rs);
}

// ------------------------------------------------------------- window

int CDialCentros::Enregistre(MyRecordsetPtr& rs)
{
    // Expects a row with its values set. A refused update returns 0 and skips the stamp and the
    // reload; 1 lets CaptureObjects count the saved contours.
    if (rs.Update(1) != 0) return 0;
    // Read before the close and before the reload, which uses m_IndexCourant to select this row
    // again, including one just created.
    rs.GetValue("Index", m_IndexCourant);
    rs.Close();
    if (m_pDialGesUlme) m_pDialGesUlme->UpdateDAT_DERMOU();
    Recharge(m_NoCourant);
    return 1;
}

std::string CDialCentros::AideSurvol(int id)
{
    return aide(id);
}

LRESULT CDialCentros::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETCURSOR:
        // Answering 1 ends the cursor handling once the hover help has dealt with it.
        if (SurvolAide(wParam)) return 1;
        break;
    case WM_SHOWWINDOW:
        // A non-zero wParam means the page is being shown: this is where a load put off by
        // UpdateDialog takes place. Hiding goes to the base.
        if (wParam) return Reaffiche(wParam, lParam, m_NoCourant);
        break;
    default:
        break;
    }
    return CPageGesUlme::windowProc(message, wParam, lParam);
}
