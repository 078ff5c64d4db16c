/*
 * Runs the office window: a list of services or affairs, four tabbed pages, and the filter that
 * decides what the list holds. A filter from the fields, the search dialog or a caller goes into
 * m_Filtre, UpdateListAffaires turns it into the query, and the row then selected reaches the
 * pages through UpdateDialog. Pages with unsaved edits can refuse a move through ModifEnCoursOk,
 * which the list, the tabs and several buttons ask first. Bits of m_BusyFlags keep saving and
 * showing from entering themselves.
 */
#include "tavikgen/office/CDialGesUlme.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "platform/db/Dialect.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "tavikgen/adresses/ADR.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "tavikgen/office/CChoixCommune.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/office/CGesUlme.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/office/Lambert93.h"
#include "tavikgen/office/Requetes.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/dbwidgets/CDialEditBox.h"
#include "widgal/mfc/CFileDialog.h"

// Holds the first window made until that one is destroyed; UpdateButtons works for it alone.
CDialGesUlme* g_FirstCDialGesUlme = nullptr;
CString CDialGesUlme::m_GeofError;
CString CDialGesUlme::m_GeomCreateur;
bool (*CDialGesUlme::s_Ouvre)(const std::string&) = nullptr;
bool (*CDialGesUlme::s_ChoixFichier)(const std::string&, std::string&) = nullptr;

namespace {

// Both list queries give REF_ARC as their first field, because column 1 of the list is read as the
// row's reference. The blank at the end lets a filter starting with WHERE be joined directly.
constexpr const char* kRequeteAffaires =
    "SELECT REF_ARC,VAL_ALP as Commune,* FROM GAFFAIRES LEFT JOIN GCommunes ON "
    "left(GAFFAIRES.TCOM_INSEE,5) = GCommunes.TCOM_INSEE ";
constexpr const char* kRequeteServices =
    "SELECT SERVICE AS REF_ARC,SDTECHNIQUE,SINTITULE,SRRESPONSABLE FROM GSERVICES ORDER BY SERVICE;";

ui::DialogTemplate modele()
{
    ui::DialogTemplate t;
    AFX_MANAGE_STATE(TavikgenModuleState());
    AfxGetModuleState()->FindTemplate(IDD_GESULME, t);
    return t;
}

std::string trim(const std::string& s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// The text past the joiner GetSqlFiltre puts in front (" AND", "  OR").
std::string sansJoint(const std::string& s)
{
    // Also used on pieces started here with " OR ", four characters as well: " OR  REF_ARC IN"
    // becomes " REF_ARC IN". A text of four characters or fewer holds no condition and gives "".
    return s.size() > 4 ? s.substr(4) : std::string();
}

std::string condition(const std::string& texte, const char* champ, int sorte, int drapeaux)
{
    const char* c = GetSqlFiltre(texte.c_str(), champ, sorte, drapeaux);
    return c ? c : "";
}

bool ouvre(const std::string& chemin)
{
    if (CDialGesUlme::s_Ouvre) return CDialGesUlme::s_Ouvre(chemin);
    return sys::openDocument(chemin);
}

// The drive and folder of a path, its last '\' included; "" without one.
std::string dossierDe(const std::string& chemin)
{
    const std::size_t p = chemin.find_last_of("\\/");
    return p == std::string::npos ? std::string() : chemin.substr(0, p + 1);
}

// A setting of "GESULME" [GESULME], stores L then R.
std::string reglage(const char* cle)
{
    char buf[1024] = {};
    if (gets_ini("GESULME", "GESULME", "lr", cle, buf, sizeof buf) <= 0) return {};
    return buf;
}

}  // namespace

// ------------------------------------------------------------- the list

int CAdoListGesUlme::onSubItemChange(int, int)
{
    return m_pDialGesUlme ? m_pDialGesUlme->ModifEnCoursOk() : 1;
}

void CAdoListGesUlme::onSubItemChanged(int, int)
{
    if (!m_pDialGesUlme) return;
    CString ref;
    if (m_nCurItem >= 0) GetValue(m_nCurItem, 1, ref);
    // Two or three characters mean a service: its code goes into the number field and becomes the
    // filter, so the services give way to affairs. An empty reference goes on to UpdateDialog,
    // which empties the pages.
    if (ref.size() == 2 || ref.size() == 3) {
        // A service: its affairs.
        m_pDialGesUlme->m_EditNoAffaire.setText(ref);
        m_pDialGesUlme->AppliqueFiltre();
        return;
    }
    m_pDialGesUlme->UpdateDialog(ref.c_str());
}

// ------------------------------------------------------------- the window

CDialGesUlme::CDialGesUlme(CWnd* parent) : CDialog(modele(), parent ? parent->hwnd() : 0)
{
    if (!g_FirstCDialGesUlme) g_FirstCDialGesUlme = this;
    ui::Menu fichiers, affaire, graphique;
    fichiers.appendItem(ui::MF_STRING, ID_DATABASE_LOCALE, "Ouvrir Database Locale");
    fichiers.appendItem(ui::MF_STRING, ID_DATABASE_COMPLETE, "Ouvrir Database tous sites (datas_complete.mdb)");
    fichiers.appendItem(ui::MF_STRING, ID_AUTRE_DATABASE, "Ouvrir Autre database");
    fichiers.appendItem(ui::MF_SEPARATOR);
    fichiers.appendItem(ui::MF_STRING, ID_GESULME_LAMBERT93, "Passage en Lambert 93 (GESULME et CADASTRE)");
    fichiers.appendItem(ui::MF_STRING, ID_CORELLE_EDIGEO, "Correlation Centroides avec Base CadastreEdigeo.mdb");
    fichiers.appendItem(ui::MF_SEPARATOR);
    fichiers.appendItem(ui::MF_STRING, ID_EXPORT_GEOFONCIER, "Export vers GEOFONCIER (Toutes Affaires modifiées)");
    fichiers.appendItem(ui::MF_STRING, ID_AMENAGE_GEOFONCIER,
                        "Export d'un Fichier ACCESS ( Parcellaire/Amenagement) vers GEOFONCIER");
    affaire.appendItem(ui::MF_STRING, ID_AFFAIRE_EXPLORER, "Explorer l'Affaire");
    affaire.appendItem(ui::MF_STRING, ID_AFFAIRE_BILAN, "Voir Bilan Affaire/Factures ");
    graphique.appendItem(ui::MF_STRING, ID_LANCER_GEOPORTAIL, "Lancer GEOPORTAIL");
    graphique.appendItem(ui::MF_STRING, ID_LANCER_GEOFONCIER, "Lancer GEOFONCIER");
    graphique.appendItem(ui::MF_STRING, ID_DRAW_SELECT_ACAD, "AUTOCAD << Dessiner toutes les affaires Sélectionnées");
    graphique.appendItem(ui::MF_STRING, ID_DRAW_ECRAN_ACAD, "AUTOCAD << Dessiner toutes les affaires de la zone écran");
    ui::Menu barre;
    barre.appendPopup("Fichiers", fichiers);
    barre.appendPopup("AFFAIRE", affaire);
    barre.appendPopup("GRAPHIQUE", graphique);
    setMenu(barre);

    m_ListAffaires.m_pDialGesUlme = this;
    // Set before onInitDialog adds the pages, because they reach the window through this pointer
    // while they initialise.
    for (CPageGesUlme* p : {static_cast<CPageGesUlme*>(&m_DialAffaire), static_cast<CPageGesUlme*>(&m_DialClients),
                            static_cast<CPageGesUlme*>(&m_DialParcelles), static_cast<CPageGesUlme*>(&m_DialCentros)})
        p->m_pDialGesUlme = this;

    handleCommand(ID_DATABASE_LOCALE, 0, [this] { OnDatabaseLocale(); });
    handleCommand(ID_DATABASE_COMPLETE, 0, [this] { OnDatabaseComplete(); });
    handleCommand(ID_AUTRE_DATABASE, 0, [this] { OnAutredatabase(); });
    // The conversions and exchanges of the other office operations.
    handleCommand(ID_GESULME_LAMBERT93, 0, [this] { OnGesulmeLambert93(); });
    handleCommand(ID_CORELLE_EDIGEO, 0, [this] { onCorelleCentrosAvecEdigeo(); });
    handleCommand(ID_AMENAGE_GEOFONCIER, 0, [this] { OnAmenageAccessExportGeoFoncier(); });
    handleCommand(ID_EXPORT_GEOFONCIER, 0, [this] { OnAffaireExportVersGeoFoncier(); });
    handleCommand(ID_AFFAIRE_EXPLORER, 0, [this] { OnAffaireExplorerledossier(); });
    handleCommand(ID_AFFAIRE_BILAN, 0, [this] { OnAffaireVoirBilanAffaire(); });
    handleCommand(ID_LANCER_GEOPORTAIL, 0, [this] { OnGeoportailLancergeoportail(); });
    handleCommand(ID_LANCER_GEOFONCIER, 0, [this] { OnGeoportailLancerGeoFoncier(); });
    handleCommand(ID_DRAW_SELECT_ACAD, 0, [this] { OnDrawSelectAffairesToAcad(); });
    handleCommand(ID_DRAW_ECRAN_ACAD, 0, [this] { OnDrawAffairesInScrAcad(); });
    handleCommand(IDC_B_RECHERCHE, ui::BN_CLICKED, [this] { OnBnClickedBRechercheAffaires(); });
    handleCommand(ui::IDOK, ui::BN_CLICKED, [this] { OnBnClickedOk(); });
    handleCommand(IDC_B_SUPFILTRE, ui::BN_CLICKED, [this] { OnBnClickedBSupFiltre(); });
    handleCommand(IDC_B_EDITFILTRE, ui::BN_CLICKED, [this] { OnBnClickedBEditFiltre(); });
    handleCommand(IDC_E_NOAFFAIRE, ui::EN_KILLFOCUS, [this] { AppliqueFiltre(); });
    handleCommand(IDC_E_TXTRECHERCHE, ui::EN_KILLFOCUS, [this] { AppliqueFiltre(); });
    handleCommand(IDC_PASARCHIVE, ui::BN_CLICKED, [this] { AppliqueFiltre(); });
    // The tab control takes a nonzero answer to TCN_SELCHANGING as a refusal, hence the reversed
    // values: a page that keeps its edits keeps its tab.
    handleNotify(IDC_TAB_GESULME, ui::TCN_SELCHANGING,
                 [this](const ui::NmHdr&) -> ui::LResult { return ModifEnCoursOk() ? 0 : 1; });
}

CDialGesUlme::~CDialGesUlme()
{
    delete m_pRecherche;
    m_pRecherche = nullptr;
    delete m_pChoixCommune;
    m_pChoixCommune = nullptr;
    // Order matters: the list drops its pointer, then the recordset is closed and freed, and
    // g_CloseGesUlme comes after both.
    m_ListAffaires.SetRecordSet(nullptr);
    if (m_pRsListe) {
        m_pRsListe->Close();
        delete m_pRsListe;
        m_pRsListe = nullptr;
    }
    g_CloseGesUlme();
    if (g_FirstCDialGesUlme == this) g_FirstCDialGesUlme = nullptr;
    if (hwnd() && isWindow()) destroy();
}

void CDialGesUlme::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxControl(dx, IDC_LISTE_AFFAIRES, m_ListAffaires);
    ui::ddxControl(dx, IDC_TAB_GESULME, m_Tab);
    ui::ddxControl(dx, IDC_RECORDBUTTON, m_RecordButton);
    ui::ddxControl(dx, IDC_E_NOAFFAIRE, m_EditNoAffaire);
    ui::ddxControl(dx, IDC_E_TXTRECHERCHE, m_EditTxtRecherche);
}

bool CDialGesUlme::onInitDialog()
{
    // Runs at creation and again from ChangeDatabase, so the steps must bear repeating: the
    // recordset is made only if missing, and tabs already there are initialised again instead of
    // being added twice.
    g_InitGesUlme();
    {
        std::string octets;
        const AFX_MODULE_STATE* m = TavikgenModuleState();
        // Stays null when the module lacks this bitmap, and InitButton then does nothing. It is
        // set before the pages are added because they call InitButton while initialising.
        m_hResBitmaps = m && m->FindRessource("BZOOMU", "BITMAP", octets) ? m : nullptr;
    }
    CDialog::onInitDialog();
    if (!m_pRsListe) m_pRsListe = new MyRecordsetPtr();
    CPageGesUlme* pages[] = {&m_DialAffaire, &m_DialClients, &m_DialParcelles, &m_DialCentros};
    if (m_Tab.itemCount() >= 2) {
        for (CPageGesUlme* p : pages) p->Initialise();
        m_DialAffaire.m_nCurItem = m_DialClients.m_nCurItem = m_DialParcelles.m_nCurItem = -1;
    } else {
        m_Tab.AddPage(&m_DialAffaire, IDD_PAGE_AFFAIRE, "Affaire");
        m_Tab.AddPage(&m_DialClients, IDD_PAGE_CLIENTS, "Clients");
        m_Tab.AddPage(&m_DialParcelles, IDD_PAGE_PARCELLES, "Parcelles");
        m_Tab.AddPage(&m_DialCentros, IDD_PAGE_CENTROS, "Centroides");
    }
    if (m_pAdr) {
        m_Tab.setCurSel(1);
        m_Tab.m_nCurPage = 1;
        m_Tab.SetRectangle();
    }
    m_ListAffaires.Initialize(0);
    m_RecordButton.LinkAdoListCtrl(&m_ListAffaires);
    UpdateListAffaires();
    sys::allowSetForegroundWindow(-1);
    const ui::Rect r = screenRect();
    // A window in the top left corner is moved with its size kept: 0,0,800,600 becomes
    // 50,50,850,650.
    if (r.left < 10 && r.top < 10)
        move({50, 50, 50 + (r.right - r.left), 50 + (r.bottom - r.top)});
    show(sys::SW_SHOW);
    show(sys::SW_RESTORE);
    sys::setForegroundWindow(hwnd());
    return true;
}

// ------------------------------------------------------------- pages

int CDialGesUlme::ModifEnCoursOk()
{
    for (CPageGesUlme* p : {static_cast<CPageGesUlme*>(&m_DialAffaire), static_cast<CPageGesUlme*>(&m_DialClients),
                            static_cast<CPageGesUlme*>(&m_DialParcelles), static_cast<CPageGesUlme*>(&m_DialCentros)})
        if (!p->ModifEnCoursOk()) return 0;
    return 1;
}

int CDialGesUlme::UpdateDatabase()
{
    // Bit 0 marks a save in progress: a nested call gets 1 and does no second pass. The chain
    // below stops at the first page that returns 0, and the pages after it are not saved.
    if (m_BusyFlags & 1) return 1;
    m_BusyFlags |= 1;
    int r = 0;
    if (m_DialAffaire.UpdateDatabase() && m_DialClients.UpdateDatabase() && m_DialParcelles.UpdateDatabase())
        r = m_DialCentros.UpdateDatabase();
    m_BusyFlags &= ~1u;
    return r;
}

void CDialGesUlme::UpdateDialog(const char* affaire)
{
    // Bit 1 breaks a loop: Find below can move the current row, onSubItemChanged then calls this
    // method again, and that nested call ends here.
    if (m_BusyFlags & 2) return;
    UpdateButtons();
    m_BusyFlags |= 2;
    m_Affaire = affaire ? affaire : "";
    if (m_Affaire == "$NEW$" || m_Affaire.empty()) {
        m_ListAffaires.UnselectAll(0, 0);
    } else {
        CString courante;
        if (m_ListAffaires.m_nCurItem >= 0) m_ListAffaires.GetValue(m_ListAffaires.m_nCurItem, 1, courante);
        if (courante != m_Affaire) {
            std::string q;
            for (char c : m_Affaire) {
                q += c;
                // Quotes are doubled because the reference goes into the criterion as a literal:
                // L'12 becomes REF_ARC='L''12'.
                if (c == '\'') q += '\'';
            }
            const std::string critere = "REF_ARC='" + q + "'";
            m_ListAffaires.Find(critere.c_str(), 0, 1);
        }
        m_ListAffaires.invalidate();
    }
    // The four pages get the number, but only the one on the visible tab gets flag 1, which asks
    // for a load at once. The clients page, when hidden, keeps the number and reads its rows once
    // shown.
    const int visible = m_Tab.isWindow() ? m_Tab.curSel() : 0;
    m_DialAffaire.UpdateDialog(m_Affaire.c_str(), visible == 0);
    m_DialClients.UpdateDialog(m_Affaire.c_str(), visible == 1);
    m_DialParcelles.UpdateDialog(m_Affaire.c_str(), visible == 2);
    m_DialCentros.UpdateDialog(m_Affaire.c_str(), visible == 3);
    m_BusyFlags &= ~2u;
    m_ListAffaires.invalidate();
}

// ------------------------------------------------------------- list

int CDialGesUlme::UpdateListAffaires()
{
    if (!m_pRsListe) m_pRsListe = new MyRecordsetPtr();
    std::string sql;
    int ligne;
    // A filter of more than two characters selects affairs; otherwise the list shows the services.
    // The method returns 0 on success, -1 for a refused filter, else an error code.
    const int services = m_Filtre.size() > 2 ? 0 : 1;
    if (!services) {
        sql = kRequeteAffaires + m_Filtre + ";";
        m_StateFlags &= ~2u;
        ligne = 0;
    } else {
        sql = kRequeteServices;
        m_StateFlags |= 2;
        // No service is preselected: selecting one makes it the filter, so the service list would
        // be replaced as soon as it appeared.
        ligne = -1;
    }
    if (services != m_ServicesAvant) {
        // The layout of the kind being left is saved while its columns still exist. Its sort is
        // then removed, as it may name a column the next query lacks.
        if (m_ListAffaires.isWindow() && m_ListAffaires.columnCount() > 2) m_ListAffaires.SaveHeadToReg(nullptr, nullptr);
        if (m_pRsListe->m_pRecordset) {
            try {
                m_pRsListe->m_pRecordset->setSort("");
            } catch (const db::Error&) {
            }
        }
        m_ServicesAvant = services;
    }
    // One read-only SELECT: a filter that adds a statement is refused.
    bool uneSeule = false;
    std::string raison = "une seule instruction SELECT";
    try {
        // The filter can be typed by hand, so the whole text is parsed before it is run. " WHERE
        // 1=1; DELETE * FROM GAFFAIRES" makes two statements and is refused; a parse error is
        // refused too, with its own text as the reason.
        const auto instructions = db::dialect::translate(sql);
        uneSeule = instructions.size() == 1 && instructions[0].kind == db::dialect::Statement::Plain;
    } catch (const db::Error& e) {
        raison = e.what();
    }
    if (!uneSeule) {
        mprintf("\nGESULME : filtre refusé (%s) : %s", raison.c_str(), m_Filtre.c_str());
        m_ListAffaires.SetRecordSet(nullptr);
        return -1;
    }
    // Open reuses the recordset the list reads from, so the list is detached first and attached
    // again only after success.
    m_ListAffaires.SetRecordSet(nullptr);
    const int r = m_pRsListe->Open(sql.c_str(), g_pConnGesUlme, db::adCmdText, db::adOpenStatic, db::adLockReadOnly);
    if (r != 0) {
        m_ListAffaires.UpdateItemCount();
        return m_pRsListe->m_Error.m_Code ? static_cast<int>(m_pRsListe->m_Error.m_Code) : r;
    }
    m_ListAffaires.SetRecordSet(m_pRsListe);
    // The list has one column more than the query has fields: the services query gives 4 fields,
    // thus 5 columns. Another count means the columns belong to a different query, and they are
    // rebuilt.
    if (m_ListAffaires.columnCount() != m_pRsListe->GetFieldCount() + 1) {
        while (m_ListAffaires.columnCount() > 0) m_ListAffaires.DeleteColumn(0);
        m_ListAffaires.SetColumns();
        m_ListAffaires.LoadHeadFromReg(services ? "DialGesUlmeListServices" : "DialGesUlmeListAffaires", -1, nullptr);
    }
    m_ListAffaires.SetCurrentSubItem(ligne, -1, nullptr);
    return 0;
}

CString CDialGesUlme::FiltreAffaires(const std::string& numeros, const std::string& texte, bool pasArchive)
{
    // Builds a WHERE clause from the affair numbers, a text searched in several tables, and the
    // closing date. Numbers and text must both match. With nothing entered or ticked the filter is
    // empty, which brings back the services.
    std::string filtre;
    if (!numeros.empty() || !texte.empty()) {
        std::string n;
        int fragments = 0;
        // The added ';' closes the last number, so the loop treats them alike: "531;a53" gives
        // "531" then "a53", and blank parts are skipped.
        std::string reste = numeros + ";";
        for (std::size_t p = 0, q; (q = reste.find(';', p)) != std::string::npos; p = q + 1) {
            const std::string f = trim(reste.substr(p, q - p));
            if (f.empty()) continue;
            // For "531;a53" the first call gets flags 2 and the second 6: 4 is added from the
            // second number on, 2 for a number of fewer than five characters.
            const int drapeaux = (fragments ? 4 : 0) | (f.size() < 5 ? 2 : 0);
            n += condition(f, "REF_ARC", 1, drapeaux);
            ++fragments;
        }
        // Several numbers are one alternative: kept together before an AND.
        if (fragments > 1) n = " AND (" + sansJoint(n) + ")";
        std::string t;
        if (!texte.empty()) {
            for (const char* champ : {"ATITRE", "ANOTE", "VAL_ALP", "GAFFAIRES.TCOM_INSEE"})
                t += condition(texte, champ, 1, 7);
            // A match in another table is turned into a set of affairs: the subquery collects the
            // REF_ARC of matching rows, so several matching parcels do not repeat the affair in
            // the list. Parties and GCHTMinMax rows are handled the same way.
            const std::string rue = condition(texte, "RUE_LD", 1, 7);
            if (!rue.empty())
                t += " OR  REF_ARC IN (SELECT REF_ARC FROM GPARCELLES WHERE " + sansJoint(rue) + " GROUP BY REF_ARC)";
            const std::string noms = condition(texte, "NOM", 1, 7) + condition(texte, "NOM2", 1, 7);
            if (!noms.empty())
                t += " OR  REF_ARC IN (SELECT REF_ARC FROM GINTERVENANTS WHERE " + sansJoint(noms) + " GROUP BY REF_ARC)";
            const std::string cht = condition(texte, "NOM_CHT", 1, 7) + condition(texte, "TITRE_CHT", 1, 7);
            if (!cht.empty())
                t += " OR  REF_ARC IN (SELECT REF_ARC FROM GCHTMinMax WHERE " + sansJoint(cht) + " GROUP BY REF_ARC)";
        }
        // With both parts present, the text alternatives are bracketed so that AND applies to them
        // together. A single part takes the second branch, where the other adds nothing; input
        // such as ";" leaves " WHERE" alone, which is cleared.
        if (n.size() >= 5 && t.size() >= 5) filtre = " WHERE" + sansJoint(n) + " AND (" + sansJoint(t) + ")";
        else filtre = " WHERE" + sansJoint(n) + sansJoint(t);
        if (filtre == " WHERE") filtre.clear();
    }
    if (pasArchive) {
        // The whole filter first: its alternatives must not escape the test.
        if (filtre.empty()) filtre = " WHERE DAT_CLOTUR Is Null";
        else filtre = " WHERE (" + filtre.substr(6) + ") AND DAT_CLOTUR Is Null";
    }
    return filtre;
}

void CDialGesUlme::AppliqueFiltre()
{
    const std::string f = FiltreAffaires(trim(itemText(IDC_E_NOAFFAIRE)), trim(itemText(IDC_E_TXTRECHERCHE)),
                                         isButtonChecked(IDC_PASARCHIVE) == 1);
    // A field can lose the focus without a change; comparing the texts avoids running the query
    // again and losing the current row.
    if (f != m_Filtre) {
        m_Filtre = f;
        UpdateListAffaires();
    }
}

void CDialGesUlme::OnBnClickedBSupFiltre()
{
    if (!ModifEnCoursOk()) return;
    // An empty filter is below the three characters UpdateListAffaires needs, so the list goes
    // back to the services.
    m_Filtre.clear();
    UpdateListAffaires();
}

void CDialGesUlme::OnBnClickedBEditFiltre()
{
    if (!ModifEnCoursOk()) return;
    CString f = m_Filtre;
    // The box edits a copy, so a negative result leaves m_Filtre as it was. The list is reloaded
    // in both cases.
    if (EditStringBox(f, 2000, "Filtre GESULME", 128, nullptr, nullptr, this) >= 0) m_Filtre = f;
    UpdateListAffaires();
}

void CDialGesUlme::OnEndRecherche(int result)
{
    // Ends the modeless search: its filter is taken only on 1, but the window, hidden when the
    // search opened, is shown again whatever the result.
    if (result == 1 && m_pRecherche) {
        m_Filtre = m_pRecherche->m_Resultat;
        UpdateListAffaires();
    }
    show(sys::SW_SHOW);
}

void CDialGesUlme::OnBnClickedBRechercheAffaires()
{
    if (!ModifEnCoursOk()) return;
    AFX_MANAGE_STATE(TavikgenModuleState());
    // With the CAD host present the search is modeless and kept for the next request, and
    // OnEndRecherche finishes the work. Otherwise a local modal dialog is used and its result is
    // read right after doModal.
    if (vfVar.pAcadFunctions) {
        if (!m_pRecherche) m_pRecherche = new CGesUlmeRecherche(this);
        if (!m_pRecherche->isWindow()) m_pRecherche->createModeless(0, false);
        show(sys::SW_HIDE);
        m_pRecherche->show(sys::SW_SHOW);
        return;
    }
    CGesUlmeRecherche recherche(this);
    recherche.setParentWindow(hwnd());
    CGesUlmeRecherche* avant = m_pRecherche;
    // While the modal search runs, UpdateButtons can reach its buttons through this pointer. The
    // former value must be put back before the local object dies, since the destructor deletes
    // m_pRecherche.
    m_pRecherche = &recherche;
    const std::intptr_t r = recherche.doModal();
    if (r == ui::IDOK) {
        m_Filtre = recherche.m_Resultat;
        UpdateListAffaires();
    }
    m_pRecherche = avant;
}

// ------------------------------------------------------------- buttons

void CDialGesUlme::InitButton(CDialog* page, int id, const char* name)
{
    if (!page || !m_hResBitmaps || !name) return;
    const ui::Hwnd b = page->item(id);
    if (!b) return;
    std::string octets;
    // The image is the module's bitmap of that name, else its icon.
    if (!m_hResBitmaps->FindRessource(name, "BITMAP", octets)) m_hResBitmaps->FindRessource(name, "ICON", octets);
    ui::Window(b).show(sys::SW_SHOW);
}

void CDialGesUlme::InitAcadButton(CDialog* page, int id, const char* name, int mode)
{
    InitButton(page, id, name);
    if (!page || !m_hResBitmaps) return;
    const ui::Hwnd b = page->item(id);
    if (!b) return;
    // Bit 0 of mode shows the button when the CAD host is there, bit 1 when pGeoportail is set;
    // with mode 3 either is enough. This comes after InitButton, which shows the button in any
    // case.
    const bool montre = (vfVar.pAcadFunctions && (mode & 1)) || (vfVar.pGeoportail && (mode & 2));
    ui::Window(b).show(montre ? sys::SW_SHOW : sys::SW_HIDE);
}

void CDialGesUlme::UpdateButtons()
{
    if (g_FirstCDialGesUlme != this || !isWindow()) return;
    // The first flag stands for the CAD host, the second for either web map. UpdateDialog runs
    // this each time it shows an affair, so the buttons follow what is available then.
    const bool a = vfVar.pAcadFunctions != nullptr;
    const bool m = vfVar.pGeoportail != nullptr || vfVar.pGeofoncier != nullptr;
    const auto montre = [](CDialog& page, std::initializer_list<int> ids, bool oui) {
        for (int id : ids)
            if (const ui::Hwnd h = page.item(id)) ui::Window(h).show(oui ? sys::SW_SHOW : sys::SW_HIDE);
    };
    montre(m_DialParcelles, {1113, 1130}, a || m);
    montre(m_DialCentros, {1114, 1117}, a || m);
    montre(m_DialParcelles, {1132}, m);
    montre(m_DialCentros, {1123, 1124, 1125, 1048}, m);
    montre(m_DialParcelles, {1129}, a);
    montre(m_DialCentros, {1116, 1002, 1126, 1118, 1119, 1120}, a);
    montre(m_DialAffaire, {1115, 1116, 1117}, a);
    if (m_pRecherche && m_pRecherche->isWindow() && m_pRecherche->item(1117)) {
        montre(*m_pRecherche, {1117, 1118}, a);
        montre(*m_pRecherche, {1132, 1119}, m);
    }
}

int CDialGesUlme::GetCommune(const char* code, CWnd* answer, int id1, int id2)
{
    // One chooser, made at the first request and kept hidden between them;
    // made on the code asked, so that its first filters are those of that code.
    if (!m_pChoixCommune) m_pChoixCommune = new CChoixCommune(code, this);
    CChoixCommune& c = *m_pChoixCommune;
    if (!c.isWindow() && !c.createModeless(0, false)) return 0;
    // The chooser is shared, so the code, the window to answer and its two control ids are set
    // again at each request, before Prepare runs.
    c.m_Code = code ? code : "";
    c.m_pDialGesUlme = this;
    c.m_pReponse = answer;
    c.m_IdCode = id1;
    c.m_IdNoms = id2;
    c.Prepare();
    c.show(sys::SW_SHOW);
    sys::setForegroundWindow(c.hwnd());
    return 1;
}

void CDialGesUlme::OnActivate(unsigned state)
{
    if (state != sys::WA_INACTIVE) m_StateFlags |= 0x100;
    else m_StateFlags &= ~0x100u;
}

int CDialGesUlme::MsgLancerAutocad(const char* text)
{
    if (vfVar.pAcadFunctions) return 1;
    std::string m = "Lancer Autocad\nVEK pour mettre à jour les menus\nOutils>>Gestion affaires>>GesULME (ou commande SG)\n";
    if (text) m += text;
    sys::messageBox(hwnd(), m, "GESULME", sys::MB_OK);
    return 0;
}

// ------------------------------------------------------------- databases

int CDialGesUlme::ChangeDatabase(const char* path)
{
    // The comparison ignores case, as Windows paths do. The path already in use, an empty one or a
    // null pvg gives 0 and changes nothing.
    if (!path || !*path || !pvg || sys::equalsNoCase(path, pvg->BaseGestion)) return 0;
    std::snprintf(pvg->BaseGestion, sizeof pvg->BaseGestion, "%s", path);
    show(sys::SW_MINIMIZE);
    // The old base is left in order: list, recordset, then g_CloseGesUlme. onInitDialog then
    // starts again with the new path already stored.
    m_ListAffaires.SetRecordSet(nullptr);
    if (m_pRsListe) m_pRsListe->Close();
    g_CloseGesUlme();
    onInitDialog();
    return 1;
}

void CDialGesUlme::OnDatabaseLocale()
{
    const std::string base = reglage("DataBase");
    if (base.size() >= 5 && pvg && !sys::equalsNoCase(base, pvg->BaseGestion)) ChangeDatabase(base.c_str());
}

void CDialGesUlme::OnDatabaseComplete()
{
    const std::string base = reglage("DataBase");
    if (base.size() < 4) return;
    // The full base is expected beside the local one: "G:\x\datas.mdb" gives
    // "G:\x\datas_COMPLETE.mdb".
    const std::string chemin = dossierDe(base) + "datas_COMPLETE.mdb";
    if (sys::fileExists(chemin) && !sys::isDirectory(chemin)) {
        ChangeDatabase(chemin.c_str());
        return;
    }
    char m[600];
    std::snprintf(m, sizeof m, "Probleme de DATABASE ; Fichier '%s' introuvable ou erronné", chemin.c_str());
    sys::messageBox(hwnd(), m, "GESULME", sys::MB_OK);
}

void CDialGesUlme::OnAutredatabase()
{
    const std::string initial = dossierDe(pvg ? pvg->BaseGestion : "") + "data*.mdb";
    std::string choisi;
    if (s_ChoixFichier) {
        if (!s_ChoixFichier(initial, choisi)) return;
    } else {
        CFileDialog d(1, "mdb", initial.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      "Fichiers ACCESS(*.mdb)|*.mdb|Tous|*.*||", this);
        d.m_ofn.lpstrTitle = "Autre Fichier GESULME Désiré :";
        if (d.DoModal() != ui::IDOK) return;
        choisi = d.GetPathName();
    }
    ChangeDatabase(choisi.c_str());
}

// ------------------------------------------------------------- affair menu

void CDialGesUlme::OnAffaireExplorerledossier()
{
    if (m_Affaire.empty()) return;
    // Only an existing folder is handed to the shell: never a file to run.
    const std::string dossier = dossierDe(trim(m_DialAffaire.itemText(IDC_AFF_DOSSIER)));
    if (!dossier.empty() && sys::isDirectory(dossier) && ouvre(dossier)) return;
    char service[600] = {};
    const CString affaire = GetAffaire(m_Affaire.c_str());
    if (Cchantier::Serv_dir(affaire.c_str(), service) > 0 && std::strlen(service) > 2 && sys::isDirectory(service))
        ouvre(service);
}

void CDialGesUlme::OnAffaireVoirBilanAffaire()
{
    char ancien[2001] = {};
    if (gets_ini("Tavik", "GESTION", "l", "ListAffaireParam", ancien, sizeof ancien) < 0) ancien[0] = 0;
    const std::string a = ancien;
    std::string queue;
    // The setting is a list split by character 1, and only its first part is replaced: for affair
    // 5402, "!5311", separator, "2024" becomes "!5402", separator, "2024". A stored text under 8
    // characters is dropped for blank parts.
    if (a.size() < 8) {
        queue = "\x01 \x01 \x01 \x01";
    } else {
        const std::size_t p = a.find('\x01');
        queue = p == std::string::npos ? std::string() : a.substr(p);
    }
    sets_ini("Tavik", "GESTION", "l", "ListAffaireParam", ("!" + m_Affaire + queue).c_str());
    std::string page = reglage("BilanAffaire");
    if (page.size() <= 3) page = "G:\\gestion\\ULME\\_GestionDesAffaires.htm";
    ouvre(page);
}

void CDialGesUlme::OnGeoportailLancergeoportail()
{
    CGesUlme::DeleteCGeoPortailDlg();
    CGesUlme::CGeoPortailDlg(hwnd(), -1);
}

void CDialGesUlme::OnGeoportailLancerGeoFoncier()
{
    CGesUlme::DeleteCGeoFoncierDlg();
    CGesUlme::CGeoFoncierDlg(hwnd(), -1);
}

// ------------------------------------------------------------- closing

void CDialGesUlme::OnBnClickedOk()
{
    if (ModifEnCoursOk()) onOK();
}

void CDialGesUlme::onOK()
{
    // The address is filled in before endDialog, while the pages still hold their values.
    RemplitAdresse();
    endDialog(ui::IDOK);
}

void CDialGesUlme::onCancel()
{
    // Escape reaches onCancel through a key message, and a key must not close the window: if the
    // message being translated is a key down, the cancel is dropped. Other cancels end the dialog.
    if (m_pMessage && m_pMessage->message == sys::WM_KEYDOWN) return;
    endDialog(ui::IDCANCEL);
}

bool CDialGesUlme::preTranslateMessage(sys::Msg& msg)
{
    const sys::Msg* avant = m_pMessage;
    // onCancel may look at the message only during this call. The former pointer is put back
    // afterwards, so nested calls keep the right value and no pointer to a finished message
    // remains.
    m_pMessage = &msg;
    const bool r = CDialog::preTranslateMessage(msg);
    m_pMessage = avant;
    return r;
}

void CDialGesUlme::OnClose()
{
    g_CloseGesUlme();
}

void CDialGesUlme::OnDestroy()
{
    m_Affaire.clear();
}

void CDialGesUlme::OnSize(int cx, int cy)
{
    if (!m_Tab.isWindow()) return;
    const ui::Rect fenetre = windowRect();
    const ui::Rect tab = m_Tab.windowRect();
    const int tw = tab.right - tab.left, th = tab.bottom - tab.top;
    // For a window 1000 wide, 984 by 600 inside, and a tab 400 wide, the tab starts at x 595,
    // while the list runs from 3 to 582 across and from 80 to 580 down.
    const int x = (fenetre.right - fenetre.left) - tw - 5;
    m_Tab.move({x, 0, x + tw, th});
    if (m_RecordButton.isWindow()) {
        const ui::Rect b = m_RecordButton.windowRect();
        const int bh = b.bottom - b.top;
        m_RecordButton.move({5, cy - bh, 5 + (b.right - b.left), cy});
    }
    if (m_ListAffaires.isWindow()) m_ListAffaires.move({3, 80, 3 + cx - tw - 5, 80 + cy - 100});
    m_Tab.SetRectangle();
}

LRESULT CDialGesUlme::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case ui::WM_SETCURSOR: {
        if (const ui::Hwnd sous = ControleSousCurseur(hwnd(), wParam)) {
            const int id = sys::getDlgCtrlID(sous);
            // WM_SETCURSOR comes with mouse movement; remembering the last control avoids writing
            // the same title again until the mouse reaches another one.
            if (id > 0 && id != m_DernierSurvol) {
                m_DernierSurvol = id;
                std::string titre;
                switch (id) {
                case IDC_E_NOAFFAIRE:
                    titre = "No d'affaire : '531;a53' >> Filtre les affaires commencant par '531' ou 'a53' Le filtre "
                            "sur le Texte s'ajoute";
                    break;
                case IDC_E_TXTRECHERCHE:
                    titre = "En plus du No Affaire ; Vérifie que ce Texte Figure dans : Titre Affaire ou Note ou Nom "
                            "Rue ou Titre Chantier ou Nom/Nom2 Client";
                    break;
                case IDC_B_RECHERCHE: titre = "Permet une recherche Avancée sur des critères trè ciblés"; break;
                case IDC_B_SUPFILTRE: titre = "Afficher toutes les AFFAIRES"; break;
                case IDC_B_EDITFILTRE: titre = "Pour les spécialiste ; Edition personalisée du Fitre"; break;
                case ui::IDOK:
                    titre = "Sortie de ce Programme par Validation de l'affaire Courante :'" + m_Affaire + "'";
                    break;
                default: titre = std::string("DATABASE GESULME:'") + (pvg ? pvg->BaseGestion : "") + "'"; break;
                }
                setText(titre);
            }
        }
        break;
    }
    case ui::WM_ACTIVATE: OnActivate(static_cast<unsigned>(wParam & 0xFFFF)); break;
    case ui::WM_SIZE: {
        if (!ui::getWindowRgn(hwnd()).empty()) ui::setWindowRgn(hwnd(), {}, false);
        const LRESULT r = CDialog::windowProc(message, wParam, lParam);
        OnSize(static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF));
        return r;
    }
    case ui::WM_CLOSE: OnClose(); break;
    case ui::WM_DESTROY: OnDestroy(); break;
    default: break;
    }
    return CDialog::windowProc(message, wParam, lParam);
}

// ------------------------------------------------------------- modal runs

int OuvreGesUlmeModal(const char* filtre)
{
    AFX_MANAGE_STATE(TavikgenModuleState());
    CDialGesUlme d(nullptr);
    // Set before doModal, because onInitDialog fills the list from this filter.
    d.m_Filtre = filtre ? filtre : "";
    return static_cast<int>(d.doModal());
}

int GetAdresseAffaire(ADR& record, const char* reference)
{
    AFX_MANAGE_STATE(TavikgenModuleState());
    std::string ref;
    for (const char* c = reference ? reference : ""; *c; ++c) {
        ref += *c;
        if (*c == '\'') ref += '\'';
    }
    CDialGesUlme d(nullptr);
    // Longer than two characters, this filter runs the affairs query and its first row is
    // selected, which shows the affair on the pages. m_pAdr makes the clients page come first, and
    // record must stay alive for the whole run. A null reference searches for an empty number.
    d.m_Filtre = "WHERE REF_ARC='" + ref + "'";
    d.m_pAdr = &record;
    return static_cast<int>(d.doModal());
}

void CDialGesUlme::OnGesulmeLambert93() { GesulmeLambert93(); }
