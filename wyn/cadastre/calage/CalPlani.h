// CCalPlani: the calibration ("calage") of cadastral sheets and raster
// images: sheets (CFeuille) with their measures (CMesure), the table of
// numbered terrain points (CElementPoint), the plane least squares of one
// sheet and of a block of sheets, and the .CAL, .XYZ and .TXT files.
//   Transform of a sheet, local (x, y) to terrain (X, Y), metres:
//     X = A·x + B·y + Tx ; Y = C·x + D·y + Ty
//   coefficients held in the order A, B, Tx, C, D, Ty. Local coordinates
//   are drawing units for a digitised sheet, pixels for an image sheet
//   (CoefAcad then maps pixels to drawing units).
//   Types: 1 HELMERT (C = -B, D = A), 2 RECTANGLE (A = K·D, C = -K·B),
//   3 AFFINE, 4 ROTA+TRANS (scale imposed), 5 TRANSLATION; 0 is the empty
//   entry of the type list and is never estimated.
//   Messages go to the command line (_print); boxes through sys::messageBox.
//   Files: Windows-1252 text with CR LF line ends; the .CAL file is
//   replaced atomically.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fundal/numerics/Matrice.h"
#include "platform/cad/Object.h"
#include "widgal/tables/CElement.h"
#include "wyn/cadastre/calage/Creux.h"

class CTbl;
namespace ui {
class Dialog;
}
// Deletes the dialog's window through the function its maker installs, so
// that the computations build without the window code.
struct CalFenetreDetruit {
    static inline void (*detruit)(ui::Dialog*) = nullptr;
    void operator()(ui::Dialog* d) const
    {
        if (detruit) detruit(d);
    }
};

// Names of the transform types and point kinds (index 0 empty), and the
// unknowns of each transform type.
extern const char* const cal_types_calage[6];
extern const char* const cal_types_point[5];
extern const int cal_inconnues[6];

enum : int { CAL_HELMERT = 1, CAL_RECTANGLE = 2, CAL_AFFINE = 3, CAL_ROTATRANS = 4, CAL_TRANSLATION = 5 };
enum : int { PT_FIXE = 1, PT_NUMEROTE = 2, PT_TRANSFERT = 3, PT_CALCUL = 4 };

class CCalPlani {
public:
    class CMesure {
    public:
        cad::ObjectId m_Lien;   // the link line or blocking polyline
        cad::ObjectId m_Texte;  // the number text of the link
        // Negative: inactive, kept but out of every computation.
        std::int32_t m_Numero = 0;
        std::int32_t m_Feuille = 0;
        double x = 0, y = 0;  // local
        double X = 0, Y = 0;  // terrain; X = 0: none given
        std::int8_t m_Genre = 0;
        double m_Poids = 0;
        double eX = 0, eY = 0, eD = 0;  // computed minus given
        std::int32_t m_Selection = 0;

        // Number >= 0, a terrain point, a kind below Calcul.
        bool active() const { return m_Numero >= 0 && X != 0 && m_Genre < PT_CALCUL; }
    };

    class CFeuille {
    public:
        CFeuille();

        std::string m_Chemin;  // DRIVE\FOLDER\NAME.CAL, upper case
        std::vector<std::unique_ptr<CMesure>> m_Mesures;
        std::string m_Service, m_Operateur, m_Commune, m_NomFeuille;
        std::string m_NomImage = "Digit";
        std::string m_CalqueImage;
        double m_FacteurEchelle = 1.0;
        cad::ObjectId m_Image;
        double m_Coef[6] = {};                   // A, B, Tx, C, D, Ty
        double m_CoefAcad[6] = {1, 0, 0, 0, 1, 0};  // pixels to drawing
        std::int32_t m_Echelle = 0;
        double m_Tolerance = 0;
        double m_Emq = 0;
        std::int32_t m_Index = 0;
        std::int32_t m_Type = CAL_HELMERT;
        std::int32_t m_Selection = 0;
        // Working values of the estimation: scale norm, ratio K, first
        // unknown column, centre, effective type, usable measures.
        double m_s = 0, m_K = 0;
        std::int32_t m_Colonne = 0;
        double m_x0 = 0, m_y0 = 0;
        std::int32_t m_TypeEffectif = 0;
        std::int32_t m_NbMesures = 0;

        double& A() { return m_Coef[0]; }
        double& B() { return m_Coef[1]; }
        double& Tx() { return m_Coef[2]; }
        double& C() { return m_Coef[3]; }
        double& D() { return m_Coef[4]; }
        double& Ty() { return m_Coef[5]; }

        // point (x, y, in place) through coef (null: the calibration).
        void VersTerrain(double* point, const double* coef = nullptr) const;
        // The inverse, in place; a set of determinant 0 leaves the point as
        // it is (one line printed).
        void VersLocal(double* point, const double* coef = nullptr) const;
        // Smallest number from 1 up that no measure holds (absolute).
        int NumeroLibre() const;
        // The first measure of absolute number |n|, or null.
        CMesure* ChercheMesure(int n) const;
        // Flags 8, 4, 2, 1 (see the implementation); the number of measures.
        int CalculeEcarts(int flags);
        // Bubble sort on the remembered column of the measures list (0:
        // order kept).
        void TrieMesures(int colonne);
        // The .CAL file's name without folder and extension.
        std::string NomFichier() const;
        // Binds the sheet to its image: CoefAcad and the scale factor from
        // the image's orientation and definition; 0 (CoefAcad the
        // identity) when there is no image or it cannot be bound.
        int AssocieImage();
        // Re-orients the image by the calibration (it then lies in terrain
        // coordinates); 1 when done.
        int AppliqueAImage();
    };

    class CElementPoint : public CElement {
    public:
        std::int32_t m_Numero = 0;
        double X = 0, Y = 0, Z = 0;  // Z 9999.9: no height
        std::int32_t m_Genre = 0;
        std::int32_t m_NbMesures = 0;
        double m_SommePoids = 0;
        std::int32_t m_Inconnue = 0;  // block compensation column of X, 0 none
    };

    CCalPlani();
    ~CCalPlani();
    CCalPlani(const CCalPlani&) = delete;
    CCalPlani& operator=(const CCalPlani&) = delete;

    // --- One sheet (least squares).
    // Number of unknowns, 0 when the sheet is not estimated (type 0, too few
    // active measures, or a singular system: coefficients then unchanged).
    int CalculeFeuille(CFeuille* f, int colonne);
    void EquationsFeuille(CFeuille* f);
    double CorrigeFeuille(CFeuille* f);
    // Adds the row m_Ligne (misclosure m_l, weight m_p) over count columns
    // from first; j > 0 ties it to a point unknown.
    void AjouteObservation(int premiere, int nombre, int j);
    int ControleProximite(CFeuille* f);
    int MoyennePoints(bool selectionSeule);
    void ReporteCoordonnees();
    CElementPoint* Point(int numero, bool creer);

    // --- Block compensation of the selected sheets. 1 when it converged,
    // 0 stopped (too few measures, singular, no convergence).
    int CalculBloc();
    // Where each of the block's taille unknowns acts on the ground (once the
    // columns are given): a sheet's parameters at the mean of its active
    // measures, a shared point at its own; NaN where nothing says.
    std::vector<CalCreux::Position> PositionsBloc(int taille) const;
    // The block listing (written by CalculBloc when asked).
    bool ListingBloc(const std::string& chemin);

    // --- Files.
    // 1 when written; into out (no backup, no message) when given.
    int EcritCal(CFeuille* f, std::string* out = nullptr);
    // Flag 1: drop the sheet when the file is missing.
    CFeuille* LitCal(const char* chemin, int flags);
    int RetireFeuille(const std::string& chemin);
    // .XYZ and .TXT readers and writer on a named file (the dialog's
    // commands choose the file): counts read or written, -1 not opened.
    int LitPointsXYZ(const std::string& chemin);
    int EcritPointsXYZ(const std::string& chemin);
    int LitLiensTXT(CFeuille* f, const std::string& chemin);
    // The listings of the selected sheets (written, then given to the
    // editor when edit is set): true when written.
    bool ListingEcran(const std::string& chemin, bool editer = true);
    bool ListingCal(const std::string& chemin, bool editer = true);

    // --- The dialog (Dialogue.cpp). Without its window the operations
    // work on the records alone: the current sheet stands for the focused
    // row, the sheets' selected flags for the selected rows.
    // The sheet of the focused row of the sheets list, or null; its image
    // binding refreshed first when bAssocie.
    CFeuille* FeuilleCourante(int bAssocie = 1);
    // Fields read back; every sheet whose .CAL file name (no folder, no
    // extension) equals nom without regard to case selected, the others
    // not; the last match made current and returned (null: none).
    CFeuille* SelectionneFeuille(const char* nom);
    // The fields and lists of the scope (4 sheets list, 2 measures list, 1
    // fields) rewritten when the window exists.
    void Rafraichit(int portee = 7);
    // Fields read back; the .CAL file of the current zone's file read (a
    // sheet made even without the file), bound to its image, made current;
    // everything refreshed. The sheet, or null when the current zone names
    // no file.
    CFeuille* CalageZoneCourante();
    // Whether f is one of the sheets (pointers kept by callers may outlive
    // a sheet).
    bool Existe(const CFeuille* f) const;
    // Fields read back, the action stored for SCALCMDE, the window hidden,
    // SCALCMDE sent to the current document.
    void LanceAction(int action);
    // Each selected sheet estimated alone and checked for proximity; the
    // dialog refreshed.
    void CalculeSelection();
    // Every sheet's (the selected ones', last first) .CAL written; the
    // images oriented when the user agrees.
    void SauveTout();
    void SauveSelection();
    // The dialog's file commands: the file chosen in a file dialog.
    void ChargeCal();
    void ChargePointsXYZ();
    void SauvePointsXYZ();
    void ChargeLiensTXT();
    // Each selected sheet's image oriented by its calibration, last first.
    void AppliqueAuxImages();

    // --- Measures entered in the drawing (LiensMesures.cpp); each returns
    // the number of measures (points) made. The dialog is hidden meanwhile.
    // Modes 1 pairs, 2 terrain number then image point, 3 image point for
    // the given point, 4 image and terrain points again for it. Without a
    // sheet the current one.
    int SaisieMesures(int mode, const CElementPoint* point = nullptr, CFeuille* f = nullptr);
    // Link lines (or two-vertex polylines) and their number texts.
    int AjouteLiens();
    // Every distinct vertex of the polylines, image and terrain alike.
    int AjouteLiensBloquage();
    // The links and numbers of the selected sheets drawn.
    int DessineLiens();
    // Terrain points of the table from number texts.
    int PointsSelonTextes();
    // An image point asked for every point of the table on the image that
    // the sheet has no measure of (in a number range asked when plage).
    int MesuresAutomatiques(bool plage);
    // The selected measures picked again (mode 3, or 4 with the terrain).
    int Repointe(int mode);
    // An image point asked for every selected number text on the image.
    int MesuresSelonTextes();
    // --- Images and entities (LiensImages.cpp).
    // Sheets made or read again from selected images (their zone's .CAL
    // file), bound to them; the number of sheets.
    int CalageImages();
    // The current sheet's calibration applied to entities (the selection
    // given, or one asked): mode 0 moved, 2 copied, 258 copied by the
    // inverse (terrain to local); 1 and 3 hand the measures and the
    // selection to the elastic transformation (moved, copied). The links
    // and number texts of the sheet's measures are left out. The number of
    // entities handled.
    int TransformeEntites(int mode, const std::int64_t* selection = nullptr);

    // The status of the last point or number asked (RTNORM, RTCAN).
    int m_StatutSaisie = 5100;

    // Sheets, in the order of the sheets list's array.
    std::vector<std::unique_ptr<CFeuille>> m_Feuilles;
    std::unique_ptr<CTbl> m_Points;
    // The current sheet and measure (null: none).
    CFeuille* m_pFeuille = nullptr;
    CMesure* m_pMesure = nullptr;

    // Dialog fields the computations and readers use.
    int m_nType = CAL_HELMERT;
    int m_nEchelle = 1000;
    std::string m_sCommune, m_sService;
    bool m_bCalculAuto = true;
    double m_TolProxi = 2.0;
    int m_ColonneTri = 0;  // last sort column of the measures list
    // The other fields of the dialog (sheet, then measure).
    std::string m_sChemin, m_sOperateur, m_sNomFeuille;
    double m_Emq = 0, m_Tolerance = 0;
    double m_Coef[6] = {};
    int m_nNumero = 0, m_nGenre = PT_FIXE;
    double m_Poids = 0, m_X = 0, m_Y = 0, m_x = 0, m_y = 0;
    int m_bZoom = 0;
    // Refresh scope: 4 sheets list, 2 measures list (all outside explicit
    // refreshes).
    int m_Portee = 7;
    // The window, made by the first SCAL (null before).
    std::unique_ptr<ui::Dialog, CalFenetreDetruit> m_pFenetre;

    // Normal equations and their statistics (also of the block).
    Matrice m_N, m_Rhs, m_Sol;
    bool m_bBloc = false;
    double m_Ligne[6] = {};
    double m_l = 0, m_p = 0;
    int m_nObs = 0;
    double m_SommeP = 0, m_SommePll = 0;
    double m_Emq0 = 0;
    int m_nInconnues = 0;
    int gnInc = 0;
    // Block: the diagonal of N^-1 after the last iteration (for sigma).
    std::vector<double> m_DiagInverse;

    // The block's normal matrix and factor (sparse: sheets meet only
    // through their shared points).
    std::unique_ptr<CalCreux> m_Creux;
};

// The text key of a measure for a column of the measures list (0 check, 1
// sheet, 2 number, 3 x, 4 y, 5 X, 6 Y, 7 kind, 8 weight, 9 eX, 10 eY, 11
// eD).
std::string cal_cle_mesure(const CCalPlani::CMesure& m, int colonne);

// The link of a measure drawn: a polyline on "$LIENS" (linetype LINKCAD,
// colour given) from the image point (drawing units) to the terrain point;
// with a measure, its number text " %c%d" at the terrain point (height the
// sheet's scale x 0.01, halved when inactive); the measure keeps both ids.
// 1.
int cal_lien_dessine(const double image[3], const double terrain[3], int couleur, CCalPlani::CMesure* m,
                     CCalPlani::CFeuille* f);

// The arguments the elastic transformation gets: "s_b2c", 9, one list
// (image point, terrain point) per measure with X != 0, the selection set.
namespace cad {
struct ResBuf;
}
cad::ResBuf* cal_liste_elastique(const CCalPlani::CFeuille& f, const std::int64_t* selection);

// The calibration dialog of the plug-in: made by the first SCAL, deleted
// when the plug-in unloads (cal_plani_supprime).
extern CCalPlani* g_pCalPlani;
void cal_plani_supprime();

// The last image bound and its size in pixels.
extern cad::ObjectId cal_derniere_image;
extern double cal_derniere_taille[2];

// The measure of number in f (0: the next free one), made when missing;
// kind 0 counts as Fixe; drawing and terrain points optional.
CCalPlani::CMesure* setDataFromPoints(CCalPlani::CFeuille* f, int numero, int genre,
                                      const double* dessin, const double* terrain);
