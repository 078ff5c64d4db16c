// The automatic altitudes: spot heights (block references of "1COTE" and
// of its six sister blocks "1COTENE" ... "1COTESO", the height in an
// attribute tagged "ALTI*") put on survey points, symbols and polyline
// vertices, symbols and texts turned along the nearby lines, and each
// label placed where it collides least with its neighbours.
//   One state (alti_auto) lives as long as the module. Its four work
//   tables (spot heights, symbols, survey points, lines) are rebuilt from
//   the drawing at the start of each mode and kept sorted by x, so that
//   every search walks an x window.
//   Colours as marks: 100 placed and not yet finished, 0 finished, 230
//   left unresolved by another tool.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/CPoint3d.h"
#include "platform/cad/Object.h"
#include "widgal/tables/CElement.h"
#include "wyn/drafting/AltiOptions.h"

struct _UENT;
struct wau_jeu;
class CMenuPalet;

// The six label positions around the point, in this order; the opposite
// of index i is 5 - i.
extern const char* const alti_noms_cotes[6];

// A recorded spot height or symbol.
class CEAlti : public CElement {
public:
    CEAlti() = default;
    double point[3] = {};
    double point_texte[3] = {};
    cad::ObjectId id;  // the block reference
    int32_t priorite = 0;     // symbols: 0 gives no direction
    int32_t automatique = 0;  // colour 100; also OR_ILIGNE's "taken" mark
    double rotation = 0;
    double angle = 0;           // symbols: added to the rotation
    double largeur_texte = 0;   // symbols: the offset across
    double hauteur_texte = 0;   // symbols: the offset along
    char decalages[2] = {0, 0};  // symbols: '1' and above apply the offsets
};

// A table of CEAlti in x then y order (two values within 0.00005 equal).
class TableAlti {
public:
    void vide() { elements.clear(); }
    CEAlti* ajoute(std::unique_ptr<CEAlti> e);
    // The first index whose x is at least x (with the order's tolerance).
    size_t premier(double x) const;
    size_t taille() const { return elements.size(); }
    CEAlti* operator[](size_t i) const { return elements[i].get(); }
    std::vector<std::unique_ptr<CEAlti>> elements;
};

// A line of the line table: its vertices (x, y, z, bulge to the next), its
// text (priority digit, side letter, then options) and width (group 40).
struct LigneAlti {
    std::vector<CPoint3d> points;
    std::vector<double> renflements;
    std::string texte;
    double largeur = 0;
};

// One element (segment or arc) of a line.
struct ElementLigne {
    CArc3d arc;
    int ligne = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// A candidate segment near the point being treated.
struct SegmentProche {
    CArc3d arc;
    const LigneAlti* ligne = nullptr;
    std::string texte;  // at most 10 characters, "1" when the line has none
    double abscisse = 0, decalage = 0;  // foot along the segment, offset (right positive)
};

class CAltiAuto {
public:
    CMenuPalet* palette = nullptr;
    std::string modes;
    TableAlti cotes, symboles;
    std::vector<CPoint3d> points_semi;  // x-sorted
    bool points_semi_faits = false;
    std::vector<LigneAlti> lignes;
    std::vector<ElementLigne> elements_lignes;  // in the lines' order
    bool lignes_faites = false;
    std::vector<int> ordre_lignes;  // elements_lignes by xmin
    double etendue_lignes = 0;
    bool index_lignes_pret = false;
    std::vector<cad::ObjectId> blocs_a_part;
    int32_t compteur_cotes = 0, compteur_symboles = 0;
    wau_jeu* wau = nullptr;
    std::vector<SegmentProche> segments;
    std::string motif_tag = "ALTI*", nom_wau = "ALTI", cle_zone = "ALTI", motif_ligne = "*", motif_symbole = "*";
    double dist = 0.9, dconfus = 0.05, dzconfus = 0.05, dzmax = 0.05, ldmax = 10.0, ldzmax = 0.05;
    double echelle = 500.0;
    double dfindmax = 0;
    int32_t tsemi = 1, coten_ok = 1;
    CPoint3d point_cherche;
    double rayon = 0;
    double penalites[6] = {};
    double aire_texte = 0, largeur_texte = 0, hauteur_texte = 0;
    double torsion_ecran = 0;
    double direction = 0, dir_sin = 0, dir_cos = 1;

    ~CAltiAuto();

    int Traite(CMenuPalet* pal, const char* mode);
    int Memorise();
    int PointsSemi();
    int LignesSemi();
    int ChargeWau();
    CEAlti* MemoCote(const cad::ObjectId* id, _UENT* record, _UENT* attribut);
    std::unique_ptr<CEAlti> LitSymbole(_UENT* record, CEAlti* existant);
    void MemoSymboles();
    CEAlti* ChercheCote(const double p[3], double d, double dz, const cad::ObjectId* id);
    const CPoint3d* SemiProche(const double p[3]);
    CEAlti* PenteVoisine(const double p[3]);
    _UENT* AttributAlti(_UENT* record);

    _UENT* CreeCote(const char* nom, const double p[3], _UENT* record, double rotation, double dx, double dy);
    int CoteSurPoint(_UENT* record, const char* nom, int couleur, double rotation, double dx, double dy);
    int CotesLigne(_UENT* polyligne);
    int Oriente(_UENT* record);
    int Erreurs();
    const char* RetourneNom(const char* nom, double& direction);
    int PlaceEtiquette(_UENT* record);
    CPoint3d RepereEtiquette(const CPoint3d& q) const;

    // Candidate segments of the line table around the search point.
    void SegmentsProches(const CPoint3d& p, double rayon_recherche);
    // The palette's page read into the parameters; typeli also ALTI_TYPELI.
    void LitParametres(bool typeli);
    // Frees the tables, the layers' copies and the WAU set.
    void Libere();
    void AjouteLigne(LigneAlti l);
    // The side voted by the spot heights along a line (negative: left).
    int VoteCote(const LigneAlti& l);
    // CR_WAU on one block reference.
    int CoteWau(_UENT* record);
    // OR_ILIGNE on one polyline.
    int OrdonneLigne(_UENT* polyligne);
    // The elements of the line table that the line duplicates removed.
    void RetireDoublons(const LigneAlti& l);
};

extern CAltiAuto alti_auto;

// Command SALTIAUTO: the palette and modes stored by alti_auto_demande,
// taken and cleared, then each mode of the ";"-separated list run.
void SALTIAUTO();

// x then y with the table's tolerance: -1, 0, 1.
int alti_compare_xy(const double a[3], const double b[3]);
// Keeps the element as a candidate segment of the state when it passes
// within the search radius: 2 kept, -1 not.
int alti_segment_proche(const ElementLigne& element, CAltiAuto& etat);
// The side of a spot height's text along the line: +1 left, -1 right, 0
// when neither the next segment (null: none) nor the previous one (null:
// none) runs along the text.
int alti_cote_texte(const CEAlti& e, const CArc3d* suivant, const CArc3d* precedent);
