/*
 * Runs the clients page: a list of the affair's GINTERVENANTS rows and a form that edits the
 * selected one. UpdateDialog opens the rows and selects one; the list then calls LigneCourante,
 * which copies it into the form and keeps the displayed texts as a baseline. ModifEnCoursOk
 * compares the form with that baseline before the selection may move, and UpdateDatabase writes
 * the differences through a recordset of its own, then reloads the page. m_GI_INDEX carries the
 * row's identity across reloads, -1 meaning a row not stored yet.
 */
#include "tavikgen/office/CDialClients.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fundal/console/console.h"
#include "platform/db/Error.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/window.h"
#include "platform/ui/Canvas.h"
#include "tavikgen/adresses/ADR.h"
#include "tavikgen/frame/ChampsFormulaire.h"
#include "tavikgen/frame/Textes.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CSelPersonne.h"
#include "tavikgen/office/GesUlme.h"

namespace {

using namespace ui;

constexpr const char* kTitre = "GESULME";
constexpr const char* kNouveau = "$NEW$";
constexpr Color kBleu = rgb(0, 0, 255);

std::vector<ControlSpec> controles()
{
    const std::uint32_t liste = LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;
    const std::uint32_t texte = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    return {
        listView(IDC_CLI_LISTE, 2, 2, 256, 110, liste),
        label(-1, "T.Cli :", 4, 118, 40, 9),
        comboBox(IDC_CLI_TYPE, 46, 116, 40, 100, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP),
        label(IDC_CLI_LIBTYPE, "***", 90, 118, 160, 9),
        label(-1, "Nom/Société:", 4, 134, 40, 9),
        editBox(IDC_CLI_NOM, 46, 132, 210, 12, texte),
        label(-1, "Personne:", 4, 150, 40, 9),
        editBox(IDC_CLI_NOM2, 46, 148, 210, 12, texte),
        editBox(IDC_CLI_INFO, 4, 164, 252, 40, WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL),
        pushButton(IDC_CLI_NOUVEAU, "NOUVEAU", 4, 210, 50, 14),
        pushButton(IDC_CLI_SUPPRIMER, "SUPPRIMER", 58, 210, 50, 14),
        pushButton(IDC_CLI_VALIDER, "VALIDER MODIF", 112, 210, 60, 14),
        pushButton(IDC_CLI_ADRESSE, "ADRESSE..>", 176, 210, 60, 14),
    };
}

std::string trim(const std::string& s) { return std::string(textes::sansBlancs(s)); }

std::string aide(int id, const std::string& affaire)
{
    switch (id) {
    case IDC_CLI_LISTE: return "Liste des intervenants Choisir celui à Modifier ou Supprimer";
    case IDC_CLI_ADRESSE:
        return "Permet de rattacher une personne à partir de la liste d'adresses de la SOCIETE (Courrier etc...)";
    case IDC_CLI_INFO: return "Info relative à la liste d'adresses de la SOCIETE";
    case IDC_CLI_SUPPRIMER: return "SUPRESSION de CE CLIENT dans l'affaire :" + affaire;
    case IDC_CLI_NOUVEAU: return "Création d'un Nouveau CLIENT dans l'AFFAIRE " + affaire;
    case IDC_CLI_VALIDER: return "Mise à jour des éventuelles Modifs en Cours";
    case IDC_CLI_NOM: return "Nom Principal identifiant le Client (1ère ligne d'adresse)";
    case IDC_CLI_NOM2: return "Complément de Nom identifiant le Client (2éme ligne d'adresse)";
    case IDC_CLI_TYPE: return "Pour Statistique sur le Type de CLIENT";
    default: return {};
    }
}

int choixParDefaut(ADR& adr, const char* titre, const char* position)
{
    return adr.GetAdresse(titre, position, nullptr, nullptr);
}

}  // namespace

int (*CDialClients::s_ChoixAdresse)(ADR&, const char*, const char*) = choixParDefaut;

// ------------------------------------------------------------- list

int CAdoListClient::onSubItemChange(int item, int col)
{
    // A 0 refuses the move, so edits the user wants to keep stay in the form.
    if (m_pDial && !m_pDial->ModifEnCoursOk()) return 0;
    return CAdoListCtrl::onSubItemChange(item, col);
}

void CAdoListClient::onSubItemChanged(int prevItem, int prevColumn)
{
    CAdoListCtrl::onSubItemChanged(prevItem, prevColumn);
    if (m_pDial) m_pDial->LigneCourante();
}

// ------------------------------------------------------------- page

CDialClients::CDialClients() : CPageGesUlme(IDD_PAGE_CLIENTS, "Clients", controles())
{
    // The value slots behind g_ChampsClient must exist before a row is shown: LigneCourante and
    // Efface store through each valeur pointer without testing it.
    CreeValeursChamps(g_ChampsClient);
    m_Liste.m_pDial = this;
    handleCommand(IDC_CLI_ADRESSE, BN_CLICKED, [this] { OnAdresse(); });
    handleCommand(IDC_CLI_NOUVEAU, BN_CLICKED, [this] { OnNouveau(); });
    handleCommand(IDC_CLI_SUPPRIMER, BN_CLICKED, [this] { OnSupprimer(); });
    handleCommand(IDC_CLI_VALIDER, BN_CLICKED, [this] { UpdateDatabase(); });
}

CDialClients::~CDialClients()
{
    // The list holds a pointer to m_Rs, so it lets go before the recordset is closed.
    m_Liste.SetRecordSet(nullptr);
    m_Rs.Close();
}

void CDialClients::doDataExchange(DataExchange& dx)
{
    ddxControl(dx, IDC_CLI_LISTE, m_Liste);
    ddxControl(dx, IDC_CLI_VALIDER, m_BValider);
    ddxControl(dx, IDC_CLI_TYPE, m_ComboType);
    ddxControl(dx, IDC_CLI_LIBTYPE, m_EditLibelle);
}

bool CDialClients::onInitDialog()
{
    CPageGesUlme::onInitDialog();
    m_ComboType.Initialise(&m_EditLibelle);
    m_ComboType.LoadHeadFromReg("GesUlmeCbDialTypeClient", -1);
    m_Liste.Initialize(0);
    if (m_pDialGesUlme) m_pDialGesUlme->InitButton(this, IDC_CLI_SUPPRIMER, "DELETE_ROW");
    return true;
}

void CDialClients::Active(int id, bool oui) const
{
    if (const Hwnd h = item(id)) ui::Window(h).enable(oui);
}

CString CDialClients::Champ(int index) const
{
    return itemText(g_ChampsClient[index].id);
}

void CDialClients::PoseChamp(int index, const CString& valeur)
{
    const ChampFormulaire& c = g_ChampsClient[index];
    if (!isWindow()) return;
    if (c.id == IDC_CLI_TYPE) {
        m_ComboType.SetValue(valeur.c_str());
        setItemText(c.id, valeur);
        m_ComboType.MajLibelle();
        return;
    }
    setItemText(c.id, valeur);
}

// ------------------------------------------------------------- showing

int CDialClients::UpdateDialog(const char* affaire, int flags)
{
    const CString numero = affaire ? affaire : "";
    m_AffaireVue = numero;
    m_Visible = flags;
    // The remembered row belongs to one affair: another number drops it, while a reload of the
    // same number keeps it for the search below.
    if (numero != m_NoCourant) m_GI_INDEX = -1;
    m_NoCourant = numero;
    if (!isWindow()) return 0;
    Active(IDC_CLI_VALIDER, false);
    // State -1 also marks a page whose load is skipped just below; WM_SHOWWINDOW sees it and loads
    // the rows when the page appears.
    m_EtatEdition = -1;
    if (!(flags & 1) && !isVisible()) return 0;
    if (!g_pConnGesUlme || !(g_pConnGesUlme->state() & db::adStateOpen)) return 0;
    Active(IDC_CLI_NOUVEAU, Ecrivable());
    if (m_NoCourant.empty() || m_NoCourant == kNouveau) {
        // A party needs its affair's number: nothing is stored under "$NEW$".
        m_Liste.SetRecordSet(nullptr);
        m_Rs.Close();
        m_GI_INDEX = -1;
        Active(IDC_CLI_NOUVEAU, false);
        redraw();
        return 0;
    }
    // Detaching the list clears the form: the row to show again is kept.
    const int garde = m_GI_INDEX;
    m_Liste.SetRecordSet(nullptr);
    if (m_Rs.Open("SELECT * FROM GINTERVENANTS WHERE REF_ARC=?;", g_pConnGesUlme, db::adCmdText, db::adOpenDynamic,
                  db::adLockOptimistic, {db::Value(m_NoCourant)}) != 0) {
        mprintf("\n ***Erreur CDialClients::UpdateDialog %s", m_Rs.m_Error.m_Description.c_str());
        redraw();
        return 0;
    }
    // Tested before the recordset is attached: with fewer than two columns the list has no layout
    // yet, and only then are the columns made and the saved head read.
    const bool premier = m_Liste.columnCount() < 2;
    m_Liste.SetRecordSet(&m_Rs);
    if (premier) {
        m_Liste.SetColumns();
        m_Liste.LoadHeadFromReg("GesUlme_DDialClients", -1, nullptr);
    }
    m_Liste.UpdateItemCount();
    // With garde at 42 the list searches GI_INDEX=42, which brings back the row just saved;
    // without a key the first row is selected.
    if (garde < 1) m_Liste.SetCurrentSubItem(0, -1, nullptr);
    else m_Liste.Find(("GI_INDEX=" + std::to_string(garde)).c_str(), 0, 1);
    // The form's controls take no more than their columns hold.
    const int n = NombreChamps(g_ChampsClient);
    for (int i = 0; i < n; ++i) {
        const ChampFormulaire& c = g_ChampsClient[i];
        try {
            const db::Field f = m_Rs.m_pRecordset->field(c.colonne);
            const long taille = f.definedSize();
            const bool texte = f.type() == 202 || f.type() == 203;
            const Hwnd h = item(c.id);
            // A text column of 50 limits its control to 50 characters. A number column of size 4
            // sets no limit, since that size counts bytes, not digits.
            if (h && taille > 1 && (taille >= 10 || texte) && c.id != IDC_CLI_TYPE)
                sys::sendMessage(h, sys::EM_SETLIMITTEXT, static_cast<WParam>(taille), 0);
        } catch (const db::Error&) {
        }
    }
    redraw();
    return 0;
}

// Positions m_Rs on the list's row and copies it into the form; no row, or a failed move, empties
// the form instead. The links are kept twice, as current and as loaded numbers, so that a choice
// in the address book shows as a difference.
void CDialClients::LigneCourante()
{
    if (m_Liste.m_nCurItem < 0 || !m_Liste.GetRecordSet() || m_Liste.MoveRecordset(m_Liste.m_nCurItem) < 0) {
        Efface();
        return;
    }
    m_Rs.GetValue("GI_INDEX", m_GI_INDEX);
    m_Rs.GetValue("GPersNo", m_PersNo);
    m_Rs.GetValue("GAdrNo", m_AdrNo);
    m_PersNoCharge = m_PersNo;
    m_AdrNoCharge = m_AdrNo;
    const int n = NombreChamps(g_ChampsClient);
    for (int i = 0; i < n; ++i) {
        CString v;
        m_Rs.GetValue(g_ChampsClient[i].colonne, v);
        // The baseline is read back from the control, not from the column: if the control alters
        // the text, that alone is not counted as an edit.
        PoseChamp(i, v);
        *g_ChampsClient[i].valeur = Champ(i);
    }
    MajInfo(m_AdrNo, m_PersNo);
    // Set after the fields, because filling them can send the notifications that make windowProc
    // enable IDC_CLI_VALIDER.
    m_EtatEdition = 0;
    Active(IDC_CLI_VALIDER, false);
}

// Clears the form and its baseline together, so that an emptied form does not count as edited.
// With m_GI_INDEX at -1 the next save makes a new row.
void CDialClients::Efface()
{
    const int n = NombreChamps(g_ChampsClient);
    for (int i = 0; i < n; ++i) {
        PoseChamp(i, "");
        *g_ChampsClient[i].valeur = "";
    }
    setItemText(IDC_CLI_INFO, "");
    m_EtatEdition = -1;
    m_GI_INDEX = m_AdrNo = m_AdrNoCharge = m_PersNo = m_PersNoCharge = -1;
    Active(IDC_CLI_VALIDER, false);
}

void CDialClients::MajInfo(int adrNo, int persNo)
{
    // A negative argument leaves the current number alone. On a form linked to person 34, the
    // arguments 12 and -1 change the address to 12 and keep person 34.
    if (adrNo >= 0) m_AdrNo = adrNo;
    if (persNo >= 0) m_PersNo = persNo;
    CString texte;
    if (m_AdrNo > 0) {
        texte = "No ADR:" + std::to_string(m_AdrNo);
        TexteAdresse(texte, std::to_string(m_AdrNo).c_str());
    }
    if (m_PersNo > 0) {
        if (!texte.empty()) texte += "\r\n";
        texte += "No Personne:" + std::to_string(m_PersNo);
        TextePersonne(texte, std::to_string(m_PersNo).c_str());
    }
    setItemText(IDC_CLI_INFO, texte);
}

// ------------------------------------------------------------- leaving

int CDialClients::ModifEnCoursOk()
{
    if (!isWindow()) return 0;
    if (m_EtatEdition != 0) return 1;
    // A form without a name could not be saved, so it is left without a question.
    if (trim(itemText(IDC_CLI_NOM)).empty()) return 1;
    int changes = 0;
    const int n = NombreChamps(g_ChampsClient);
    for (int i = 0; i < n; ++i)
        if (Champ(i) != *g_ChampsClient[i].valeur) ++changes;
    if (m_AdrNo != m_AdrNoCharge || m_PersNo != m_PersNoCharge) ++changes;
    if (!changes) return 1;
    if (sys::messageBox(hwnd(), "Ignorer les modifications du CLIENT en cours ", kTitre, sys::MB_YESNO) == sys::IDYES) {
        // State 1 lets later calls pass without asking again, until LigneCourante loads a row and
        // sets 0.
        m_EtatEdition = 1;
        return 1;
    }
    Active(IDC_CLI_VALIDER, true);
    return 0;
}

// ------------------------------------------------------------- saving

int CDialClients::UpdateDatabase()
{
    if (!isWindow()) return 0;
    // An empty name ends with 1, not 0: the baseline name is put back and the window's chained
    // save goes on to the next pages. Entry 1 of g_ChampsClient is taken as the name, so the
    // table's order matters.
    if (trim(itemText(IDC_CLI_NOM)).empty()) {
        sys::messageBox(hwnd(), "Nom de Personne Vide Interdit ; Pas de Mise à Jour", kTitre, sys::MB_OK);
        setItemText(IDC_CLI_NOM, *g_ChampsClient[1].valeur);
        return 1;
    }
    if (m_NoCourant.empty() || m_NoCourant == kNouveau || !Ecrivable()) return 1;
    MyRecordsetPtr rs;
    int changes = 0;
    try {
        bool lu = false;
        // The row is read again by its key, leaving the list's m_Rs where it is. A key of -1, a
        // failed read or a row gone meanwhile leaves lu false and a new row is made; that alone
        // counts as a change, so it is written.
        if (m_GI_INDEX >= 0)
            lu = rs.Open("SELECT * FROM GINTERVENANTS WHERE GI_INDEX=?;", g_pConnGesUlme, db::adCmdText,
                         db::adOpenDynamic, db::adLockOptimistic, {db::Value(m_GI_INDEX)}) == 0 &&
                 !rs.Eof();
        if (!lu) {
            rs.Close();
            if (NouvelIndex(rs, "GINTERVENANTS", "GI_INDEX") == 0) throw db::Error(db::kErrFail, rs.m_Error.m_Description);
            ++changes;
        }
        CString v;
        rs.GetValue("REF_ARC", v);
        if (v != m_NoCourant) rs.SetValue("REF_ARC", m_NoCourant.c_str());
        int stocke = 0;
        // A link that cannot be read counts as different and is replaced by the current number,
        // even by -1 when nothing is linked.
        if (!rs.GetValue("GAdrNo", stocke) || stocke != m_AdrNo) {
            rs.SetValue("GAdrNo", m_AdrNo);
            ++changes;
        }
        if (!rs.GetValue("GPersNo", stocke) || stocke != m_PersNo) {
            rs.SetValue("GPersNo", m_PersNo);
            ++changes;
        }
        const int n = NombreChamps(g_ChampsClient);
        for (int i = 0; i < n; ++i) {
            const ChampFormulaire& c = g_ChampsClient[i];
            const CString t = Champ(i);
            *c.valeur = t;
            rs.GetValue(c.colonne, v);
            if (v != t) {
                rs.SetValue(c.colonne, t.c_str());
                ++changes;
            }
        }
        if (changes) {
            if (rs.Update(1) != 0) throw db::Error(db::kErrFail, rs.m_Error.m_Description);
        } else {
            rs.CancelUpdate();
        }
        // Read back so that a new row's key is known and the reload can select that row again.
        rs.GetValue("GI_INDEX", m_GI_INDEX);
        rs.Close();
    } catch (const db::Error& e) {
        mprintf("\n ***Erreur CDialClients::UpdateDatabase %s", e.description().c_str());
        rs.Close();
        return 0;
    }
    if (!changes) {
        Active(IDC_CLI_VALIDER, false);
        m_AdrNoCharge = m_AdrNo;
        m_PersNoCharge = m_PersNo;
        return 1;
    }
    if (m_pDialGesUlme) m_pDialGesUlme->UpdateDAT_DERMOU();
    Recharge(m_NoCourant);
    return 1;
}

// ------------------------------------------------------------- buttons

void CDialClients::OnAdresse()
{
    ADR adr;
    char position[32] = "";
    // The chooser opens on the current link, written as address:person: 12 and 34 give "12:34", 12
    // without a person gives "12:-1".
    if (m_AdrNo > 0) std::snprintf(position, sizeof position, "%d:%d", m_AdrNo, m_PersNo);
    if (s_ChoixAdresse(adr, "Adresse à ASSOCIER à cette Personne", position) != IDOK) return;
    const int adrNo = adr.m_AdrNo > 0 ? adr.m_AdrNo : -1;
    const int persNo = adr.m_PersNo > 0 ? adr.m_PersNo : -1;
    // Typed text wins: the book fills only fields that are still blank, while a link is replaced
    // whenever the book gives a positive number.
    if (adrNo > 0 && trim(itemText(IDC_CLI_NOM)).empty()) setItemText(IDC_CLI_NOM, trim(adr.GetValue("ANOM")));
    if (persNo > 0 && trim(itemText(IDC_CLI_NOM2)).empty()) {
        std::string p = adr.GetValue("PTITRE");
        p += " ";
        p += adr.GetValue("PNOM");
        p += " ";
        p += adr.GetValue("PPRENOM");
        setItemText(IDC_CLI_NOM2, trim(p));
    }
    if (trim(itemText(IDC_CLI_TYPE)).empty()) {
        const std::string t = adr.GetValue("ATCLI");
        m_ComboType.SetValue(t.c_str());
        setItemText(IDC_CLI_TYPE, t);
        m_ComboType.MajLibelle();
    }
    MajInfo(adrNo, persNo);
    // A cleared form is in state -1, which ModifEnCoursOk lets pass; from here the form holds
    // something to lose.
    if (m_EtatEdition == -1) m_EtatEdition = 0;
    Active(IDC_CLI_VALIDER, Ecrivable() && !m_NoCourant.empty() && m_NoCourant != kNouveau);
}

// The form is emptied before the address book opens, so UpdateDatabase will add a row. Nothing is
// stored here, and cancelling the book leaves an empty form.
void CDialClients::OnNouveau()
{
    if (!ModifEnCoursOk()) return;
    Efface();
    OnAdresse();
}

void CDialClients::OnSupprimer()
{
    if (m_NoCourant.empty() || m_NoCourant == kNouveau || !Ecrivable()) return;
    if (m_Liste.m_nCurItem < 0 || !m_Liste.GetRecordSet() || m_Liste.MoveRecordset(m_Liste.m_nCurItem) < 0) return;
    CString nom;
    int index = -1;
    // Both values are read before the list is detached, because detaching clears the form and
    // m_GI_INDEX with it.
    m_Rs.GetValue("NOM", nom);
    m_Rs.GetValue("GI_INDEX", index);
    const std::string question = "Voulez vous EFFACER le CLIENT : '" + nom + "'";
    if (sys::messageBox(hwnd(), question, kTitre, sys::MB_YESNO | sys::MB_DEFBUTTON2) != sys::IDYES) return;
    try {
        // The list's recordset is closed before its row is deleted. A failed delete is only
        // logged, and the reload then shows the rows that remain.
        m_Liste.SetRecordSet(nullptr);
        m_Rs.Close();
        g_pConnGesUlme->execute("DELETE * FROM GINTERVENANTS WHERE GI_INDEX =? ;", nullptr, db::adCmdText,
                                {db::Value(index)});
    } catch (const db::Error& e) {
        mprintf("\n ***Erreur CDialClients::OnSupprimer %s", e.description().c_str());
    }
    if (index == m_GI_INDEX) m_GI_INDEX = -1;
    Recharge(m_NoCourant);
}

// ------------------------------------------------------------- window

std::string CDialClients::AideSurvol(int id)
{
    return aide(id, m_NoCourant);
}

LRESULT CDialClients::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const unsigned code = hiWord(wParam);
        // lParam is the handle of the sending control, 0 for a menu command. An edit enables the
        // save button only if the affair has a number and the base can be written; the message
        // still goes on to the base class.
        if (lParam && (code == 1 || code == 5 || code == 9 || code == 1024) && Ecrivable() &&
            !m_NoCourant.empty() && m_NoCourant != kNouveau) {
            const int id = static_cast<int>(wParam & 0xFFFF);
            // The page's own buttons are no edit of the form.
            if (id != IDC_CLI_VALIDER && id != IDC_CLI_NOUVEAU && id != IDC_CLI_SUPPRIMER && id != IDC_CLI_ADRESSE) {
                Active(IDC_CLI_VALIDER, true);
                if (m_EtatEdition == -1) m_EtatEdition = 0;
            }
        }
        break;
    }
    case WM_SETCURSOR:
        if (SurvolAide(wParam)) return 1;
        break;
    case WM_SHOWWINDOW:
        // wParam is nonzero when the page is being shown. State -1 then means that the load was
        // skipped or the form is empty, so the rows are read for the stored number.
        if (wParam && m_EtatEdition == -1) return Reaffiche(wParam, lParam, m_NoCourant);
        break;
    case WM_CTLCOLORSTATIC: {
        auto* dc = reinterpret_cast<Canvas*>(wParam);
        const Hwnd h = static_cast<Hwnd>(lParam);
        if (dc && h && sys::getDlgCtrlID(h) == IDC_CLI_LIBTYPE) {
            dc->setTextColor(kBleu);
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return CPageGesUlme::windowProc(message, wParam, lParam);
}
