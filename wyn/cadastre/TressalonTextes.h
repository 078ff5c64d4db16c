// The client-firm module's texts that need no host: the settings' second
// text and the settings list, the centroids' sort keys, the DANUM keys and
// the clearing of relic IR attributes. (Tressalon.h includes this; the
// fuzz targets build it alone.)
//   Threads: any (no shared state).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CCentroDMPC;
class CETriNoParc;

// The settings' second text with the C rules ("%d,%d,%d,%lf,%lf,%d,%lf"),
// whatever the process locale, and its reading (values that do not scan
// keep theirs; type_calcul made 0 or 1).
struct tressalon_nombres {
    int32_t numeroter = 0, premier_no = 1, listing_complet = 0;
    double echelle_plan = 2000.0, coef_tol = 1.3;
    int32_t type_calcul = 0;
    double tol_confusion = 0.001;
};
std::string tressalon_nombres_texte(const tressalon_nombres& n);
void tressalon_nombres_lit(const char* texte, tressalon_nombres& n);

// The settings list (seven texts: centroid name, numbers, title, control
// drawing, error layer, project, series suffix) and its reading into the
// fields: fewer than six texts change nothing (false); the seventh is
// optional.
struct tressalon_reglages {
    std::string nom_centro;
    tressalon_nombres nombres;
    std::string titre, dwg_controle, texte_a, projet_cadastre, texte_b;
};
std::vector<std::string> tressalon_reglages_textes(const tressalon_reglages& r);
bool tressalon_reglages_lit(const std::vector<std::string>& textes, tressalon_reglages& r);

// DANUM keys: the key appended to the text unless the text holds it.
void danum_ajoute_cle(std::string& texte, const std::string& cle);
// The IR attributes (with a non-empty text) of the divisions whose letter begins
// with "R" emptied when the DANUM text (null: the block's DANUM
// attribute) holds the division's letter text followed by "=": their
// number; 0 without block or divisions, or for a text of fewer than 3
// characters.
int tressalon_efface_ir(CCentroDMPC* centroide, const char* texte);

// The sort key of a centroid ("%5d%c!%04d" of its number, last character
// + 64, terrier; the first character replaced: byte 31 for a number
// beginning "-", the number's own first character when it is no digit,
// byte 0 for an empty number), and the key an element holds (the section
// field without its end, running on into the number field when longer).
std::string tressalon_cle_tri(const char* npar, const char* nter);
std::string tressalon_cle_element(const CETriNoParc* element);
// The key stored into an element's section and number fields.
void tressalon_cle_pose(CETriNoParc* element, const std::string& cle);
