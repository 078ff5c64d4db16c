// CDialGesUlme: the office-management window (template 145, menu 150): the
// list of the office's affairs (or of its services), the selected affair
// in four pages (affair, clients, parcels, centroids), the filters, the
// choice of the office database, and the commands that draw affairs in the
// CAD host or in a web map, or open the map portals.
//
//   List (UpdateListAffaires): m_Filtre longer than 2 characters lists the
//   affairs "SELECT REF_ARC,VAL_ALP as Commune,* FROM GAFFAIRES LEFT JOIN
//   GCommunes ... " + m_Filtre + ";" (row 0 made current), else the
//   services (no row current). The statement must stay one read-only
//   SELECT: a filter that would add a second statement is refused (the
//   console line "GESULME : filtre refusé", the list left empty, the
//   database untouched), whoever typed it ("Edit FILTRE" included).
//   Filters (the builder behind edits 1123, 1124 and box 1134): every
//   typed text reaches SQL only through GetSqlFiltre (Requetes.h), quoted.
//   "SELAFF" of a map page selects by reference with the reference as a
//   literal (a double quote inside doubled).
//   Hover help: WM_SETCURSOR over a child control puts its help text in
//   the caption (table in the .cpp).
//   Explorer: "Explorer l'Affaire" opens only an existing folder (the
//   affair page's folder, else the service folder), by the folder type.
//   Singleton: the first instance made while g_FirstCDialGesUlme is empty
//   stands there until it is destroyed (the modeless window of CGesUlme,
//   or a private modal one made while there is none).
//   The drawing operations (DrawCentro, DrawCht, DrawAffaires,
//   FilterMinMaxObj and the two drawing menu handlers) live in
//   DessinAffaires.cpp.
// Threads: the user-interface thread that made the window.
#pragma once

#include <cstdint>
#include <string>

#include "tavikgen/api.h"
#include "tavikgen/office/CDialAffaire.h"
#include "tavikgen/office/CDialCentros.h"
#include "tavikgen/office/CDialClients.h"
#include "tavikgen/office/PagesGesUlme.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "widgal/dbwidgets/CAdoListCtrl.h"
#include "widgal/dbwidgets/CRecordButton.h"
#include "widgal/widgets/CMyTabCtrl.h"
#include "widgal/widgets/CRetEdit.h"
#include "widgal/mfc/ModuleState.h"
#include "widgal/widgets/uitypes.h"

class ADR;
class CDialGesUlme;
class CChoixCommune;

// Template, menu and controls of the window.
constexpr int IDD_GESULME = 145;
constexpr int IDR_MENU_GESULME = 150;
constexpr int IDC_LISTE_AFFAIRES = 1099, IDC_TAB_GESULME = 1100, IDC_B_RECHERCHE = 1102, IDC_B_SUPFILTRE = 1151,
              IDC_B_EDITFILTRE = 1152, IDC_RECORDBUTTON = 1157, IDC_E_NOAFFAIRE = 1123, IDC_E_TXTRECHERCHE = 1124,
              IDC_PASARCHIVE = 1134;
// Menu 150.
constexpr int ID_DATABASE_LOCALE = 32792, ID_DATABASE_COMPLETE = 32791, ID_AUTRE_DATABASE = 32790,
              ID_GESULME_LAMBERT93 = 32793, ID_CORELLE_EDIGEO = 32786, ID_EXPORT_GEOFONCIER = 32784,
              ID_AMENAGE_GEOFONCIER = 32794, ID_AFFAIRE_EXPLORER = 32776, ID_AFFAIRE_BILAN = 32777,
              ID_LANCER_GEOPORTAIL = 32779, ID_LANCER_GEOFONCIER = 32795, ID_DRAW_SELECT_ACAD = 32782,
              ID_DRAW_ECRAN_ACAD = 32781;

// The list of the window: a recordset view that asks its dialog before the
// current row is left, and shows the row chosen.
class TAVIKGEN_API CAdoListGesUlme : public CAdoListCtrl {
public:
    CDialGesUlme* m_pDialGesUlme = nullptr;
    int onSubItemChange(int item, int col) override;
    void onSubItemChanged(int prevItem, int prevColumn) override;
    std::string_view typeName() const override { return "CAdoListGesUlme"; }
};

class TAVIKGEN_API CDialGesUlme : public CDialog {
public:
    explicit CDialGesUlme(CWnd* parent = nullptr);
    ~CDialGesUlme() override;
    CDialGesUlme(const CDialGesUlme&) = delete;
    CDialGesUlme& operator=(const CDialGesUlme&) = delete;

    // ---- members, in declaration order
    std::uint32_t m_StateFlags = 0;  // 2: services listed; 0x100: active
    std::uint32_t m_BusyFlags = 0;   // 1: database update running; 2: refresh running
    CString m_CommuneCourante;
    CGesUlmeRecherche* m_pRecherche = nullptr;
    CChoixCommune* m_pChoixCommune = nullptr;
    HINSTANCE m_hResBitmaps = nullptr;  // the module holding "BZOOMU" (null: none)
    CString m_Filtre;
    ADR* m_pAdr = nullptr;
    CDialAffaire m_DialAffaire;
    CDialClients m_DialClients;
    CDialParcelles m_DialParcelles;
    CDialCentros m_DialCentros;
    CAdoListGesUlme m_ListAffaires;
    CMyTabCtrl m_Tab;
    MyRecordsetPtr* m_pRsListe = nullptr;
    CString m_Affaire;
    std::uint32_t m_ModifAffaire = 0;
    CRecordButton m_RecordButton;
    CRetEdit m_EditNoAffaire;
    CRetEdit m_EditTxtRecherche;

    static CString m_GeofError;
    static CString m_GeomCreateur;

    // ---- the surveyors' portal (Geofoncier.cpp)
    // Sends one affair (flags 1: errors in a box); the replies.
    static CString SendGeofoncier(const char* reference, int flags);
    // The dossier's text and its documents' texts; offers to open the PDFs.
    static CString ReadGeofoncier(const char* reference, int inutilise);
    // Sends the affairs of a query (empty: those modified since sent) or of
    // a stored query or table named so (flags 1: boxes): the number sent
    // without error, -1 without office database, -3 when it cannot be opened.
    static int AffaireExportVersGeoFoncier(const char* requete, int flags);
    void OnAffaireExportVersGeoFoncier();
    // Converts the office and cadastre databases to Lambert 93 (Lambert93.h).
    void OnGesulmeLambert93();
    // Sends a land-consolidation file to the portal (Geofoncier.cpp): one
    // dossier per commune (COMMUNES, Ccodep + Ccocom of 5 characters) and
    // kind chosen (PApport, then PNouvelles), "<number>_R%03d" with the
    // three-digit counter of EnvoiDossier for the second; the outline is
    // the box of the centres read, none when no centre was read.
    void OnAmenageAccessExportGeoFoncier();
    // Fills missing parcel centres from CentroidesEdigeo
    // (CorrelationEdigeo.cpp): the standard query, or a stored query or
    // table named by the user (a name the database does not hold is
    // refused as a failed opening); the affairs concerned stamped once
    // (DAT_AURIGE), their reference bound. Rows of a query that cannot be
    // written (a join) are written on GPARCELLES by their INDEX.
    void onCorelleCentrosAvecEdigeo();
    // The current affair stamped as modified now: 1, else 0.
    int UpdateDAT_DERMOU();

    // ---- parties and the address record (Intervenants.cpp)
    // m_pAdr added as a party of the affair (AjouteAdresseAffaire).
    int SetAdresseToAffaire(const char* reference, const char* texte);
    // m_pAdr filled from the clients page's party and the current affair;
    // database errors are swallowed.
    void RemplitAdresse();

    // ---- operations
    int ModifEnCoursOk();
    int UpdateDatabase();
    void UpdateDialog(const char* affaire);
    void UpdateButtons();
    int UpdateListAffaires();
    void InitButton(CDialog* page, int id, const char* name);
    void InitAcadButton(CDialog* page, int id, const char* name, int mode);
    int GetCommune(const char* code, CWnd* answer, int id1, int id2);
    int MsgLancerAutocad(const char* text);
    int ChangeDatabase(const char* path);
    void OnEndRecherche(int result);
    // The filter of the edits 1123, 1124 and the box 1134 (no list rebuild).
    static CString FiltreAffaires(const std::string& numeros, const std::string& texte, bool pasArchive);
    // Runs the filter builder over the controls; rebuilds when it changed.
    void AppliqueFiltre();

    // ---- drawing (DessinAffaires.cpp)
    int DrawCentro(MyRecordsetPtr& rs, int where);
    int DrawCht(MyRecordsetPtr& rs, int where, int what, long* box);
    int DrawAffaires(int where, int what, double* box);
    static int FilterMinMaxObj(CString& objet, long* box, int keep);
    void OnDrawSelectAffairesToAcad();
    void OnDrawAffairesInScrAcad();

    // ---- map-page commands (CGesUlme.cpp)
    CString GesulmeCmde(const char* commande, const char* argument);

    // ---- menu and buttons
    void OnDatabaseLocale();
    void OnDatabaseComplete();
    void OnAutredatabase();
    void OnAffaireExplorerledossier();
    void OnAffaireVoirBilanAffaire();
    void OnGeoportailLancergeoportail();
    void OnGeoportailLancerGeoFoncier();
    void OnBnClickedBRechercheAffaires();
    void OnBnClickedOk();
    void OnBnClickedBSupFiltre();
    void OnBnClickedBEditFiltre();

    // ---- window
    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override;
    void doDataExchange(ui::DataExchange& dx) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    // WM_ACTIVATE's state (low word): bit 0x100 of m_StateFlags set while
    // the window, or its modeless commune chooser, is the active one.
    void OnActivate(unsigned state);
    bool preTranslateMessage(sys::Msg& msg) override;
    std::string_view typeName() const override { return "CDialGesUlme"; }

    // Where "Explorer l'Affaire" and "Voir Bilan" hand a path to the shell
    // (sys::openDocument when null). Tests put a recorder here.
    static bool (*s_Ouvre)(const std::string& path);
    // Where "Ouvrir Autre database" asks for a file (the file dialog when
    // null): true with the chosen path.
    static bool (*s_ChoixFichier)(const std::string& initial, std::string& chosen);

private:
    void OnSize(int cx, int cy);
    void OnClose();
    void OnDestroy();
    int m_DernierSurvol = 0;  // the control hovered last
    int m_ServicesAvant = -1;  // the list's mode at the previous refresh
    const sys::Msg* m_pMessage = nullptr;  // the input message being handled
};

// A private office-management window run modally on a list filter (the
// chantier dialog's "GESULME"): its end code.
TAVIKGEN_API int OuvreGesUlmeModal(const char* filtre);
// The choice of an affair's party for an address record ("$A$" + reference
// of ADR::GetAdresse): the window run modally on that affair, the record
// attached; its end code.
TAVIKGEN_API int GetAdresseAffaire(ADR& record, const char* reference);

// An address record added as a party of an affair, unless it is one (the
// address-book side's ADR::SetAdresse): 0 added or completed (a row of
// that address without a person takes the person), 1 already a party, -1
// empty reference, -2 office database not open or not written, -3 no
// address number above 0, -10 no such affair. A non-empty text becomes the
// record's address text (and its person text when that is empty). Every
// value is bound.
TAVIKGEN_API int AjouteAdresseAffaire(ADR& record, const char* reference, const char* texte);

// The process's modeless instance (or a private modal one while there is
// none); null when there is none.
extern TAVIKGEN_API CDialGesUlme* g_FirstCDialGesUlme;
