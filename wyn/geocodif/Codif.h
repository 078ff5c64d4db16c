// The interpretation of the field-book codes (intermediate
// geocodification, drawn into zone CI) and the final geocodification
// (zone CF).
//   A code part: columns "60" and "62" of a line, ":" acting as "|", split
//   at "|", each part met once per line. Grammar of a part (upper-cased,
//   "W" as "/", blanks dropped unless it starts with "T"; a leading "-"
//   remembered): ".." the bearing to the next line's point; ".n" a
//   coloured point (0-255); "0.n" a sketch page; "T.../text" a text;
//   "L" / "A" lines, "R" rectangles, "C" circles with a number, options and
//   "/" fields; a number a symbol of the symbol page (its options, "/"
//   lengths and "A" attribute text).
//   Errors 1-9 are drawn as texts "Err=%d;Index=%d:%s" in colour 230, twice
//   the text height, with the GEOCODE key; numbers beyond 32 bits are
//   errors (4 a symbol or colour, 8 a symbol, 9 a line), a length that is
//   not finite makes the element invalid.
//   Every entity carries its GEOCODE "point;column;code" in the plug-in's
//   extended data.
//   Threads: the host's main thread only.
//   The parser (CodifLecture.cpp) reads the tables through codif_source
//   and draws only through codif_dessine and codif_erreur (mode bit 1, and
//   the option errors of mode bit 2), so that it runs apart from the host.
#pragma once

#include <string>
#include <vector>

struct wau_jeu;
class CDialCodif;
class CLineCarnet;
class CLinesCarnet;
class CLinesPoints;
class CPoint3d;
struct Application;
struct Couche;
struct Projet;

// The survey tables as the parser reads them: the field book's lines by
// their position (from 0) and the points by name.
struct codif_source {
    virtual ~codif_source() = default;
    virtual int nb_lignes() const = 0;
    // The line exists and is not deleted.
    virtual bool ligne_valide(int i) const = 0;
    // The line's point name, null when the line does not exist.
    virtual const char* ligne_point(int i) const = 0;
    // The value of a code column ("60", "62"), null or "" when none.
    virtual const char* ligne_code(int i, const char* colonne) const = 0;
    // The named point when its X and Y are known, else null.
    virtual const CPoint3d* point(const char* nom) const = 0;
};

struct codif_ctx {
    int ligne = 0;
    wau_jeu* jeu = nullptr;
    int page_symboles = -1, page_lignes = -1;
    double dernier_gisement;  // radians, counter-clockwise from X; empty until ".." sets it
    CLinesCarnet* carnet = nullptr;
    CLinesPoints* points = nullptr;
    const codif_source* source = nullptr;
    double hauteur = 0.5;  // sH of the run
    int textes = 0;
    codif_ctx();
};

struct codif_elem {
    std::string code, geocode;
    int index = -1;     // the field-book line, -1 none
    std::string point;  // its point's name
    int genre = 0;  // 0 nothing, 1 coloured point, 2 symbol, 3 line, 4 sketch page, 5 text
    double pos[3];
    double long1, long2;
    double gisement;
    char direction = 0;
    double z_cible;
    bool valide = true;
    int couleur = 0, symbole = 0, nb_points = 1;
    std::string attribut, texte, no_ligne_texte;
    int no_ligne = 0;
    char type_ligne = 0;
    bool premier_visible = true;
    bool moins = false;
    double E, D;
    bool d_symbole = false;
    int d_lettre = 0;
    bool fd = false;
    int page_croquis = 0;
    codif_elem();
};

extern codif_ctx codif_contexte;

// Tables, WAU set and pages of a run: 1 when all are there (else their
// message).
int codif_init();
// The lines drawn (all, or the selected ones, the first line of the book
// only in a run over all lines): their number.
int codif_intermediaire(CDialCodif* d, const std::vector<CLineCarnet*>* lignes);
void codif_ligne(int index);
// The code parts of a column of a line: ":" as "|", split at "|", the
// empty ones left out.
std::vector<std::string> codif_parties(int index, const char* colonne);
codif_elem codif_elem_cree(int index, const char* colonne, const std::string& code);
// Mode bit 2 parses the orientation options, bit 1 draws a valid element.
void codif_interprete(codif_elem& e, int mode);
void codif_options(codif_elem& e, std::string o, int mode);
void codif_deux_points(codif_elem& e, const double p[3]);
// The first non-deleted line from start by step (+1 when direction is not
// below 0, else -1) one of whose code parts is a line code of that number
// (with the FD flag for direction -2); -1 past either end.
int codif_cherche_ligne(const std::string& numero, int debut, int direction);
void codif_dessine(codif_elem& e);
void codif_erreur(codif_elem& e, int numero);
// The final geocodification: mode 1 zone CI, 0 a selection. The number of
// entities made.
int codif_finale(CDialCodif* d, int mode);
// The snapping of the final geocodification walks every vector end when
// not 0, else only the ends within 70 m of each piece (found by their
// boxes): the same snaps, for the comparisons of tests and benchmarks.
extern int codif_parcours_complet;
// The snapping of one layer's marked pieces (end at 789) onto the ends of
// the application's vectors; the pieces left alone drawn in colour 230 and
// removed. The number drawn so.
int codif_accroche(Couche* couche, Application* tout, Projet* prj, const wau_jeu* jeu);
// The parser reads these survey tables (codif_init binds the survey
// window's).
void codif_tables(CLinesCarnet* carnet, CLinesPoints* points);
