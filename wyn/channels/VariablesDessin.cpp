#include "wyn/channels/VariablesDessin.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Variables.h"

VariablesDessin variables_dessin;

namespace {

constexpr double kPi = 3.14159265358979323846;

// (100 - bearing) grads as a trigonometric angle in [0, 2 pi).
double hinDepuisGrades(double g)
{
    double a = std::fmod((100.0 - g) * kPi / 200.0, 2 * kPi);
    if (a < 0) a += 2 * kPi;
    if (a >= 2 * kPi) a = 0;
    return a;
}

}  // namespace

VariablesDessin::VariablesDessin() : HIN(hinDepuisGrades(50)) {}

namespace {

VariablesDessin& vd = variables_dessin;
VariablesGenerales& vg = variables_generales;

enum Id {
    D_ABP, D_AFF, D_BID, D_BIF, D_CDD, D_COL, D_DXF, D_EPS, D_HCPLUS, D_HCC, D_HCH, D_HCL, D_HCP, D_HDS,
    D_HEC, D_HIPLUS, D_HIN, D_HMO, D_LIM, D_LPP, D_SBR, D_SGA, D_TEF, D_NOMBRE
};
// In byte order ("HC+" before "HCC", "HI+" before "HIN").
const char* const kNoms[D_NOMBRE] = {"ABP", "AFF", "BID", "BIF", "CDD", "COL", "DXF", "EPS",
                                     "HC+", "HCC", "HCH", "HCL", "HCP", "HDS", "HEC", "HI+",
                                     "HIN", "HMO", "LIM", "LPP", "SBR", "SGA", "TEF"};

constexpr int kInvalide = -1;

int mauvaisArgument()
{
    char genre[] = "A";
    return ads_erreur_paramW(u"S_DVARMOD", genre, 0);
}

using Valeur = ValeurTypee;

// An integer (a text or a short), else the wrong argument; a real (a
// text, an integer or a real).
bool litEntier(const Valeur& v, int32_t& out)
{
    return v.litEntier(out);
}

bool litReel(const Valeur& v, double& out)
{
    if (v.entier()) {
        out = v.i();
        return true;
    }
    return v.litReel(out);
}

int basculeOuOctet(uint8_t& cible, const Valeur& v)
{
    int32_t n;
    if (v.nil()) cible = cible ? 0 : 1;
    else if (litEntier(v, n)) cible = static_cast<uint8_t>(n & 0xFF);
    else return mauvaisArgument();
    return 1;
}

int drapeauUn(uint8_t& cible, const Valeur& v)
{
    int32_t n;
    if (v.nil()) cible = 0;
    else if (litEntier(v, n)) cible = n == 1;
    else return mauvaisArgument();
    return 1;
}

int octetReset(uint8_t& cible, const Valeur& v, uint8_t reset)
{
    int32_t n;
    if (v.nil()) cible = reset;
    else if (litEntier(v, n)) cible = static_cast<uint8_t>(n & 0xFF);
    else return mauvaisArgument();
    return 1;
}

int entierReset(int32_t& cible, const Valeur& v, int32_t reset)
{
    int32_t n;
    if (v.nil()) cible = reset;
    else if (litEntier(v, n)) cible = n;
    else return mauvaisArgument();
    return 1;
}

// The hatch colour -2: the current colour taken and stepped.
void couleurHachureSuivante()
{
    int col = vg.COL - 1;
    if (col < 0) col = 255;
    vd.HCL = 1000 + col;
    col = (col + 1) % 16;
    if (col == 0) col = 1;
    vg.COL = static_cast<int16_t>(col);
}

int pose(int id, const Valeur& v)
{
    int32_t n;
    double r;
    switch (id) {
    case D_ABP: return basculeOuOctet(vd.ABP, v);
    case D_AFF: {
        uint8_t a = static_cast<uint8_t>(vg.AFF);
        const int res = basculeOuOctet(a, v);
        vg.AFF = static_cast<int8_t>(a);
        return res;
    }
    case D_EPS: return basculeOuOctet(vd.EPS, v);
    case D_BID: return entierReset(vd.BID, v, 50);
    case D_BIF: return entierReset(vd.BIF, v, 4000);
    case D_CDD: {
        if (v.genre != cad::RT3DPOINT || !v.p) return kInvalide;
        double p[3];
        std::memcpy(p, v.p, sizeof p);
        for (int k = 0; k < 3; ++k) vd.CDD[k] = static_cast<int16_t>(p[k]);
        return 1;
    }
    case D_COL:
        if (!litEntier(v, n)) return kInvalide;
        vg.COL = static_cast<int16_t>(n);
        return 1;
    case D_DXF: {
        if ((v.genre != cad::RT3DPOINT && v.genre != cad::RTPOINT) || !v.p) return mauvaisArgument();
        double p[2];
        std::memcpy(p, v.p, sizeof p);
        vd.DXF[0] = static_cast<int16_t>(p[0]);
        vd.DXF[1] = static_cast<int16_t>(p[1]);
        return 1;
    }
    case D_HCC:
        if (!litEntier(v, n)) return kInvalide;
        vd.HCC = static_cast<int16_t>(n);
        return 1;
    case D_HCH: return drapeauUn(vg.HCH, v);
    case D_HCP: return drapeauUn(vd.HCP, v);
    case D_HCPLUS: return drapeauUn(vd.HC_plus, v);
    case D_LIM: return drapeauUn(vg.LIM, v);
    case D_HCL:
        if (v.nil()) n = 7;
        else if (!litEntier(v, n)) return mauvaisArgument();
        if (n == -2) couleurHachureSuivante();
        else vd.HCL = n > 255 ? 7 : n;
        return 1;
    case D_HDS: return octetReset(vd.HDS, v, 1);
    case D_TEF: {
        uint8_t t = static_cast<uint8_t>(vg.TEF);
        const int res = octetReset(t, v, 1);
        vg.TEF = static_cast<int8_t>(t);
        return res;
    }
    case D_HEC:
        if (v.nil()) r = 7.5;
        else if (!litReel(v, r)) return mauvaisArgument();
        if (r < 0) {
            vd.HEC = -r;
            vd.HEC_metres = 1;
        } else {
            vd.HEC_metres = 0;
            vd.HEC = r;
            if (r <= 1) {
                vd.HEC = 0.8;
                vd.HIN = vd.HI_plus = 0;
            }
        }
        return 1;
    case D_HIN:
    case D_HIPLUS:
        if (v.nil()) r = id == D_HIN ? 50 : 0;
        else if (!litReel(v, r)) return mauvaisArgument();
        if (vd.HEC <= 1) {
            vd.HIN = vd.HI_plus = 0;
            return 1;
        }
        if (id == D_HIN) vd.HIN = hinDepuisGrades(r);
        else vd.HI_plus = r * grade_en_radian;
        return 1;
    case D_HMO:
        if (v.nil()) n = 16;
        else if (!litEntier(v, n) || n < 2 || n > 256) return mauvaisArgument();
        vd.HMO = n;
        return 1;
    case D_LPP: return 1;
    case D_SBR:
        if (!litEntier(v, n)) return mauvaisArgument();
        if (sd_cible_courante()) sd_cible(nullptr, n);
        return 1;
    case D_SGA:
        if (!litReel(v, r)) return mauvaisArgument();
        vd.SGA = r;
        return 1;
    default: return 0;
    }
}

// --- The listing.

const char* actif(int v) { return v ? "actif" : "inactif"; }

void ligneCouleur(const char* tete, int couleur)
{
    _print("%s%d ", tete, couleur);
    if (const char* n = couleur_nom(couleur)) _print("(%s)", n);
}

struct Ligne {
    const char* nom;
    void (*imprime)();
};

const Ligne kLignes[] = {
    {"ABP", [] { _print("\nABP| affichage de la barre de pourcentage.. %s", actif(vd.ABP)); }},
    {"AFF", [] { _print("\nAFF| dessin des vecteurs (maillage, ...)... %s", vg.AFF == 1 ? "actif" : "inactif"); }},
    {"BID", [] { _print("\nBID| durée du bip d'alarme................. %d ", vd.BID); }},
    {"BIF", [] { _print("\nBIF| tonalité du bip d'alarme.............. %d ", vd.BIF); }},
    {"CDD", [] { _print("\nCDD| couleurs du marquage dessus/dessous... %d, %d, %d ", vd.CDD[0], vd.CDD[1], vd.CDD[2]); }},
    {"COL", [] { ligneCouleur("\nCOL| couleur courante...................... ", vg.COL); }},
    {"DXF", [] { _print("\nDXF| couleur et mode de dessin DXF......... %d %d ", vd.DXF[0], vd.DXF[1]); }},
    {"EPS", [] { _print("\nEPS| dessin des lignes avec epaisseur...... %s", actif(vd.EPS)); }},
    {"HCC", [] {
         _print("\nHCC| dessin du contour de hachurage........ ");
         if (vd.HCC == -3) _print("inactif");
         else if (vd.HCC == -2) _print("couleur des hachures");
         else if (const char* n = couleur_nom(vd.HCC)) _print("%s", n);
     }},
    {"HCH", [] { _print("\nHCH| hachurage des contours................ %s", actif(vg.HCH)); }},
    {"HCL", [] {
         _print("\nHCL| couleur des hachures.................. ");
         if (vd.HCL == -1) {
             _print("-1 (couleurs alternées)");
             return;
         }
         _print("%d", vd.HCL);
         if (vd.HCL >= 0 && vd.HCL <= 15) _print(" (%s)", couleur_nom(vd.HCL));
     }},
    {"HCP", [] { _print("\nHCP| compression des couches de hachures... %s", vd.HCP ? "active" : "inactive"); }},
    {"HC+", [] { _print("\nHC+| incrémentation couleur / contour...... %s", vd.HC_plus ? "active" : "inactive"); }},
    {"HDS", [] { _print("\nHDS| dessin des hachures à la création..... %s", actif(vd.HDS)); }},
    {"HEC", [] {
         _print("\nHEC| écartement des hachures............... ");
         if (vd.HEC_metres) _print("%f mètre", vd.HEC);
         else _print("%d pixel", static_cast<int>(vd.HEC));
         _print("%s", vd.HEC <= 1 ? " (remplissage)" : "s");
     }},
    {"HIN", [] { _print("\nHIN| gisement des hachures................. %f gr", dvar_hin_grades()); }},
    {"HI+", [] {
         _print("\nHI+| incrémentation gisement / contour..... ");
         if (vd.HI_plus == 0) _print("inactive");
         else _print("%+f gr", dvar_hi_plus_grades());
     }},
    {"HMO", [] { _print("\nHMO| modulo de la couleur.................. %d", vd.HMO); }},
    {"LIM", [] { _print("\nLIM| limites écran pour le dessin.......... %s", vg.LIM ? "actives" : "inactives"); }},
    {"LPP", [] { _print("\nLPP| nombre de lignes par page écran....... %d", vd.LPP); }},
    {"SBR", [] { _print("\nSBR| dessin des entités en trait........... %s", dvar_sbr() ? "pointillé" : "plein"); }},
    {"SGA", [] {
         _print("\nSGA| segmentation du dessin des arcs....... ");
         if (vd.SGA == 0) _print("1 pixel");
         else _print("%f m", vd.SGA);
     }},
    {"TEF", [] { _print("\nTEF| dessin des entités suivant tef........ %s", actif(vg.TEF)); }},
    {"PIX", [] { _print("\nPIX| taille du pixel....................... %g m", taille_pixel()); }},
};

// The lines of the prefix (all with the headers for an empty one).
void liste(const char* prefixe)
{
    _print("\n");
    const size_t k = std::strlen(prefixe);
    const bool tout = k == 0;
    const size_t n = k < 3 ? k : 3;
    if (tout) _print("\n=========================== Variables de dessin ADS =========================");
    for (const Ligne& l : kLignes) {
        const bool pix = std::strcmp(l.nom, "PIX") == 0;
        if (tout && pix) _print("\n======================== Informations  (lecture seule) ========================");
        if (!tout && std::strncmp(l.nom, prefixe, n) != 0) continue;
        l.imprime();
    }
    if (tout) _print("\n===============================================================================");
}

}  // namespace

double dvar_hin_grades()
{
    double g = std::fmod(100.0 - vd.HIN * 200.0 / kPi, 400.0);
    if (g < 0) g += 400;
    return g;
}

double dvar_hi_plus_grades()
{
    return vd.HI_plus * radian_en_grade + 0.0;  // never -0
}

int dvar_sbr()
{
    void* cible = sd_cible_courante();
    return cible ? sd_mode(cible) : 0;
}

int dvar_traite(const char* nom, int genre, const void* valeur)
{
    if (!nom) return 0;
    char n[101];
    const int listing = var_nom(n, sizeof n, nom);
    if (vd.HEC <= 1) vd.HIN = vd.HI_plus = 0;
    if (listing) {
        liste(n);
        return 1;
    }
    for (int i = 0; i < D_NOMBRE; ++i) {
        const int c = std::strncmp(n, kNoms[i], 3);
        if (c < 0) return 0;
        if (c == 0) return pose(i, Valeur{genre, valeur});
    }
    return 0;
}

int S_DVARMOD()
{
    int compte = 0;
    bool nomVu = false;
    for (;;) {
        void* v = nullptr;
        const int t = arg_suivant(&v);
        if (t == cad::RTNIL) {
            if (!v) break;
            continue;
        }
        if (t != cad::RTSTR || !v) {
            char genre[] = "A";
            return ads_erreur_paramW(u"S_DVARMOD", genre, 0);
        }
        const std::string nom = static_cast<const char*>(v);
        nomVu = true;
        int r;
        if (nom.find('?') != std::string::npos) {
            r = dvar_traite(nom.c_str(), cad::RTNIL, nullptr);
        } else {
            void* valeur = nullptr;
            const int tv = arg_suivant(&valeur);
            r = dvar_traite(nom.c_str(), tv, valeur);
        }
        if (r == -1) _print(" (DVARMOD \"%s\") invalide... ", nom.c_str());
        else if (r == 0) _print(" (DVARMOD \"%s\") inconnu... ", nom.c_str());
        else if (r > 0) compte += r;
    }
    if (!nomVu) compte = dvar_traite("?", cad::RTNIL, nullptr);
    cad::retInt(compte);
    return 1;
}
