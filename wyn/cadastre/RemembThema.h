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
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cad/Object.h"
#include "platform/db/Value.h"
#include "wyn/cadastre/Remembrement.h"

struct _UENT;
struct Application;
struct Couche;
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

class CDialRemembThema;
// The thematic maps dialog of a drawing (null: the current one): made on
// first use, kept until the drawing goes.
CDialRemembThema* rememb_thema_de(cad::Document* doc, bool creer);
// Deletes the drawing's dialog (null: the current drawing's), if any.
void rememb_thema_supprime(cad::Document* doc);

class CDialRemembThema {
public:
    CDialRemembThema();
    virtual ~CDialRemembThema();
    CDialRemembThema(const CDialRemembThema&) = delete;
    CDialRemembThema& operator=(const CDialRemembThema&) = delete;

    // A run's preparation, the steps asked by the bits of masque (callers
    // pass -1): 1 output opened, 2 database opened (line types confirmed
    // once), 4 style table loaded, 8 legend table made, 16 integration
    // done. 1 go on, 0 stop (message shown).
    int Prepare(int masque);
    // The contour of the side's application around a point written to the
    // output with its style, its legend entry recorded. 1 drawn, 0 none
    // (no application, no contour, nothing written or an error).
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

private:
    bool wau_a_nous_ = false;  // m_pWau loaded here (never a set of the carto parameters)
    int parcelles(int cote, const char* colonne, const db::Value& valeur, const std::string& cle,
                  const char* style, const char* texte);
    int ecrit_legende(const std::string& cle, const std::string& style, const std::string& texte, int reponse);
};
