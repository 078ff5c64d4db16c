// The terrain engines the vector base calls, those of wyn/terrain, each
// handing its call to the test hook terrain_enregistreur when one is set;
// and the plane of a face.
#include <cmath>
#include <cstring>
#include <string>

#include "fundal/geometry/CPoint3d.h"
#include "wyn/host/Services.h"
#include "wyn/terrain/Bords.h"
#include "wyn/terrain/Courbes.h"
#include "wyn/terrain/Hauteurs.h"
#include "wyn/terrain/IntersectionFaces.h"
#include "wyn/terrain/Maillage.h"
#include "wyn/terrain/Volumes.h"
#include "wyn/vectorbase/Base.h"

// While this is null the calls run the engines in terrain::. When set, it receives the call's
// name, objects, numbers and texts, returns the number the caller sees, and leaves in resultat the
// pointer for functions that return one.
double (*terrain_enregistreur)(AppelTerrain& appel) = nullptr;
int maille_faces_verticales_vues = 0;
crb_definition crb_definition_courante;
crb_definition crb_definition_basic;

namespace {

// The recorder's answer, else the least body's.
double appel(AppelTerrain a, double defaut, void** resultat = nullptr)
{
    // The call is held as a copy, so what the recorder writes into it is lost, except resultat,
    // copied out below when the caller asked for it. Without a recorder *resultat keeps its value.
    if (!terrain_enregistreur) return defaut;
    const double r = terrain_enregistreur(a);
    if (resultat) *resultat = a.resultat;
    return r;
}

// The number returned by the recorder is dropped; only the pointer it left in resultat counts.
void* appelRecord(AppelTerrain a)
{
    void* r = nullptr;
    appel(std::move(a), 0, &r);
    return r;
}

// A std::string may not be built from a null pointer, and the marker keeps a null text apart from
// an empty one.
std::string texte(const char* t) { return t ? t : "(nul)"; }

// Tests the record type before the cast, so a record that is not of type 'Q' becomes null instead
// of being read as a Couche. Only the engine path uses it: the recorder gets the raw pointers.
Couche* laCouche(void* c) { return rec_type(c, 'Q') ? static_cast<Couche*>(c) : nullptr; }

}  // namespace

void* crb_calcule(void* couche, double espacement, double pas, const int32_t* intervalles, int nombre, int filtre,
                  int mode_aretes)
{
    if (terrain_enregistreur) {
        // The double() conversions are needed because braces refuse a narrowing from int. The
        // intervals follow these five numbers: intervals 5 and 10 give espacement, pas, 2, filtre,
        // mode_aretes, 5, 10. With a null intervalles the count is recorded but no values follow.
        AppelTerrain c{"crb_calcule", {couche}, {espacement, pas, double(nombre), double(filtre), double(mode_aretes)}, {}};
        for (int i = 0; i < nombre && intervalles; ++i) c.nombres.push_back(intervalles[i]);
        return appelRecord(std::move(c));
    }
    return terrain::crb_calcule(couche, espacement, pas, intervalles, nombre, filtre, mode_aretes);
}

int crb_cree(void* couche, double longueur, double decalage, const char styles[10][9], const char calques[10][31],
             int drapeau)
{
    if (terrain_enregistreur) {
        AppelTerrain c{"crb_cree", {couche}, {longueur, decalage, double(drapeau)}, {}};
        // Five pairs are recorded, so textes holds ten entries, styles[i] at 2i and calques[i] at
        // 2i+1. The engine below gets both tables whole.
        for (int i = 0; i < 5; ++i) {
            c.textes.push_back(styles[i]);
            c.textes.push_back(calques[i]);
        }
        return int(appel(std::move(c), 0));
    }
    return terrain::crb_cree(laCouche(couche), longueur, decalage, styles, calques, drapeau);
}

int crb_definit(crb_definition* definition, const char* t, char* message, size_t taille)
{
    if (terrain_enregistreur) {
        // The recorder does not fill message, so it is emptied here; otherwise the caller could
        // read whatever its buffer held.
        if (message && taille) message[0] = 0;
        return int(appel({"crb_definit", {}, {}, {texte(t)}}, 0));
    }
    // The engine takes a reference, so a null definition is answered with -1 before it would be
    // dereferenced.
    if (!definition) return -1;
    return terrain::crb_definit(*definition, t, message, taille);
}

void* crb_isobathe(void* reference, void* fond, double pas, const int32_t* intervalles, int nombre)
{
    if (terrain_enregistreur) {
        AppelTerrain c{"crb_isobathe", {reference, fond}, {pas, double(nombre)}, {}};
        for (int i = 0; i < nombre && intervalles; ++i) c.nombres.push_back(intervalles[i]);
        return appelRecord(std::move(c));
    }
    return terrain::crb_isobathe(laCouche(reference), laCouche(fond), pas, intervalles, nombre);
}

double maille_ajuste(void* couche, void* bord, double tolerance)
{
    if (terrain_enregistreur) return appel({"maille_ajuste", {couche, bord}, {tolerance}, {}}, 0);
    return terrain::maille_ajuste(couche, laCouche(bord), tolerance);
}

void* maille_bord(void* couche, const char* ltype, int filtre)
{
    if (terrain_enregistreur) return appelRecord({"maille_bord", {couche}, {double(filtre)}, {texte(ltype)}});
    return terrain::maille_bord(couche, ltype, filtre);
}

void* maille_rupture(void* couche, double angle_min, double angle_max)
{
    if (terrain_enregistreur) return appelRecord({"maille_rupture", {couche}, {angle_min, angle_max}, {}});
    return terrain::maille_rupture(couche, angle_min, angle_max);
}

// The third argument has no role in the mesh.
void* maille_calcule(void* source, const char* critere, double a, int b, int c, int d, int e, double f, int g,
                     int32_t h, int32_t i)
{
    // The recorder still gets a, as the first of nine numbers, although the engine is not given
    // it.
    if (terrain_enregistreur)
        return appelRecord({"maille_calcule", {source},
                            {a, double(b), double(c), double(d), double(e), f, double(g), double(h), double(i)},
                            {texte(critere)}});
    return terrain::maille_calcule(source, critere, b, c, d, e, f, g, h, i);
}

void* maille_couche_temp(void* source, double hauteur, int)
{
    if (terrain_enregistreur) return appelRecord({"maille_couche_temp", {source}, {hauteur}, {}});
    return terrain::maille_couche_temp(source, hauteur);
}

int maille_criteres_liste()
{
    if (terrain_enregistreur) return int(appel({"maille_criteres_liste", {}, {}, {}}, 0));
    return terrain::maille_criteres_liste();
}

void maille_demarque(void* source)
{
    if (terrain_enregistreur) appel({"maille_demarque", {source}, {}, {}}, 0);
    else terrain::maille_demarque(source);
}

// The tolerance, threshold, passes and the further arguments leave the
// layer as it is: the count reads none of them.
int maille_etire(void* couche, double a, double b, int c, int d, int e, int f)
{
    if (terrain_enregistreur)
        return int(appel({"maille_etire", {couche}, {a, b, double(c), double(d), double(e), double(f)}, {}}, 0));
    return terrain::maille_etire(couche);
}

int maille_face43(void* couche, int filtre)
{
    if (terrain_enregistreur) return int(appel({"maille_face43", {couche}, {double(filtre)}, {}}, 0));
    return terrain::maille_face43(couche, filtre);
}

int maille_vc_pose(void* vecteurs, void* faces, int n)
{
    if (terrain_enregistreur) return int(appel({"maille_vc_pose", {vecteurs, faces}, {double(n)}, {}}, 0));
    // The engine wants the faces first, the reverse of this function's own order, which the
    // recorder keeps.
    return terrain::maille_vc_pose(laCouche(faces), vecteurs, n);
}

int maille_faces_verticales(void* couche)
{
    if (terrain_enregistreur) return int(appel({"maille_faces_verticales", {couche}, {}, {}}, 0));
    return terrain::maille_faces_verticales(couche);
}

void* maille_intersection(void* premiere, void* seconde, int a, int b)
{
    if (terrain_enregistreur) return appelRecord({"maille_intersection", {premiere, seconde}, {double(a), double(b)}, {}});
    return terrain::maille_intersection(laCouche(premiere), laCouche(seconde), a, b);
}

int maille_inter_eclate(void* premiere, void* seconde, void* troisieme, int n)
{
    if (terrain_enregistreur)
        return int(appel({"maille_inter_eclate", {premiere, seconde, troisieme}, {double(n)}, {}}, 0));
    return terrain::maille_inter_eclate(laCouche(premiere), laCouche(seconde), laCouche(troisieme), n);
}

int maille_inter_marque(void* premiere, void* seconde, double hauteur, int n)
{
    if (terrain_enregistreur)
        return int(appel({"maille_inter_marque", {premiere, seconde}, {hauteur, double(n)}, {}}, 0));
    return terrain::maille_inter_marque(laCouche(premiere), laCouche(seconde), hauteur, n);
}

double maille_surface(void* couche, int mode, int filtre)
{
    if (terrain_enregistreur) return appel({"maille_surface", {couche}, {double(mode), double(filtre)}, {}}, 0);
    return terrain::maille_surface(couche, mode, filtre);
}

double maille_volume(double accumulateur[10], void* couche, int filtre, int mode)
{
    if (!terrain_enregistreur) return terrain::maille_volume(accumulateur, couche, filtre, mode);
    // The array must hold ten values with the height in the first, the one recorded here. If the
    // recorder answers 2, accumulateur[1] to [9] become 2, 4 and so on up to 18, and [0] stays.
    AppelTerrain c{"maille_volume", {couche}, {accumulateur[0], double(filtre), double(mode)}, {}};
    const double r = appel(c, 0);
    // A fake fills the nine sums after the height from its numbers.
    for (int i = 1; i < 10; ++i) accumulateur[i] = r * i;
    return r;
}

// face: where the face that answered goes (a Vecteur*), or null.
double maille_z_point(void* faces, const double point[3], int drapeau, void* face)
{
    // On this path face is not written, so a caller that reads it must have set it beforehand.
    if (terrain_enregistreur)
        return appel({"maille_z_point", {faces}, {point[0], point[1], point[2], double(drapeau)}, {}}, _RVIDE);
    return terrain::maille_z_point(laCouche(faces), point, drapeau, static_cast<Vecteur**>(face));
}

int poly_pose(_UENT* poly, void* faces, int a, int b)
{
    if (terrain_enregistreur) return int(appel({"poly_pose", {poly, faces}, {double(a), double(b)}, {}}, 0));
    return terrain::poly_pose(poly, laCouche(faces), a, b);
}

void volume_init(double accumulateur[10], double hauteur) { terrain::volume_init(accumulateur, hauteur); }

// Gives the unit normal as the cross product of the edges from corner 0 to corners 1 and 2.
// Corners (0,0,0), (10,0,0), (0,10,0) give n = (0,0,100), length 100 and normal (0,0,1); swapping
// the last two turns it to (0,0,-1). When it returns 0, nx, ny and nz are left untouched.
int face_plan(const Vecteur* face, double* nx, double* ny, double* nz, int)
{
    if (!face || (vc_type_base(face->type) != VC_FACE3 && vc_type_base(face->type) != VC_FACE4)) return 0;
    // Both face types are read through VecteurFace4, and only the first three corners are used, so
    // a fourth corner off their plane has no effect.
    const auto* f = reinterpret_cast<const VecteurFace4*>(face);
    int32_t p[3][3];
    std::memcpy(p, f->pts, sizeof p);
    // Converting before subtracting avoids 32-bit overflow: 2000000000 minus -2000000000 is
    // 4000000000, too large for an int32_t.
    const double u[3] = {double(p[1][0]) - p[0][0], double(p[1][1]) - p[0][1], double(p[1][2]) - p[0][2]};
    const double v[3] = {double(p[2][0]) - p[0][0], double(p[2][1]) - p[0][1], double(p[2][2]) - p[0][2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The length is zero when corners coincide or lie on one line: there is no plane, and the
    // division below would give NaN.
    if (l == 0) return 0;
    *nx = n[0] / l;
    *ny = n[1] / l;
    *nz = n[2] / l;
    return 1;
}

double triangle_surface(const double p[3][3], int drapeau) { return terrain::triangle_surface(p, drapeau); }
