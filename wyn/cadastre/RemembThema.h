// Thematic plans of land consolidation: the engine of a run (output,
// database, style table, legend entries), the contour of one parcel around
// a point drawn in its theme's line style, and the legend that ends a run.
//   Sides: 0 soil classes, 1 old parcels, 2 new parcels (the applications
//   found by the integration).
//   Outputs: a binary DXF on write channel 1 (".DXF" added to a name
//   without extension), or a zone of the drawing: a text "$NAME$..." whose
//   entities go to that zone's layers through ZON, kept and restored.
//   Legend entries: a table "$RembrCreer" of dynamic elements keyed by one
//   kind byte (1 class, 2 account folio, 4 farmer "%05d", 8 theme or line
//   style) and the key text; value "style" or "style!text".
//   The dialog (template 171) gathers a run's settings, integrates the
//   drawing into a project (<INTEGRE>) and starts the plans: from the
//   drawing's centroid blocks (CREER THEMATIQUE, with the optional grouping
//   of contiguous parcels of one owner into islands) or from rows of the
//   database list. The handlers that need the editor end it with -100 and
//   SRTHEMA shows it again, members kept.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/cad/Object.h"
#include "platform/db/Value.h"
#include "platform/ui/Dialog.h"
#include "widgal/mfc/CComboBox.h"
#include "widgal/widgets/CVekListCtrl.h"
#include "wyn/cadastre/Remembrement.h"

struct _UENT;
struct Application;
struct Couche;
struct Projet;
struct wau_jeu;
class CTbl;

// The line-style name of a style text: the part after the first ';', the
// whole text without one ("2;LPARC" LPARC). Empty for null.
std::string thema_style_nom(const char* style);
// The point of a text "x,y" (z 0.0); unread coordinates stay 0.0. The
// number of coordinates read.
int thema_lit_xy(const char* texte, double point[3]);
// A legend value split at its first '!' into style and text, in a
// 1000-byte buffer that starts as "SCO001" (kept for a null value);
// without '!', both are the whole buffer.
void thema_legende_valeur(const char* valeur, std::string& style, std::string& texte);
// The style of a database legend row as drawn: the part after the first
// ';' when that ';' is not the first character, else the whole style.
std::string thema_style_legende(const std::string& style);

namespace cad {
class Document;
}

// Template 171 and its controls.
constexpr int IDD_REMEMB_THEMA = 171;
enum : int {
    IDC_THEMA_MODE_INTEG = 1191, IDC_THEMA_WAU = 1032, IDC_THEMA_INTEGRE = 1291, IDC_THEMA_PROJET = 1179,
    IDC_THEMA_INSERE_CHT = 1189, IDC_THEMA_ETAT_BASE = 1193, IDC_THEMA_RESULTAT = 1186,
    IDC_THEMA_CHOIX_RESULTAT = 1148, IDC_THEMA_LEGENDE = 1184, IDC_THEMA_FICHIER_LEGENDE = 1002,
    IDC_THEMA_CHOIX_LEGENDE = 1150, IDC_THEMA_CREER = 1181, IDC_THEMA_THEME = 1183, IDC_THEMA_MODE_DONNEES = 1064,
    IDC_THEMA_GROUPE = 1185, IDC_THEMA_TYPE_LISTE = 1199, IDC_THEMA_TRI_NOMS = 1202, IDC_THEMA_FILTRE = 1203,
    IDC_THEMA_LISTE = 1201, IDC_THEMA_ANCIENNES = 1195, IDC_THEMA_NOUVELLES = 1198, IDC_THEMA_AIDE = 1036,
    IDC_THEMA_BILAN = 1194,
};
// The dialog's result that asks SRTHEMA to show it again.
constexpr int THEMA_REOUVRE = -100;

// SRTHEMA: the drawing's thematic maps dialog, shown again as long as it
// ends with -100.
void SRTHEMA();

class CDialRemembThema;
// The thematic maps dialog of a drawing (null: the current one): made on
// first use, kept until the drawing goes.
CDialRemembThema* rememb_thema_de(cad::Document* doc, bool creer);
// Deletes the drawing's dialog (null: the current drawing's), if any.
void rememb_thema_supprime(cad::Document* doc);

class CDialRemembThema : public ui::Dialog {
public:
    explicit CDialRemembThema(ui::Hwnd parent = 0);
    ~CDialRemembThema() override;
    CDialRemembThema(const CDialRemembThema&) = delete;
    CDialRemembThema& operator=(const CDialRemembThema&) = delete;

    // A run's preparation, the steps asked by the bits of masque (callers
    // pass -1): 1 output opened, 2 database opened (line types confirmed
    // once), 4 style table loaded, 8 legend table made, 16 integration
    // done. 1 go on, 0 stop (message shown).
    int Prepare(int masque);
    // The contour of the side's application around a point written to the
    // output with its style, its legend entry recorded. 1 drawn, 0 none
    // (no application, no contour, nothing written or an error). While
    // grouping (m_Passe): -3 pass 1 marked, -2 a parcel of an island drawn
    // before, -1 the island's outline drawn.
    int Contour(int cote, const double point[3], const char* style, const char* cle, const char* texte,
                const char* calque);
    int ContourXY(int cote, const char* xy, const char* style, const char* cle, const char* texte,
                  const char* calque);
    // The parcels of an account folio (side 2: PNouvelles.NFolio, else
    // PApport.AFolio) or of a farmer number (NExploitant, AExploitant)
    // drawn around their centroid texts. Key: byte 2 + folio, byte 4 +
    // "%05d", or with a theme byte 8 + theme (an empty text then the
    // theme). The contours drawn; 0 for an empty folio or a number below 1.
    int ThemeFolio(int cote, const char* folio, const char* style, const char* texte, const char* theme);
    int ThemeExploitant(int cote, int32_t numero, const char* style, const char* texte, const char* theme);
    // The record written to the current output: 1 written or created, 0
    // neither.
    int Sortie(_UENT* record, int canal);
    // Closes the result output, stores the zone objects of the run in
    // lizoom and, when asked, draws the legend. The entries drawn.
    int Legendes();
    // One legend entry at m_PosLegende: the box's write result.
    int DessineLegende(const char* style, const char* texte);

    // The style table of the runs, when the dialog loaded it itself.
    void LibereWau();

    void doDataExchange(ui::DataExchange& dx) override;
    bool onInitDialog() override;
    // The project m_Projet names ("**Courant**..." the current one), null
    // unless it has an integration application ("projet invalide " shown
    // when asked).
    Projet* ProjetChoisi(int bMessage);
    // The "...." buttons: a file chosen for that combo.
    void ChoisitFichier(int nCombo);
    // Theme kind chosen: the default output names.
    void OnTheme();
    // <INTEGRE>: the drawing's entities into the project's integration
    // application, the parcel and class applications looked up.
    void OnIntegre();
    // CREER THEMATIQUE: the plan from the drawing's centroid blocks.
    void OnCreerThematique();
    // The label block of an island (kind, point, number); null when none.
    _UENT* BlocIlot(int type, const double point[3], int numero);
    // The database list of m_TypeListe.
    void RemplitListe();
    // The selected rows drawn for a side (1 old, 2 new parcels); the
    // contours drawn.
    int ThemeListe(int cote);

    int m_bRemplirListe = 0;
    wau_jeu* m_pWau = nullptr;
    CString m_NomWauCharge;
    CRemembrement m_Rememb;
    CString m_NomWau;
    CString m_Projet;
    CTbl* m_pTableCreees = nullptr;
    CCentroRememb* m_pCentro = nullptr;
    int m_NbVecteurs = 0;
    int m_TypeTheme = 0;
    int m_Passe = 0;
    Couche* m_pCoucheTempo = nullptr;
    int m_NbGroupes = 0;
    int m_LegendesUtilisees = 0;
    std::vector<uint32_t> m_ExploitantsGroupes;
    std::vector<std::string> m_FoliosGroupes;
    double m_PosLegende[3] = {0, 0, 0};
    CString m_Groupe;
    CString m_FichierResultat;
    std::vector<cad::ObjectId> m_IdsCrees;
    CString m_FichierLegende;
    CString m_SortieCourante;
    int m_bLegende = 0;
    Application* m_pAppAnciennes = nullptr;
    Application* m_pAppNouvelles = nullptr;
    Application* m_pAppClasses = nullptr;
    CString m_ModeIntegration = "T";
    CString m_ModeDonnees = "T";
    CVekListCtrl m_Liste;
    int m_bTriNoms = 0;
    CString m_Filtre;
    ui::Window m_BtnAnciennes, m_BtnNouvelles;
    int m_TypeListe = 0;
    // The contours drawn by the current run (Contour answers 1 or -1).
    int m_NbContours = 0;
    // The last run's result, shown again when the dialog reopens.
    CString m_Bilan;
    // The names the list kinds 3 and 4 offered (only those are opened).
    std::vector<std::string> m_SourcesListees;

private:
    // The grouping step of Contour on the contour found in the grouping
    // layer: -3, -2 or 0 (go on and draw the island's outline).
    int Groupe(_UENT* contour, const double point[3]);
    int Centroide(_UENT* record, int& contours);
    // The layer the contour search follows for a side's layer or
    // application; null when none.
    Couche* CoucheContours(void* ou);
    void LibereCopies();
    std::map<void*, Couche*> copies_;  // applications of several layers, copied for the run
    CComboBox combo_wau_, combo_projet_, combo_resultat_, combo_legende_;
    bool wau_a_nous_ = false;  // m_pWau loaded here (never a set of the carto parameters)
    int parcelles(int cote, const char* colonne, const db::Value& valeur, const std::string& cle,
                  const char* style, const char* texte);
    int ecrit_legende(const std::string& cle, const std::string& style, const std::string& texte, int reponse);
};
