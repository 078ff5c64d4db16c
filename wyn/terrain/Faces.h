// The face record of a mesh layer and the few operations every terrain
// engine does on it: vertices, neighbour links and edge flags read and
// written, the swap of a shared diagonal, the split of a face, the faces
// around a vertex and the touching rule of break lines.
//   A face is a vector slot of type 54 (VecteurFace3, Base.h). Vertices 0,
//   1, 2 are clockwise seen from above (x east, y north): aire2 below is
//   positive. Link k (voisins[k]) is the face across edge k, the edge from
//   vertex k to vertex (k + 1) mod 3; null on the border. A neighbour runs
//   the shared edge the other way: its index there is the link that points
//   back (cote_retour).
//   Edge-flag byte (drapeaux): bit k (k = 0..2) edge k is a break-line
//   edge, bit k + 3 it lies on a wall foot, bit 6 (TOUCHE) the face touches
//   a break line.
//   The pass mark: type 64 (54 raised by 10) while a walk skips the face.
//   Coordinates: base units (1/10000 m) relative to the project origin.
//   Every product of coordinate differences is computed in 64 bits: a
//   difference of two 32-bit values overflows 32 bits beyond 21 km, a
//   product of two beyond 4.6 m.
//   Slots are unaligned packed records: fields are read through the packed
//   structure, never through a plain pointer kept aside.
//   Threads: the host's main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "wyn/vectorbase/Base.h"

namespace terrain {

constexpr uint8_t TOUCHE = 64;            // bit 6: the face touches a break line
constexpr uint8_t BITS_RUPTURE = 7;       // bits 0-2
constexpr uint8_t TYPE_PASSE = VC_FACE3 + 10;

inline VecteurFace3* fc(Vecteur* v) { return reinterpret_cast<VecteurFace3*>(v); }
inline const VecteurFace3* fc(const Vecteur* v) { return reinterpret_cast<const VecteurFace3*>(v); }

inline int suiv(int k) { return k == 2 ? 0 : k + 1; }
inline int prec(int k) { return k == 0 ? 2 : k - 1; }

// A point of three base units.
struct Ipt {
    int32_t x, y, z;
};

// Point i of a vector of any kind (a line's ends, a face's vertices),
// read and written by bytes.
inline Ipt point_vecteur(const Vecteur* v, int i)
{
    int32_t p[3];
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts) + 12 * i, 12);
    return {p[0], p[1], p[2]};
}
inline void ecrit_point_vecteur(Vecteur* v, int i, const Ipt& q)
{
    const int32_t p[3] = {q.x, q.y, q.z};
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts) + 12 * i, p, 12);
}

inline Ipt sommet(const Vecteur* f, int i)
{
    const VecteurFace3* p = fc(f);
    return {p->pts[i][0], p->pts[i][1], p->pts[i][2]};
}
inline void ecrit_sommet(Vecteur* f, int i, const Ipt& q)
{
    VecteurFace3* p = fc(f);
    p->pts[i][0] = q.x;
    p->pts[i][1] = q.y;
    p->pts[i][2] = q.z;
}
inline Vecteur* lien(const Vecteur* f, int k) { return fc(f)->voisins[k]; }
inline void ecrit_lien(Vecteur* f, int k, Vecteur* n) { fc(f)->voisins[k] = n; }
inline uint8_t drapeaux(const Vecteur* f) { return fc(f)->drapeaux; }
inline void ecrit_drapeaux(Vecteur* f, uint8_t d) { fc(f)->drapeaux = d; }
// Break-line (bit k) and wall-foot (bit k + 3) bits of edge k, as bits 0
// and 3 of the answer.
inline uint8_t bits_cote(const Vecteur* f, int k)
{
    const uint8_t d = drapeaux(f);
    return static_cast<uint8_t>(((d >> k) & 1) | (((d >> (k + 3)) & 1) << 3));
}
inline void ecrit_bits_cote(Vecteur* f, int k, uint8_t b)
{
    uint8_t d = drapeaux(f);
    d = static_cast<uint8_t>(d & ~((1u << k) | (1u << (k + 3))));
    d = static_cast<uint8_t>(d | ((b & 1) << k) | (((b >> 3) & 1) << (k + 3)));
    ecrit_drapeaux(f, d);
}
inline bool est_rupture(const Vecteur* f, int k) { return (drapeaux(f) >> k) & 1; }

// A live face of type 54 (unmarked) or 64 (pass mark).
inline bool est_face(const Vecteur* v) { return v && v->type == VC_FACE3; }

// Twice the signed plan area of a, b, c (positive clockwise), in units².
inline int64_t aire2(const Ipt& a, const Ipt& b, const Ipt& c)
{
    return (int64_t(c.x) - a.x) * (int64_t(b.y) - a.y) + (int64_t(b.x) - a.x) * (int64_t(a.y) - c.y);
}
inline int64_t aire2(const Vecteur* f) { return aire2(sommet(f, 0), sommet(f, 1), sommet(f, 2)); }

// Within one unit in x and y.
inline bool proche1(const Ipt& a, const Ipt& b)
{
    return a.x - int64_t(b.x) <= 1 && b.x - int64_t(a.x) <= 1 && a.y - int64_t(b.y) <= 1 &&
           b.y - int64_t(a.y) <= 1;
}
inline bool meme_plan(const Ipt& a, const Ipt& b) { return a.x == b.x && a.y == b.y; }

// The index of the link of n that points to f, -1 when none.
inline int cote_retour(const Vecteur* n, const Vecteur* f)
{
    if (!n) return -1;
    for (int j = 0; j < 3; ++j)
        if (lien(n, j) == f) return j;
    return -1;
}

// A new face (type 54, no links, flags 0) with the three vertices; its
// boxes widened. Null when the layer refuses a slot.
Vecteur* face_nouvelle(Couche* couche, const Ipt& a, const Ipt& b, const Ipt& c);

// Swaps the diagonal shared by f (across its edge k) and n (its edge j):
// with f = (a, b, c), a-b its edge k, and n = (b, a, d), f becomes
// (a, d, c) and n (b, c, d), each keeping the positions of its vertices.
// The two outer neighbours that change face are relinked both ways, the
// bits of the outer edges move with them, the new diagonal has no bit;
// bit 6 is left as it was. Boxes are widened to the new vertices unless
// the caller recomputes them afterwards (boites false).
void face_echange(Vecteur* f, int k, Vecteur* n, int j, bool boites = true);

// Every neighbour's link back to f cleared (f is about to go).
void face_delie(Vecteur* f);
// Every neighbour's link back to ancienne pointed at nouvelle.
void face_reporte_liens(Vecteur* ancienne, Vecteur* nouvelle);

// The faces around vertex i of f, turned through the links from edge i
// (the edge that starts at the vertex): visite(face, entry edge, next
// edge) is called for each face met, the entry edge being the one shared
// with the face before, the next edge the one that starts at the vertex
// there; both hold the vertex. The turn stops at the border, back at f,
// when visite answers true (the answer), or after borne faces (-1).
// Answers false otherwise.
template <class Visite>
int autour_sommet(Vecteur* f, int i, int borne, Visite&& visite)
{
    Vecteur* courante = f;
    int sortie = i;
    for (int n = 0;; ++n) {
        Vecteur* suivante = lien(courante, sortie);
        if (!suivante || suivante == f) return 0;
        const int entree = cote_retour(suivante, courante);
        if (entree < 0) return 0;
        if (n >= borne) return -1;
        const int prochaine = suiv(entree);
        if (visite(suivante, entree, prochaine)) return 1;
        courante = suivante;
        sortie = prochaine;
    }
}

// The positions where a break-line edge ends, from the faces of a layer:
// a turn around any other vertex finds no break-line edge there, so
// face_touche may spare it. Valid while the layer's break-line edges stay
// where they are (swaps never move one).
//   A layer declared closed (fermee) is one whose faces' links all lead to
// live faces of the layer (a mesh built in one go): no face comes from
// another layer, and without a break-line edge no face touches one.
class IndexRuptures {
public:
    void construit(Couche* faces);
    bool contient(const Ipt& p) const;
    bool vide() const { return sommets_.empty(); }
    void declare_fermee() { fermee_ = true; }
    bool fermee() const { return fermee_; }
    // Closed and without a break-line edge: face_touche is false for every
    // face of the layer.
    bool sans_rupture() const { return fermee_ && sommets_.empty(); }

private:
    std::vector<uint64_t> sommets_;  // sorted
    bool fermee_ = false;
};

// Whether f touches a break line: one of its own edges or of its
// neighbours' is a break-line edge, or a face around one of its vertices
// has a break-line edge at that vertex. A turn longer than 1000 faces
// prints "erreur conception de face voir VORMANEL 3dmaille\n" and counts
// as not touching. With an index, the turns around vertices where no
// break-line edge ends are spared (the answer is the same); with the index
// of a closed layer without break-line edge, f (a face of that layer) is
// answered at once.
bool face_touche(Vecteur* f, const IndexRuptures* index = nullptr);

// The edge flags of f with bit 6 set to face_touche.
void face_marque_touche(Vecteur* f, const IndexRuptures* index = nullptr);

}  // namespace terrain
