// Base units, origins and boxes of the vector base.
//   Base units: 32-bit integers of 1/10000 m (ECH 10000 a metre); real to
//   base rounds half away from zero, base to real multiplies by 0.0001. A
//   relative coordinate is representable within +-214748.3647 m; beyond,
//   conversions clamp to the int32 range instead of wrapping.
//   Projects: a null project means no origin and no frame. World to base
//   fixes an automatic origin on a project that has none (the nearest
//   origin of another project within 53687.091175 m, else the 10 km grid
//   corner below the point).
//   Boxes: Boite (Base.h), empty as minima 0x7FFFFFFF / maxima -0x7FFFFFFF;
//   z counts only in 3D mode (the general variable 3D). Box arithmetic is
//   done in 64 bits and clamped to the int32 range.
//   Oblique part: a rectangle from its origin along (cos, sin) for the
//   length and to the left of that direction for the width, with a height.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Variables.h"

constexpr double ECH = 10000.0, ECH_INV = 0.0001;
constexpr double VB_LIMITE = 214748.3647;
constexpr int32_t BOITE_VIDE_MIN = 0x7FFFFFFF, BOITE_VIDE_MAX = -0x7FFFFFFF;

// The silent out-of-range flag: set by a caller that tests it after its
// conversions; an out-of-range point then sets it to 127 unreported.
extern uint8_t vb_hors_limite_muet;

int32_t coord_en_entier(double longueur);
int pt_vers_ipoint(int32_t ipt[3], const double pt[3]);
int ipoint_vers_pt(double pt[3], const int32_t ipt[3]);
int prj_pt_vers_base(int32_t ipt[3], const double pt[3], Projet* projet);
int prj_base_vers_pt(double pt[3], const int32_t ipt[3], const Projet* projet);
int prj_pt_relatif(double out[3], const double pt[3], Projet* projet);
int prj_pt_absolu(double out[3], const double rel[3], const Projet* projet);
int prj_origine_point_auto(Projet* projet, const double pt[3]);
int32_t vb_distance_fixe(double distance);
// The general tolerance set for the time of a scope, put back on every path.
struct GardeTolerance {
    double tol = variables_generales.TOL;
    int32_t base = variables_generales.TOL_base;
    explicit GardeTolerance(double t) { vb_distance_fixe(t); }
    ~GardeTolerance()
    {
        variables_generales.TOL = tol;
        variables_generales.TOL_base = base;
    }
    GardeTolerance(const GardeTolerance&) = delete;
    GardeTolerance& operator=(const GardeTolerance&) = delete;
};

int boite_vide(Boite* b);
int boite_point(Boite* b, const double pt[3], Projet* projet, double marge);
int boite_2points(Boite* b, const double p1[3], const double p2[3], Projet* projet, double marge);
int boite_ipoint(Boite* b, const int32_t* ipt, int32_t marge);
int boite_ipoint_ajoute(Boite* b, const int32_t* ipt, const int32_t ipt2[3], int32_t marge);
int boite_vecteur(Boite* b, const Vecteur* v, int sens);
int boite_elargit(Boite* b, int32_t marge);
// The oblique part (flag 16) grown by those margins (base units) behind,
// ahead, to the right and to the left of its direction, its origin kept an
// integer point and its extents covering the grown rectangle; z unchanged.
int boite_oblique_grandit(Boite* b, double arriere, double avant, double droite, double gauche);
int boite_ajoute_point(Boite* b, const double pt[3], Projet* projet);
int boite_ajoute_ipoint(Boite* b, const int32_t ipt[3]);
int boite_union(Boite* b, const Boite* autre);
int ipt_egal(const int32_t a[3], const int32_t b[3], int32_t tol_plan, int32_t tol_hauteur);
int boite_contient(const Boite* b, const int32_t ipt[3]);
int boite_intersecte(const Boite* b1, const Boite* b2);
int boite_oblique_intersecte(const Boite* b1, const Boite* b2);
