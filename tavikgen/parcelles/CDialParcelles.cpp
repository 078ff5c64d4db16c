#include "tavikgen/parcelles/CDialParcelles.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/STR.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/window.h"
#include "tavikgen/frame/CAcadFunctions.h"
#include "tavikgen/frame/ChampsFormulaire.h"
#include "tavikgen/frame/Textes.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/office/CChoixCommune.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/office/Geofoncier.h"
#include "tavikgen/office/Requetes.h"
#include "tavikgen/office/TexteWeb.h"
#include "tavikgen/parcelles/CDudi.h"
#include "widgal/chantier/Cchantier.h"

namespace {

using namespace ui;

constexpr const char* kNouveau = "$NEW$";
constexpr const char* kTitre = "GESULME";
// Rows of the parcel form table.
constexpr int kInsee = 1, kSection = 2, kNumero = 3, kRue = 7, kRivoli = 8, kX = 9, kY = 10, kRayon = 11;
constexpr int kLignes = 14;

std::vector<ControlSpec> controles()
{
    const std::uint32_t texte = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    const std::uint32_t liste = LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;
    auto bouton = [](int id, const char* t, int x, int y, int cx) { return pushButton(id, t, x, y, cx, 14); };
    return {
        listView(IDC_PAR_LISTE, 2, 2, 256, 70, liste),
        bouton(IDC_PAR_BCOMMUNE, "INSEE Commune >>..:", 2, 76, 70), editBox(IDC_PAR_INSEE, 74, 76, 40, 12, texte),
        label(IDC_PAR_COMMUNE, "", 118, 74, 140, 18),
        label(-1, "Section:", 2, 96, 30, 9), editBox(IDC_PAR_SECTION, 34, 94, 30, 12, texte | ES_UPPERCASE),
        label(-1, "No:", 68, 96, 14, 9), editBox(IDC_PAR_NUMERO, 84, 94, 60, 12, texte),
        label(-1, "P.Mère:", 148, 96, 28, 9), editBox(IDC_PAR_MERE, 178, 94, 40, 12, texte),
        label(-1, "No Rue:", 2, 112, 30, 9), editBox(IDC_PAR_NORUE, 34, 110, 30, 12, texte),
        label(-1, "Voie:", 68, 112, 20, 9),
        comboBox(IDC_PAR_VOIE, 90, 110, 50, 100, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP),
        label(-1, "Nom Rue:", 144, 112, 32, 9),
        comboBox(IDC_PAR_RUE, 178, 110, 80, 100, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP),
        label(-1, "No Rivoli:", 2, 128, 32, 9), editBox(IDC_PAR_RIVOLI, 34, 126, 40, 12, texte),
        comboBox(IDC_PAR_PROJECTION, 78, 126, 80, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
        label(-1, "XY:", 2, 144, 14, 9), editBox(IDC_PAR_X, 18, 142, 50, 12, texte),
        editBox(IDC_PAR_Y, 70, 142, 50, 12, texte), label(-1, "Rayon:", 124, 144, 24, 9),
        editBox(IDC_PAR_RAYON, 150, 142, 30, 12, texte),
        checkBox(IDC_PAR_GEOF, "Geofoncier:", 184, 142, 60, 10, 0x20 /* text on the left */),
        label(-1, "Surf.Cad:", 2, 160, 32, 9), editBox(IDC_PAR_SURFACE, 34, 158, 50, 12, texte),
        label(-1, "D. Arpentages", 160, 160, 60, 9), listView(IDC_PAR_DARP, 160, 170, 98, 56, liste),
        bouton(IDC_PAR_CAPTURE, "", 88, 158, 16), bouton(IDC_PAR_GEOCAPTURE, "", 106, 158, 16),
        bouton(IDC_PAR_ZOOM, "", 124, 158, 16), bouton(IDC_PAR_DESSIN, "", 142, 158, 16),
        bouton(IDC_PAR_FEUILLES, "C>>", 2, 176, 24), bouton(IDC_PAR_BGEOF, "Geofoncier>>", 28, 176, 56),
        bouton(IDC_PAR_NOUVELLE, "NOUVELLE Parcelle", 2, 194, 70), bouton(IDC_PAR_SUPPRIMER, "SUPPRIMER", 74, 194, 40),
        bouton(IDC_PAR_VALIDER, "VALIDER MODIF", 2, 212, 70), bouton(IDC_PAR_DUDI, "DUDI+VALID", 74, 212, 50),
    };
}

std::string trim(const std::string& s) { return std::string(textes::sansBlancs(s, textes::kBlancsEtFins)); }

using textes::derniers;
using textes::remplaceTout;

std::string aide(int id, const std::string& ref)
{
    switch (id) {
    case IDC_PAR_LISTE:
        return "Liste des Parcelles de ce AFFAIRE:'" + ref + "' Choisir celui à Modifier ou Supprimer";
    case IDC_PAR_INSEE: return "No INSEE de la commune sur 5 caractères : 'ddccc'";
    case IDC_PAR_SECTION: return "Section de la parcelle (Obligatoire)";
    case IDC_PAR_RUE:
        return "Saisissez un morceau de NOM avant de cliker l'ascenceur .Toute rue de la table GNomRues contenant ce "
               "texte sera présentée";
    case IDC_PAR_DESSIN: return "Dessin/Creation de CENTROIDE ASSOCIE";
    case IDC_PAR_CAPTURE: return "Ajout ou modif d'un Centroide Parcelle par AUTOCAD(conversion de coord en L-II Etendu)";
    case IDC_PAR_GEOCAPTURE:
        return "Ajout ou modif d'un Centroide Parcelle par GEOPORTAIL(conversion de coord en L-II Etendu)";
    case IDC_PAR_ZOOM: return "Zoom sur les coordonnées du Centroide PARCELLE";
    case IDC_PAR_PROJECTION:
        return "Choisissez la Projection correspondante à vos coordonnées. Les Coord seront remisent en LAMBERT II Etendu";
    case IDC_PAR_NUMERO:
        return "No de parcelle ; si de la forme '12,15,18' Alors il y a Modif de 12 et création des parcelles 15 et 18 ";
    case IDC_PAR_DARP: return "Saisisser vos Nos de documents d'ARPENTAGE";
    case IDC_PAR_X:
    case IDC_PAR_Y:
    case IDC_PAR_RAYON: return "Informations de Position Obligatoires pour AURIGE (Un Centro par parcelle=Cle AURIGE)";
    case IDC_PAR_FEUILLES: return "Appliquer le Centroide Issu des FEUILLES CADASTRE (s'il existe)";
    case IDC_PAR_BGEOF: return "Chercher ce centro Dans GEOFONCIER (s'il existe)";
    case IDC_PAR_DUDI: return "Lancer le Logiciel DUDI";
    case IDC_PAR_MERE: return "Parcelle origine de cette parcelle";
    case IDC_PAR_RIVOLI:
    case IDC_PAR_NORUE:
    case IDC_PAR_VOIE: return "Informations sur l'adresse  de cette parcelle";
    case IDC_PAR_SUPPRIMER: return "SUPRESSION de CETTE PARCELLE dans l'affaire :" + ref;
    case IDC_PAR_NOUVELLE: return "Création d'une nouvelle Parcelle dans AFFAIRE " + ref;
    case IDC_PAR_VALIDER: return "Mise à jour des éventuelles Modifs en Cours";
    case IDC_PAR_GEOF: return "Envoi possible de cette parcelle à Géofoncier?";
    case IDC_PAR_SURFACE: return "Surface Cadastre(Vient des DUDI);Saisie Facultative";
    default: return "";
    }
}

const char* nomDefaut()
{
    if (!CtesProj::g_pProjDefGesulme) CtesProj::InitProjections(0);
    return CtesProj::g_pProjDefGesulme ? CtesProj::g_pProjDefGesulme->m_Nom : "";
}

// A LIKE pattern holding text literally: each wild card of the dialect's
// LIKE in a class of its own.
std::string motifLitteral(const std::string& text)
{
    std::string m = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '*' || c == '?' || c == '#' || c == '[') m += std::string("[") + c + "]";
        else m += c;
    }
    return m + "%";
}

// The projection chosen in the combo ("" without one).
CString projectionChoisie(const CComboBox& combo)
{
    CString nom;
    const int sel = combo.GetCurSel();
    if (sel >= 0) combo.GetLBText(sel, nom);
    else combo.GetWindowText(nom);
    return nom;
}

// Four reals "a,b,c,d" read with the C rules (the user's locale writes a
// decimal comma).
bool quatreReels(const char* texte, double& a, double& b, double& c, double& d)
{
    double* v[4] = {&a, &b, &c, &d};
    const char* p = texte;
    const char* fin = texte + std::strlen(texte);
    for (int i = 0; i < 4; ++i) {
        while (p < fin && *p == ' ') ++p;
        if (p < fin && *p == '+') ++p;
        const auto r = std::from_chars(p, fin, *v[i]);
        if (r.ec != std::errc()) return false;
        p = r.ptr;
        while (p < fin && *p == ' ') ++p;
        if (i < 3) {
            if (p >= fin || *p != ',') return false;
            ++p;
        }
    }
    return true;
}

// A number with two decimals and a decimal point, for a page's script.
std::string pointC(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

void effaceParcelle(int index)
{
    if (index < 1 || !g_pConnGesUlme) return;
    MyRecordsetPtr rs;
    rs.Open("DELETE FROM GPARCELLES WHERE INDEX=?;", g_pConnGesUlme, db::adCmdText, db::adOpenStatic,
            db::adLockOptimistic, {db::Value(index)});
}

// The affair's rows read by sql (its one '?' the affair) shown in the list in
// place of the old ones; false, the list as it was, when the query fails.
bool MontreRangees(CAdoListCtrl& liste, MyRecordsetPtr& rs, const char* sql, const std::string& affaire,
                   CursorTypeEnum curseur, LockTypeEnum verrou)
{
    MyRecordsetPtr nouveau;
    if (nouveau.Open(sql, g_pConnGesUlme, db::adCmdText, curseur, verrou, {db::Value(affaire)}) != 0) {
        mprintf("\n ***Erreur CDialParcelles::UpdateDialog %s", nouveau.m_Error.m_Description.c_str());
        return false;
    }
    liste.SetRecordSet(nullptr);
    std::swap(rs.m_pRecordset, nouveau.m_pRecordset);
    rs.m_Position = -1;
    liste.SetRecordSet(&rs);
    return true;
}

}  // namespace

// ------------------------------------------------------------- the lists

int CAdoListParcelles::onSubItemChange(int, int)
{
    if (!m_pPage) {
        sys::messageBox(hwnd(), "erreur ", kTitre, sys::MB_OK);
        return 1;
    }
    return m_pPage->ModifEnCoursOk();
}

void CAdoListParcelles::onSubItemChanged(int prevItem, int)
{
    // A move inside the row keeps the form as it is.
    if (m_pPage && (prevItem != m_nCurItem || m_nCurItem < 0)) m_pPage->ChargeRangee();
}

int CAdoListParcelles::OnRClickMenu(CMenu& menu, int, NMITEMACTIVATE* item, const char*, int command)
{
    if (item && item->iItem >= 0) redraw();
    menu.appendItem(ui::MF_STRING, ID_PAR_DEVALIDER, "Dévalider l'envoi à GEOFONCIER");
    menu.appendItem(ui::MF_STRING, ID_PAR_VALIDER, "Valider   l'envoi à GEOFONCIER");
    menu.appendItem(ui::MF_STRING, ID_PAR_EFFACER, "Effacer ces Parcelle(s) Sélectionnée(s)");
    menu.appendItem(ui::MF_SEPARATOR);
    menu.appendItem(ui::MF_STRING, ID_PAR_EXCEL, "Générer un Fichier EXCEL à partir du DUDI de ces Parcelles");
    menu.appendItem(ui::MF_STRING, ID_PAR_EXCEL_COMPLET,
                    "Générer un Fichier EXCEL ; DUDI Complet (Parcelles+Lots+Propdes LOTS)");
    menu.appendItem(ui::MF_STRING, ID_PAR_ACCESS,
                    "Envoyer ces parcelles dans un fichier ACCESS (de Type Parcellaire ULME)");
    menu.appendItem(ui::MF_SEPARATOR);
    if (!command) command = CEditListCtrl::OnRClickMenu(menu, 4, item, nullptr, 0);
    return Commande(command);
}

int CAdoListParcelles::Commande(int command)
{
    std::vector<int> rangs;
    for (int i = nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = nextItem(i, ui::LVNI_SELECTED)) rangs.push_back(i);
    if (rangs.empty() || !m_pPage || !m_pRecordset) return 0;
    switch (command) {
    case ID_PAR_DEVALIDER:
    case ID_PAR_VALIDER: {
        // Written on the table itself: the list's query is a join.
        std::vector<int> index;
        for (auto r = rangs.rbegin(); r != rangs.rend(); ++r) {
            int n = 0;
            if (MoveRecordset(*r) >= 0 && m_pRecordset->GetValue("INDEX", n) && n > 0) index.push_back(n);
        }
        for (int n : index) {
            MyRecordsetPtr rs;
            rs.Open("UPDATE GPARCELLES SET GEOF=? WHERE INDEX=?;", g_pConnGesUlme, db::adCmdText, db::adOpenStatic,
                    db::adLockOptimistic, {db::Value(command == ID_PAR_DEVALIDER ? 0 : -1), db::Value(n)});
        }
        m_pPage->UpdateDialog(m_pPage->m_RefArc.c_str(), 0);
        break;
    }
    case ID_PAR_EFFACER: {
        std::vector<int> index;
        for (auto r = rangs.rbegin(); r != rangs.rend(); ++r) {
            int n = 0;
            if (MoveRecordset(*r) >= 0 && m_pRecordset->GetValue("INDEX", n) && n > 0) index.push_back(n);
        }
        for (int n : index) effaceParcelle(n);
        m_pPage->UpdateDialog(m_pPage->m_RefArc.c_str(), 0);
        break;
    }
    case ID_PAR_EXCEL:
    case ID_PAR_EXCEL_COMPLET:
    case ID_PAR_ACCESS: {
        CStringArray cles;
        for (int r : rangs) {
            if (MoveRecordset(r) < 0) continue;
            CString insee, section, numero;
            int geof = 0;
            m_pRecordset->GetValue("TCOM_INSEE", insee);
            m_pRecordset->GetValue("PSECTION", section);
            m_pRecordset->GetValue("NUM_PAR", numero);
            m_pRecordset->GetValue("GEOF", geof);
            const int marque = geof == 0 ? 0 : r == m_nCurItem ? 3 : 1;
            cles.push_back(derniers("000000" + insee, 5) + derniers("000000" + section, 5) +
                           derniers("000000" + numero, 4) + std::to_string(marque));
        }
        CDudi* dudi = CDudi::CreateCDudi(0, -1);
        if (!dudi) return 0;
        mprintf("$G$");
        mcls();
        if (command == ID_PAR_ACCESS) dudi->UpdateAccess(cles, m_pPage->m_RefArc.c_str(), 3, 3, nullptr);
        else dudi->UpdateExcel(cles, m_pPage->m_RefArc.c_str(), 3, command == ID_PAR_EXCEL ? 3 : 15);
        delete dudi;
        m_pPage->UpdateDialog(m_pPage->m_RefArc.c_str(), 0);
        break;
    }
    default:
        break;
    }
    return command;
}

int CAdoListDArp::OnRecordsetAddNew()
{
    const int r = CAdoListCtrl::OnRecordsetAddNew();
    if (r != 0) return r >= 2 ? r : 1;
    if (!m_pPage || !m_pRecordset || !m_pRecordset->SetValue("REF_ARC", m_pPage->m_RefArc.c_str())) return 1;
    m_pRecordset->SetValue("GEOF", -1);
    return 0;
}

// ------------------------------------------------------------- the page

CDialParcelles::CDialParcelles()
    : CPageGesUlme(IDD_PAGE_PARCELLES, "Parcelles", controles()), m_pGesUlme(m_pDialGesUlme)
{
    m_nIndex = 0;
    m_nIndexPrec = -1;
    CreeValeursChamps(g_ChampsParcelle);
    m_ListParcelles.m_pPage = this;
    m_ListDArp.m_pPage = this;
    handleCommand(IDC_PAR_BCOMMUNE, BN_CLICKED, [this] { ChoixCommune(); });
    handleCommand(IDC_PAR_INSEE, EN_KILLFOCUS, [this] { OnKillFocusInsee(); });
    handleCommand(IDC_PAR_RUE, CBN_DROPDOWN, [this] { ChercheRues(); });
    handleCommand(IDC_PAR_RUE, CBN_SELENDOK, [this] { SepareRue(); });
    handleCommand(IDC_PAR_NOUVELLE, BN_CLICKED, [this] { OnNouvelle(); });
    handleCommand(IDC_PAR_SUPPRIMER, BN_CLICKED, [this] { OnSupprimer(); });
    handleCommand(IDC_PAR_VALIDER, BN_CLICKED, [this] { UpdateDatabase(); });
    handleCommand(IDC_PAR_DUDI, BN_CLICKED, [this] { OnDudiValid(); });
    handleCommand(IDC_PAR_FEUILLES, BN_CLICKED, [this] { ChercheCentroFeuilles(2, nullptr); });
    handleCommand(IDC_PAR_BGEOF, BN_CLICKED, [this] { ChercheCentroGeofoncier(-1, nullptr, nullptr); });
    handleCommand(IDC_PAR_CAPTURE, BN_CLICKED, [this] { OnCaptureAcad(); });
    handleCommand(IDC_PAR_GEOCAPTURE, BN_CLICKED, [this] { OnCaptureCarte(); });
    handleCommand(IDC_PAR_ZOOM, BN_CLICKED, [this] { OnZoom(); });
    handleCommand(IDC_PAR_DESSIN, BN_CLICKED, [this] { OnDessin(); });
    // The portal box counts as an edit whatever the connection allows.
    handleCommand(IDC_PAR_GEOF, BN_CLICKED, [this] {
        Active(IDC_PAR_VALIDER, true);
        if (m_nEtat < 0) m_nEtat = 0;
    });
    handleNotify(IDC_PAR_LISTE, NM_CLICK, [this](const ui::NmHdr& n) -> ui::LResult {
        const auto& a = reinterpret_cast<const NMITEMACTIVATE&>(n);
        // A row the list refused to enter (pending changes kept) is left alone.
        if (a.iItem >= 0 && a.iSubItem == 2 && m_ListParcelles.m_nCurItem == a.iItem &&
            m_ListParcelles.m_nCurSubItem == 2 && ModifEnCoursOk() == 1) {
            sys::sendMessage(item(IDC_PAR_GEOF), BM_SETCHECK,
                             sys::sendMessage(item(IDC_PAR_GEOF), BM_GETCHECK, 0, 0) ? 0 : 1, 0);
            UpdateDatabase();
        }
        return 0;
    });
}

CDialParcelles::~CDialParcelles()
{
    m_ListParcelles.SetRecordSet(nullptr);
    m_ListDArp.SetRecordSet(nullptr);
    m_Parcelles.Close();
    m_Documents.Close();
}

void CDialParcelles::doDataExchange(ui::DataExchange& dx)
{
    ddxControl(dx, IDC_PAR_VALIDER, m_BtnValider);
    ddxControl(dx, IDC_PAR_LISTE, m_ListParcelles);
    ddxControl(dx, IDC_PAR_DARP, m_ListDArp);
    ddxControl(dx, IDC_PAR_VOIE, m_ComboVoie);
    ddxControl(dx, IDC_PAR_PROJECTION, m_ComboProj);
}

bool CDialParcelles::onInitDialog()
{
    CPageGesUlme::onInitDialog();
    if (m_pDialGesUlme) {
        m_pDialGesUlme->InitButton(this, IDC_PAR_SUPPRIMER, "DELETE_ROW");
        m_pDialGesUlme->InitAcadButton(this, IDC_PAR_CAPTURE, "BCAPTURE", 1);
        m_pDialGesUlme->InitAcadButton(this, IDC_PAR_GEOCAPTURE, "BGEOCAPTURE", 2);
        m_pDialGesUlme->InitAcadButton(this, IDC_PAR_ZOOM, "BZOOMU", 3);
        m_pDialGesUlme->InitAcadButton(this, IDC_PAR_DESSIN, "BDESSIN", 1);
    }
    return true;
}

int CDialParcelles::Initialise()
{
    CPageGesUlme::Initialise();
    if (!isWindow()) return 1;
    m_ComboVoie.Initialise();
    if (g_pConnGesUlme &&
        m_ComboVoie.OpenRecordSet("SELECT ABR,VAL_ALP AS INTILULE FROM GPARAM WHERE FAM_PAR='NV' ORDER BY NUM_PAR;",
                                  g_pConnGesUlme, db::adCmdText, db::adOpenStatic, db::adLockReadOnly) == 0) {
        m_ComboVoie.SetColumns();
        m_ComboVoie.SetColumLink("ABR", "ABR");
    }
    m_ComboVoie.LoadHeadFromReg("ZiruziAdoComboVoie", -1);
    ProjectionParDefaut();
    m_ComboProj.send(CB_SETDROPPEDWIDTH, 300);
    return 1;
}

void CDialParcelles::Active(int id, bool on)
{
    if (const Hwnd h = item(id)) ui::Window(h).enable(on);
}

CString CDialParcelles::Texte(int row) const
{
    const int id = g_ChampsParcelle[row].id;
    if (id == IDC_PAR_GEOF) return sys::sendMessage(item(id), BM_GETCHECK, 0, 0) ? "-1" : "0";
    return itemText(id);
}

void CDialParcelles::Pose(int row, const CString& valeur)
{
    const int id = g_ChampsParcelle[row].id;
    if (id == IDC_PAR_GEOF) {
        sys::sendMessage(item(id), BM_SETCHECK, std::atoi(valeur.c_str()) != 0 ? 1 : 0, 0);
        return;
    }
    setItemText(id, valeur);
}

void CDialParcelles::AfficheCommune()
{
    CString commune, departement;
    NomCommune(trim(itemText(IDC_PAR_INSEE)).c_str(), &commune, &departement);
    setItemText(IDC_PAR_COMMUNE, commune + "\n" + departement);
}

void CDialParcelles::VideFormulaire()
{
    if (!isWindow()) return;
    for (int i = 1; i < kLignes; ++i) {
        Pose(i, "");
        *g_ChampsParcelle[i].valeur = Texte(i);
    }
    setItemText(IDC_PAR_COMMUNE, "");
    m_nEtat = -1;
    m_nIndex = -1;
    Active(IDC_PAR_VALIDER, false);
}

void CDialParcelles::Modifie()
{
    if (!Ecrivable()) return;
    Active(IDC_PAR_VALIDER, true);
    if (m_nEtat < 0) m_nEtat = 0;
}

// ------------------------------------------------------------- loading

int CDialParcelles::UpdateDialog(const char* refArc, int force)
{
    const CString ref = refArc ? refArc : "";
    if (ref != m_RefArc) m_nIndexPrec = -1;
    m_RefArc = ref;
    m_AffaireVue = ref;
    m_Visible = force;
    if (!isWindow()) return 0;
    Active(IDC_PAR_VALIDER, false);
    m_nEtat = -1;
    if (!(force & 1) && !isVisible()) return 0;
    Active(IDC_PAR_NOUVELLE, Ecrivable());
    if (m_RefArc == kNouveau || m_RefArc.empty()) {
        m_ListParcelles.SetRecordSet(nullptr);
        m_ListParcelles.UpdateItemCount();
        Active(IDC_PAR_VALIDER, true);
        m_nIndex = -1;
        return 0;
    }
    if (!MontreRangees(m_ListParcelles, m_Parcelles,
                       "SELECT Index, GEOF, GPARCELLES.TCOM_INSEE AS TCOM_INSEE, GCommunes.VAL_ALP, PSECTION, NUM_PAR, "
                       "SCADASTRE, NUM_RUE, RUE_LD, ANC_PAR, REF_ARC FROM GPARCELLES LEFT JOIN GCommunes ON "
                       "GCommunes.TCOM_INSEE = GPARCELLES.TCOM_INSEE WHERE GPARCELLES.REF_ARC=?;",
                       m_RefArc, db::adOpenDynamic, db::adLockOptimistic))
        return 0;
    if (m_ListParcelles.columnCount() < 2) {
        m_ListParcelles.SetColumns();
        m_ListParcelles.SetColumnWidth(1, 1);
        m_ListParcelles.LoadHeadFromReg("GesUlme_DDialParcelles", -1, nullptr);
    }
    m_ListParcelles.UpdateItemCount();
    if (m_pDialGesUlme && !m_pDialGesUlme->m_CommuneCourante.empty()) {
        setItemText(IDC_PAR_INSEE, m_pDialGesUlme->m_CommuneCourante);
        *g_ChampsParcelle[kInsee].valeur = m_pDialGesUlme->m_CommuneCourante;
        AfficheCommune();
    }
    int rang = -1;
    if (m_nIndexPrec < 1) {
        rang = m_ListParcelles.itemCount() > 0 ? 0 : -1;
    } else {
        for (int i = 0; i < m_ListParcelles.itemCount() && rang < 0; ++i) {
            int n = 0;
            if (m_ListParcelles.MoveRecordset(i) >= 0 && m_Parcelles.GetValue("INDEX", n) && n == m_nIndexPrec) rang = i;
        }
    }
    if (rang >= 0) m_ListParcelles.SetCurrentSubItem(rang, 1, nullptr);
    else VideFormulaire();
    // Text limits from the defined sizes.
    for (int i = 2; i < kLignes; ++i) {
        const ChampFormulaire& c = g_ChampsParcelle[i];
        if (c.id == IDC_PAR_NUMERO || !m_Parcelles.m_pRecordset) continue;
        try {
            const db::Field f = m_Parcelles.m_pRecordset->field(c.colonne);
            const long taille = f.definedSize();
            const bool texte = f.type() == 202 || f.type() == 203;
            if (taille > 1 && (taille > 9 || texte))
                sys::sendMessage(item(c.id), sys::EM_SETLIMITTEXT, static_cast<WParam>(taille), 0);
        } catch (const db::Error&) {
            // Not a column of the list: no limit.
        }
    }
    if (!MontreRangees(m_ListDArp, m_Documents, "SELECT REF_ARC, NUM_DOCARP FROM GDOC_ARP WHERE REF_ARC=?;",
                       m_RefArc, db::adOpenStatic, db::adLockPessimistic))
        return 0;
    if (m_ListDArp.columnCount() < 2) {
        m_ListDArp.SetItemHeight(18);
        m_ListDArp.SetColumns();
        m_ListDArp.SetColumnWidth(1, 0);
        m_ListDArp.SetColumnWidth(2, 70);
    }
    m_ListDArp.UpdateItemCount();
    m_nEtat = 0;
    redraw();
    return 0;
}

void CDialParcelles::ChargeRangee()
{
    MyRecordsetPtr* liste = m_ListParcelles.GetRecordSet();
    if (m_ListParcelles.m_nCurItem < 0 || !liste || m_ListParcelles.MoveRecordset(m_ListParcelles.m_nCurItem) < 0) {
        VideFormulaire();
        return;
    }
    int index = 0;
    liste->GetValue("INDEX", index);
    m_nIndex = m_nIndexPrec = index;
    CString insee;
    liste->GetValue("TCOM_INSEE", insee);
    MyRecordsetPtr r;
    if (r.Open("SELECT * FROM GPARCELLES WHERE Index=?;", g_pConnGesUlme, db::adCmdText, db::adOpenDynamic,
               db::adLockOptimistic, {db::Value(index)}) != 0 ||
        r.Eof())
        return;
    Pose(kInsee, trim(insee));
    *g_ChampsParcelle[kInsee].valeur = Texte(kInsee);
    for (int i = 2; i < kLignes; ++i) {
        CString v;
        r.GetValue(g_ChampsParcelle[i].colonne, v);
        Pose(i, trim(v));
        *g_ChampsParcelle[i].valeur = Texte(i);
    }
    const int code = GetNoProjection(std::atoi(itemText(IDC_PAR_X).c_str()), std::atoi(itemText(IDC_PAR_Y).c_str()));
    // The combo's entries are the projections' full names: the short name
    // of the code selects by its start.
    ProjectionParDefaut();
    if (code != 0) m_ComboProj.SelectString(-1, Cchantier::GetNomProj(code));
    AfficheCommune();
    m_nEtat = 0;
    Active(IDC_PAR_VALIDER, false);
}

int CDialParcelles::ModifEnCoursOk()
{
    if (!isWindow()) return 0;
    if (trim(itemText(IDC_PAR_INSEE)).empty()) return 1;
    int n = 0;
    for (int i = 1; i < kLignes; ++i)
        if (Texte(i) != *g_ChampsParcelle[i].valeur) ++n;
    if (m_ListDArp.isWindow() && m_ListDArp.UpdateEdit(-1) == 0) ++n;  // a document cell the list refused
    if (n && m_nEtat == 0) {
        if (sys::messageBox(hwnd(), "Ignorer les modifications de la PARCELLE en cours ", kTitre, sys::MB_YESNO) !=
            sys::IDYES) {
            Active(IDC_PAR_VALIDER, true);
            return 0;
        }
        m_nEtat = 1;
    }
    return 1;
}

// ------------------------------------------------------------- saving

int CDialParcelles::UpdateDatabase()
{
    if (!isWindow()) return 0;
    const std::string insee = trim(itemText(IDC_PAR_INSEE)), section = trim(itemText(IDC_PAR_SECTION));
    std::string numero = trim(itemText(IDC_PAR_NUMERO));
    if (insee.empty() && section.empty() && numero.empty()) return 1;
    if (insee.size() <= 4 || section.empty() || numero.empty()) {
        sys::messageBox(hwnd(),
                        "Un No de commune Principale (5car;5car;...) : 00000 si Plusieurs 00001 si indéterminée "
                        "\t\t\t\t\t\t\t\t\t\t\nUne Section Correcte (- Si Rien) \t\t\t\t\t\t\t\t\t\t\nUn No de parcelle "
                        "Correct (0 Si Rien) \t\t\t\t\t\t\t\t\t\t\nRAPEL:Les cases Jaunes sont ou seront obligatoires "
                        "(Tolérance sur les coordonnées)",
                        kTitre, sys::MB_OK);
        return 0;
    }
    // Coordinates typed in another projection.
    const CString proj = projectionChoisie(m_ComboProj);
    const double x = std::atof(itemText(IDC_PAR_X).c_str()), y = std::atof(itemText(IDC_PAR_Y).c_str());
    if (!proj.empty() && proj[0] != '_' && proj.substr(0, 5) != std::string(nomDefaut()).substr(0, 5) && x != 0 &&
        y != 0) {
        double p[3] = {x, y, 0};
        Cchantier c;
        if (c.Lambert(p, CtesProj::GetProjection(proj.c_str()), CtesProj::g_pProjDefGesulme, nullptr)) {
            setItemText(IDC_PAR_X, std::to_string(static_cast<long>(p[0])));
            setItemText(IDC_PAR_Y, std::to_string(static_cast<long>(p[1])));
            ProjectionParDefaut();
        }
    }
    // Lists and ranges.
    remplaceTout(numero, "à", "-");
    remplaceTout(numero, "\xE0", "-");
    if (numero.empty() || numero.back() != '-') remplaceTout(numero, "a", "-");
    remplaceTout(numero, "A", "-");
    CString erreur;
    int resultat = 1;
    const std::size_t virgule = numero.find(','), tiret = numero.find('-');
    if ((virgule == std::string::npos || virgule == 0) && (tiret == std::string::npos || tiret == 0)) {
        resultat = SauveParcelle(numero.c_str(), m_nIndex, erreur);
    } else {
        numero += ",";
        const int garde = m_nIndex;
        bool premier = true;
        std::size_t debut = 0;
        for (std::size_t fin = numero.find(','); fin != std::string::npos; debut = fin + 1, fin = numero.find(',', debut)) {
            const std::string morceau = trim(numero.substr(debut, fin - debut));
            if (morceau.empty()) continue;
            const int de = std::atoi(morceau.c_str());
            const std::size_t t = morceau.find('-');
            const int a = t == std::string::npos ? de : std::atoi(morceau.c_str() + t + 1);
            for (int n = de; n <= a; ++n) {
                char texte[16];
                std::snprintf(texte, sizeof texte, "%04d", n);
                if (premier) setItemText(IDC_PAR_NUMERO, texte);
                premier = false;
                resultat = std::min(resultat, SauveParcelle(texte, m_nIndex, erreur));
                m_nIndex = -1;
                setItemText(IDC_PAR_X, "0");
                setItemText(IDC_PAR_Y, "0");
                setItemText(IDC_PAR_RAYON, "0");
            }
        }
        if (garde >= 0) m_nIndex = garde;
    }
    if (resultat) {
        *g_ChampsParcelle[kNumero].valeur = itemText(IDC_PAR_NUMERO);
        m_nEtat = 1;
        UpdateDialog(m_RefArc.c_str(), 0);
        return 1;
    }
    return sys::messageBox(hwnd(), "***Erreur CDialParcelles::UpdateDatabase \n" + erreur + "\nAnnuler les Modifications?",
                           kTitre, sys::MB_YESNO) == sys::IDYES
               ? 1
               : 0;
}

int CDialParcelles::SauveParcelle(const char* numero, int index, CString& erreur)
{
    MyRecordsetPtr r;
    if (index > 0) {
        if (r.Open("SELECT * FROM GPARCELLES WHERE Index=?;", g_pConnGesUlme, db::adCmdText, db::adOpenDynamic,
                   db::adLockOptimistic, {db::Value(index)}) != 0 ||
            r.Eof()) {
            erreur = r.m_Error.m_Description;
            return 0;
        }
    } else if (NouvelIndex(r, "GPARCELLES", "INDEX") == 0) {
        erreur = r.m_Error.m_Description;
        return 0;
    }
    int changes = 0;
    for (int i = 1; i < kLignes; ++i) {
        const ChampFormulaire& c = g_ChampsParcelle[i];
        CString stocke;
        r.GetValue(c.colonne, stocke);
        if (i == kNumero) {
            if (stocke != (numero ? numero : "")) {
                r.SetValue(c.colonne, numero ? numero : "");
                ++changes;
            }
            continue;
        }
        const CString texte = Texte(i);
        *c.valeur = texte;
        if (stocke != texte) {
            r.SetValue(c.colonne, trim(texte).c_str());
            ++changes;
        }
    }
    // Place name and surface from the cadastral web service.
    CDudi* dudi = CDudi::g_FirstDudi;
    if (dudi && dudi->GetHWnd() && sys::isWindow(dudi->GetHWnd())) {
        CStringArray lignes;
        if (dudi->GetParcelle(lignes, itemText(IDC_PAR_INSEE).c_str(), itemText(IDC_PAR_SECTION).c_str(), numero, 1) > 0 &&
            !lignes.empty() && dudi->Depack(lignes[0].c_str()) == 1) {
            CString rue;
            double surface = 0;
            r.GetValue("RUE_LD", rue);
            r.GetValue("SCADASTRE", surface);
            if ((dudi->m_LieuDit.size() > 2 && dudi->m_LieuDit != rue) || dudi->m_SurfCad != surface) {
                r.SetValue("NUM_RUE", "");
                r.SetValue("VOIE", "");
                r.SetValue("RUE_LD", dudi->m_LieuDit.c_str());
                r.SetValue("SCADASTRE", dudi->m_SurfCad);
                ++changes;
            }
        }
    }
    // A centroid when the parcel has none.
    double cy = 0;
    if (!r.GetValue("CENT_Y", cy) || cy < 500000.0) {
        if (ChercheCentroGeofoncier(1, &r, numero) || ChercheCentroFeuilles(7, &r)) ++changes;
    }
    if (changes) {
        r.SetValue("REF_ARC", m_RefArc.c_str());
        if (r.Update(0) != 0) {
            erreur = r.m_Error.m_Description;
            r.CancelUpdate();
            r.Close();
            return 0;
        }
        if (m_pDialGesUlme) m_pDialGesUlme->UpdateDAT_DERMOU();
    }
    r.Close();
    return 1;
}

// ------------------------------------------------------------- centroids

int CDialParcelles::ChercheCentroFeuilles(int flags, MyRecordsetPtr* record)
{
    if (!g_pConnCadastreEdigeo) return 0;
    if (flags & 4) {
        double y = 0;
        if (!(record && record->GetValue("CENT_Y", y))) y = std::atof(itemText(IDC_PAR_Y).c_str());
        if (y > 1000000) return 0;
    }
    CString insee, section;
    int numero = 0;
    if (record) {
        record->GetValue("TCOM_INSEE", insee);
        record->GetValue("PSECTION", section);
        record->GetValue("NUM_PAR", numero);
    } else {
        insee = itemText(IDC_PAR_INSEE);
        section = itemText(IDC_PAR_SECTION);
        numero = std::atoi(itemText(IDC_PAR_NUMERO).c_str());
    }
    insee = trim(insee);
    section = trim(section);
    MyRecordsetPtr c;
    if (c.Open("SELECT X, Y, R FROM Centroides WHERE Commune=? AND Sect=? AND NoParc=?;", g_pConnCadastreEdigeo,
               db::adCmdText, db::adOpenDynamic, db::adLockOptimistic,
               {db::Value(insee), db::Value(section), db::Value(numero)}) != 0 ||
        c.Eof())
        return 0;
    double x = 0, y = 0, rayon = 0;
    c.GetValue("X", x);
    c.GetValue("Y", y);
    c.GetValue("R", rayon);
    c.Close();
    if (rayon <= 0) rayon = 15.0;
    const int code = GetNoProjection(static_cast<int>(x), static_cast<int>(y));
    if ((flags & 2) && isWindow()) {
        ProjectionParDefaut();
        setItemText(IDC_PAR_X, std::to_string(static_cast<long>(x)));
        setItemText(IDC_PAR_Y, std::to_string(static_cast<long>(y)));
        setItemText(IDC_PAR_RAYON, std::to_string(static_cast<long>(rayon)));
    }
    if ((flags & 1) && record) {
        record->SetValue("CENT_X", static_cast<int>(x));
        record->SetValue("CENT_Y", static_cast<int>(y));
        record->SetValue("RAYON", static_cast<int>(rayon));
        record->SetValue("PROJECTION", code);
    }
    return 1;
}

int CDialParcelles::ChercheCentroGeofoncier(int flags, MyRecordsetPtr* record, const char* numeroDonne)
{
    CString insee, section, numero, prefixe;
    if (record) {
        record->GetValue("TCOM_INSEE", insee);
        record->GetValue("PSECTION", section);
        record->GetValue("NUM_PAR", numero);
    } else if (isWindow()) {
        insee = itemText(IDC_PAR_INSEE);
        section = itemText(IDC_PAR_SECTION);
        numero = itemText(IDC_PAR_NUMERO);
    }
    insee = trim(insee);
    section = trim(section);
    numero = trim(numero);
    if (numeroDonne) numero = numeroDonne;
    if (section.size() > 3 && STR::Num(section.c_str(), 0) > 3) {
        prefixe = section.substr(0, 3);
        section = section.substr(3);
    }
    if (insee.empty() || section.empty()) return 0;
    if (flags & 4) {
        double y = 0;
        if (!(record && record->GetValue("CENT_Y", y))) y = isWindow() ? std::atof(itemText(IDC_PAR_Y).c_str()) : 0;
        if (y > 1000000) return 0;
    }
    mprintf("\nRésultat GEOFONCIER de la parcelle Insee:%s Prefixe:%s csSect:%s csNoParc:%s", insee.c_str(),
            prefixe.c_str(), section.c_str(), numero.c_str());
    GeofConnexion connexion(1);
    if (!connexion.m_hConnect) return 0;
    std::string requete = "/referentielsoge/bbox?";
    AjouteParam(requete, "insee", insee.c_str());
    requete.erase(requete.find('&'), 1);  // the first pair follows the '?'
    AjouteParam(requete, "prefixe", prefixe.c_str());
    AjouteParam(requete, "section", section.c_str());
    AjouteParam(requete, "numero", numero.c_str());
    m_DerniereRequeteGeof = requete;
    CString reponse;
    connexion.RequeteHttp(reponse, requete.c_str(), "GET");
    int trouve = 0;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    const std::size_t b = reponse.find("<bbox>");
    bool lue = false;
    if (b != std::string::npos) {
        lue = quatreReels(reponse.c_str() + b + 6, xmin, ymin, xmax, ymax);
        if (lue && ymax != 0) {
            const double cx = static_cast<long>((xmin + xmax) / 2), cy = static_cast<long>((ymin + ymax) / 2);
            double p[3] = {cx, cy, 0};
            if (!numero.empty() && CarteToXY(p)) {
                trouve = 1;
                double rayon = std::hypot(xmax - cx, ymax - cy);
                if (rayon >= 140) rayon = 20;
                const int code = GetNoProjection(static_cast<int>(p[0]), static_cast<int>(p[1]));
                if ((flags & 1) && record) {
                    record->SetValue("CENT_X", static_cast<int>(p[0]));
                    record->SetValue("CENT_Y", static_cast<int>(p[1]));
                    record->SetValue("RAYON", static_cast<int>(rayon));
                    record->SetValue("PROJECTION", code);
                }
                if ((flags & 2) && isWindow()) {
                    ProjectionParDefaut();
                    setItemText(IDC_PAR_X, std::to_string(static_cast<long>(p[0])));
                    setItemText(IDC_PAR_Y, std::to_string(static_cast<long>(p[1])));
                    if (std::atof(itemText(IDC_PAR_RAYON).c_str()) == 0)
                        setItemText(IDC_PAR_RAYON, std::to_string(static_cast<long>(rayon)));
                }
            }
            if ((flags & 8) && CGeolocDlg::Courante()) {
                CGeolocDlg* carte = CGeolocDlg::Courante();
                std::string echelle;
                if (web::Page* page = carte->GetPage()) page->value("G_ECHELLE", echelle);
                if (!echelle.empty() && echelle[0] == '*') carte->ExecScript("G_ECHELLE.value=2000;UpdateUlmeView();");
                carte->ExecScript(("GSetCenter(" + pointC(cx) + "," + pointC(cy) + ");").c_str());
            }
        }
    } else if (flags & 16) {
        sys::messageBox(isWindow() ? hwnd() : 0, reponse, kTitre, sys::MB_OK);
    }
    return trouve;
}

// ------------------------------------------------------------- commands

void CDialParcelles::OnNouvelle()
{
    if (m_nEtat >= 0 && ModifEnCoursOk() == 0) return;
    const CString commune = itemText(IDC_PAR_COMMUNE);
    CStringArray textes(kLignes);
    for (int i = 1; i < 13; ++i) textes[static_cast<std::size_t>(i)] = Texte(i);
    VideFormulaire();
    for (int i : {1, 2, 5, 6, 7}) {
        Pose(i, textes[static_cast<std::size_t>(i)]);
        *g_ChampsParcelle[i].valeur = Texte(i);
    }
    setItemText(IDC_PAR_COMMUNE, commune);
    sys::sendMessage(item(IDC_PAR_GEOF), BM_SETCHECK, 1, 0);
    m_nIndex = -1;
    m_nEtat = -1;
}

void CDialParcelles::OnSupprimer()
{
    if (m_RefArc.empty() || m_RefArc == kNouveau || m_ListParcelles.m_nCurItem < 0) return;
    if (sys::messageBox(hwnd(), "Voulez vous EFFACER la PARCELLE COURANTE", kTitre,
                        sys::MB_YESNO | sys::MB_DEFBUTTON2) != sys::IDYES)
        return;
    int index = 0;
    if (m_ListParcelles.MoveRecordset(m_ListParcelles.m_nCurItem) >= 0 && m_ListParcelles.GetRecordSet())
        m_ListParcelles.GetRecordSet()->GetValue("INDEX", index);
    if (index < 1) return;
    effaceParcelle(index);
    UpdateDialog(m_RefArc.c_str(), 0);
}

void CDialParcelles::OnDudiValid()
{
    CDudi* d = CDudi::CreateCDudi(hwnd(), -1);
    if (!d) return;
    UpdateDatabase();
    d->CloseDudi();
    delete d;
    sys::setForegroundWindow(hwnd());
}

void CDialParcelles::ChercheRues()
{
    CComboBox rue;
    rue.subclass(item(IDC_PAR_RUE));
    rue.send(CB_SETDROPPEDWIDTH, 300);
    CString tape;
    rue.GetWindowText(tape);
    std::string texte;
    for (char c : tape)
        if (c != '*') texte += c;
    rue.ResetContent();
    const std::string insee = trim(itemText(IDC_PAR_INSEE));
    if (insee.empty()) {
        rue.unsubclass();
        sys::messageBox(hwnd(), "Selectionnez dabord une commune ", kTitre, sys::MB_OK);
        sys::setFocus(item(IDC_PAR_INSEE));
        return;
    }
    std::vector<db::Value> valeurs{db::Value(insee)};
    std::string sql = "SELECT VOIE, RUE_LD, RIVOLI FROM GNomRues WHERE TCOM_INSEE=?";
    if (!texte.empty()) {
        sql += " AND RUE_LD LIKE ?";
        valeurs.emplace_back(motifLitteral(texte));
    }
    sql += " ORDER BY VOIE, RUE_LD;";
    MyRecordsetPtr rs;
    if (rs.Open(sql.c_str(), g_pConnGesUlme, db::adCmdText, db::adOpenStatic, db::adLockOptimistic, valeurs) == 0) {
        for (; !rs.Eof(); rs.MoveNext()) {
            CString voie, nom, rivoli;
            rs.GetValue("VOIE", voie);
            rs.GetValue("RUE_LD", nom);
            rs.GetValue("RIVOLI", rivoli);
            rue.AddString((voie + "!" + nom + "!" + rivoli).c_str());
        }
        rs.Close();
    }
    if (!texte.empty()) rue.SetWindowText(texte.c_str());
    rue.unsubclass();
}

void CDialParcelles::SepareRue()
{
    CComboBox rue;
    rue.subclass(item(IDC_PAR_RUE));
    CString entree;
    const int sel = rue.GetCurSel();
    if (sel >= 0) rue.GetLBText(sel, entree);
    std::size_t p = entree.find('!');
    if (p != std::string::npos) {
        setItemText(IDC_PAR_VOIE, entree.substr(0, p));
        entree.erase(0, p + 1);
        p = entree.find('!');
        if (p != std::string::npos) {
            setItemText(IDC_PAR_RIVOLI, entree.substr(p + 1));
            entree.erase(p);
        }
    }
    rue.ResetContent();
    rue.SetCurSel(rue.AddString(entree.c_str()));
    rue.unsubclass();
}

void CDialParcelles::ChoixCommune()
{
    CString code = itemText(IDC_PAR_INSEE);
    if (!m_pDialGesUlme || !vfVar.pAcadFunctions) {
        CString commune, departement;
        if (::ChoixCommune(code, &commune, &departement, m_pDialGesUlme) == sys::IDOK) {
            setItemText(IDC_PAR_INSEE, code);
            setItemText(IDC_PAR_COMMUNE, commune + "\n" + departement);
        }
        show(sys::SW_SHOW);
        return;
    }
    m_pDialGesUlme->GetCommune(code.c_str(), this, IDC_PAR_INSEE, IDC_PAR_COMMUNE);
}

void CDialParcelles::OnKillFocusInsee()
{
    const std::string code = trim(itemText(IDC_PAR_INSEE));
    if (!code.empty() && !NomCommune(code.c_str(), nullptr, nullptr) && sys::getFocus() != item(IDC_PAR_BCOMMUNE)) {
        sys::messageBox(hwnd(), "Vous devez saisir un No INSEE de commune figurant dans votre liste", kTitre, sys::MB_OK);
        ChoixCommune();
        return;
    }
    AfficheCommune();
}

void CDialParcelles::OnZoom()
{
    if (!m_pDialGesUlme) return;
    const CString proj = projectionChoisie(m_ComboProj);
    double p[3] = {std::atof(itemText(IDC_PAR_X).c_str()), std::atof(itemText(IDC_PAR_Y).c_str()), 0};
    const double rayon = std::atof(itemText(IDC_PAR_RAYON).c_str());
    if (proj.empty() || p[0] == 0 || p[1] == 0) return;
    if (vfVar.pAcadFunctions) vfVar.pAcadFunctions->GAcadZoomC(p, proj.c_str(), rayon < 50 ? 0 : 8 * rayon);
    if (vfVar.pGeoportail || vfVar.pGeofoncier) {
        Cchantier c;
        if (!c.Lambert(p, CtesProj::GetProjection(proj.c_str()), CtesProj::g_pProjDefGesulme, nullptr)) return;
        for (CGeolocDlg* d : {static_cast<CGeolocDlg*>(reinterpret_cast<CMyDHtmlDialog*>(vfVar.pGeoportail)),
                              static_cast<CGeolocDlg*>(reinterpret_cast<CMyDHtmlDialog*>(vfVar.pGeofoncier))})
            if (d) d->ZoomC(p, 0);
    }
}

void CDialParcelles::OnDessin()
{
    const CString proj = projectionChoisie(m_ComboProj);
    double p[3] = {std::atof(itemText(IDC_PAR_X).c_str()), std::atof(itemText(IDC_PAR_Y).c_str()), 0};
    const double rayon = std::atof(itemText(IDC_PAR_RAYON).c_str());
    std::string nom = trim(itemText(IDC_PAR_INSEE)) + trim(itemText(IDC_PAR_SECTION));
    const std::string numero = trim(itemText(IDC_PAR_NUMERO));
    if (!numero.empty()) nom = nom.empty() ? numero : nom + "&" + numero;
    if (proj.empty() || p[0] == 0 || p[1] == 0 || rayon == 0) return;
    if (vfVar.pAcadFunctions) vfVar.pAcadFunctions->GAcadDrawCentro(p, rayon, m_RefArc.c_str(), nom.c_str(), proj.c_str());
    if (CGeolocDlg* carte = CGeolocDlg::Courante()) {
        carte->DrawCentro(p, rayon, m_RefArc.c_str(), nom.c_str());
        carte->DrawBuffer(nullptr);
    }
}

void CDialParcelles::ProjectionParDefaut()
{
    Cchantier::UpdateComboProjection(nomDefaut(), &m_ComboProj);
}

void CDialParcelles::OnCaptureAcad()
{
    if (!m_pDialGesUlme || !vfVar.pAcadFunctions) return;
    m_pDialGesUlme->show(sys::SW_HIDE);
    double centre[3] = {0, 0, 0};
    double rayon = 0;
    if (vfVar.pAcadFunctions->GAcadGetCircle(nullptr, "\nCentre du Centroide à Ajouter : ", centre, rayon)) {
        ProjectionParDefaut();
        setItemText(IDC_PAR_X, std::to_string(static_cast<long>(centre[0])));
        setItemText(IDC_PAR_Y, std::to_string(static_cast<long>(centre[1])));
        setItemText(IDC_PAR_RAYON, std::to_string(static_cast<long>(rayon)));
    }
    m_pDialGesUlme->show(sys::SW_SHOW);
}

void CDialParcelles::OnCaptureCarte()
{
    CGeolocDlg* carte = CGeolocDlg::Courante();
    if (!m_pDialGesUlme || !carte) return;
    carte->show(sys::SW_SHOW);
    sys::setForegroundWindow(carte->GetHWnd());
    carte->GetForme("circle", "Saisissez le Centroide et le Rayon Parcelle (ne pas lacher le bouton de la souris)", 0);
}

void CDialParcelles::Survol(ui::Hwnd sous)
{
    if (!sous || sous == hwnd() || sous == m_DernierSurvol) return;
    m_DernierSurvol = sous;
    const ui::Hwnd parent = sys::getParent(sous);
    int id = parent && parent != hwnd() ? sys::getDlgCtrlID(parent) : 0;
    if (!id) id = sys::getDlgCtrlID(sous);
    if (!id) return;
    if (m_pDialGesUlme) m_pDialGesUlme->setText(aide(id, m_RefArc));
}

LRESULT CDialParcelles::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_USER + 2000:
        if (m_pDialGesUlme) m_pDialGesUlme->show(sys::SW_SHOW);
        return 1;
    case WM_SETCURSOR:
        if (const Hwnd sous = ControleSousCurseur(hwnd(), wParam)) Survol(sous);
        break;
    case WM_SHOWWINDOW:
        if (wParam && m_nEtat == -1) return Reaffiche(wParam, lParam, m_RefArc);
        break;
    case WM_COMMAND: {
        const unsigned code = hiWord(wParam);
        if (lParam && (code == 1 || code == 5 || code == 9 || code == 1024)) Modifie();
        break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        return Couleurs(wParam, lParam,
                        {IDC_PAR_INSEE, IDC_PAR_SECTION, IDC_PAR_NUMERO, IDC_PAR_X, IDC_PAR_Y, IDC_PAR_RAYON},
                        {IDC_PAR_COMMUNE});
    default:
        break;
    }
    return CPageGesUlme::windowProc(message, wParam, lParam);
}
