// LISP access to the vertices of the plug-in's polyline, the snap catcher,
// the spatial input mode, plane frames and rounding.
//   Vertex names: an entity name of two words, word 0 the polyline's own
//   name word 0 with bit 63 set, word 1 the vertex's registry number
//   (Poignees.h, kind GENRE_POIGNEE_VERTEX) with bit 63 set; word 1 equal
//   to bit 63 alone is the end marker that stands in for SEQEND. Every use
//   checks that the number names a live vertex of that very polyline, else
//   raises the access violation: a name outliving its vertex (deleted,
//   undone, reloaded) or forged changes nothing.
//   Snap catchers: live for one object snap (S_SNAP) or one drag; they end
//   in the reverse order of their start.
//   Threads: the host's main thread only (catcher array, snap context,
//   spatial mode, remembered answer).
#pragma once

#include <cstdint>
#include <vector>

#include "fundal/geometry/CPoint3d.h"
#include "platform/cad/ResBuf.h"
#include "wyn/polyline/CPolyArc3D.h"

// Registry kind of the vertices handed out in vertex names.
constexpr int GENRE_POIGNEE_VERTEX = 0x7E5;
constexpr uint64_t kBitVertex = uint64_t(1) << 63;

// The vertex name of v on the polyline of that name; the end marker for
// null.
void vertex_nom(cad::AdsName out, const cad::AdsName poly, const CPolyVertex* v);
// A polyline of the plug-in opened by its entity name, closed by the
// destructor.
struct PolyOuverte {
    cad::Object* objet = nullptr;
    CPolyArc3D* poly = nullptr;
    PolyOuverte() = default;
    PolyOuverte(const PolyOuverte&) = delete;
    PolyOuverte& operator=(const PolyOuverte&) = delete;
    ~PolyOuverte() { ferme(); }
    void ferme();
};
// True when the name is an ordinary entity name of a polyline of the
// plug-in, opened in that mode (erased ones included when asked).
bool poly_ouvre(PolyOuverte& p, const cad::AdsName nom, cad::OpenMode mode, bool effaces = false);
// poly_ouvre for write, the polyline, or null.
CPolyArc3D* poly_ouvre_nom(PolyOuverte& p, const cad::AdsName nom);
// The vertex a vertex name designates, its polyline opened in p; null for
// the end marker (polyline opened too). Throws ExceptionWyn{0xC0000005}
// when the number names no live vertex of that polyline.
CPolyVertex* vertex_resout(const int64_t nom[2], PolyOuverte& p, cad::OpenMode mode);

// -3 the end marker, -2 a vertex name, -1 an ordinary entity name, 0 no
// name, 1 anything else (the plug-in's record handles among them).
int nom_classe(const int64_t h[2]);
// The next argument as an entity name: RTNIL when absent or nil, RTENAME
// (copied into nom), or another type.
int poly_arg_nom(cad::AdsName nom);
// The wrong-argument report of the running function; RTERROR.
int poly_erreur_arg(const char16_t* fonction, const char* genre = "E");

// The step of S_ENTNEXT and S_VNEXT: RTNORM with the next name, else
// RTERROR (past the end marker) or the host's entnext answer.
int entnext_vertex(const int64_t nom[2], cad::AdsName out, int saut);
// The vertex list (or end-marker list for a null vertex) appended to a
// group chain; the new tail.
cad::ResBuf* vertex_liste(const cad::AdsName nom, const CPolyVertex* v, const cad::AdsName poly,
                          cad::ResBuf*& tete);
// DXF groups (a group chain) applied to v; with poly, a 10 at the tail
// appends a vertex that becomes current. RTNORM.
int vertex_applique(const cad::ResBuf* groupes, CPolyVertex* v, CPolyArc3D* poly);

// --- Snap catcher.
struct capteur_candidat {
    CPoint3d point;
    cad::AdsName vertex = {0, 0};
    double distance = 0;
    int16_t mode = 0;
    int64_t marqueur = 0;
};
struct capteur_snap {
    const CPolyArc3D* poly = nullptr;
    cad::AdsName nom = {0, 0};
    double meilleure = 1000000;
    int64_t marqueur = -1;
    int16_t mode = 0;
    cad::AdsName vertex = {0, 0};
    CPoint3d point;
    std::vector<capteur_candidat> liste;  // the best first, then as reported
    int nombre = 0;                        // negative: emptied at the next candidate
};
// What the polyline's snap code sets before it reports: the pick point,
// the view transform's third row (when there is one), the picked
// segment's marker and its two vertices.
struct capteur_contexte_t {
    CPoint3d pick;
    bool vue = false;
    double rangee[3] = {0, 0, 1};
    int64_t marqueur = -1;
    const CPolyVertex* debut = nullptr;
    const CPolyVertex* fin = nullptr;
};
extern capteur_contexte_t capteur_contexte;
void capteur_cree(capteur_snap* c, const CPolyArc3D* poly, const cad::AdsName nom);
void capteur_libere(capteur_snap* c);
void capteur_ajoute(capteur_snap* c, const CPoint3d& p, int mode);
// The marker of the candidate at exactly that point, or -1.
int64_t capteur_choisit(capteur_snap* c, const CPoint3d& p);
// The most recent live catcher of that polyline, or null.
capteur_snap* capteur_de(const CPolyArc3D* poly);

// --- Spatial input mode.
extern int poly_mode_spatial;
extern char16_t poly_reponse_spatial[10];
// The current coordinate system's Z axis in world coordinates, plain Z
// when it is that within 1e-5.
void poly_normale_courante(double n[3]);

// --- LISP functions and the command.
int S_ENTNEXT();
int S_ENTGET();
int S_ENTMOD();
int S_VNEXT();
int S_VBACK();
int S_VTAIL();
int S_VINSERT();
int S_VGET();
int S_VMOD();
int S_VADD();
int S_SNAP();
int S_REPINIT();
int S_REPTRAN();
int S_REPDEL();
int S_EROUND();
int S_POLYLISS();
int S_EBATI();
void SP3DSPACE();
