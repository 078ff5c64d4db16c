// CPolyVertex: one vertex of the plug-in's polyline (CPolyArc3D), with its
// surveying form, and the process-wide pool the vertices come from.
//   Layout: fundal's P_Vertex first (back and next links, point, bulge), so
//   that CArc3d reads a vertex as it is; then flags, form kind, qualifier,
//   thickness and width in hundred-thousandths, and the free integer. The
//   data part (every field after the links, 52 bytes) is the payload the
//   VERTEX records of the entity records hold, and is copied as one block.
//   Point: frame coordinates when the polyline has a spatial frame; z = 0
//   means no height. Bulge: tan(central angle / 4), positive
//   counter-clockwise. Flags: 1 soft vertex, 2 blocked (soft) or forced
//   tangency (hard), 4 no tangency, 8 arc through the next soft vertex,
//   0x8000 a transient mark.
//   Form code: the kind in the low byte, the qualifier in the high byte,
//   read as a signed 16-bit number (a qualifier of 128 or more makes it
//   negative: "/Inconnu", no trait).
//   Pool: blocks of 500 records, handed out from a free list in ascending
//   address order of a new block; every block is freed when no vertex of
//   the pool is live. A vertex given back names nothing for LISP any more
//   (its registry number is retired).
//   Threads: the host's main thread only (pool, form-name buffer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "fundal/geometry/P_Vertex.h"

struct CPolyVertex : P_Vertex {
    uint16_t flags;
    uint8_t forme;           // form kind (DXF 71 of the vertex)
    uint8_t qualif;          // form qualifier (DXF 72)
    int32_t epaisseur_;      // thickness x 100000 (DXF 39)
    int32_t largeur_;        // width x 100000 (DXF 40)
    int64_t extra __attribute__((packed));  // free integer of the callers (DXF 90)

    // Bytes of the data part, from m_Pt on.
    static constexpr size_t kDonnees = 52;

    // A stand-alone buffer: no links, a zero point, the rest zero too.
    CPolyVertex();

    // Fills the whole data part (width and thickness converted); itself.
    CPolyVertex* set(const CPoint3d& pt, double bulge, double largeur, uint16_t drapeaux,
                     uint8_t forme_, uint8_t qualif_, int32_t extra_, double epaisseur);
    CPoint3d* point() { return &m_Pt; }
    const CPoint3d* point() const { return &m_Pt; }
    double largeur() const { return largeur_ / 100000.0; }
    void setLargeur(double l) { largeur_ = centMillieme(l); }
    double epaisseur() const { return epaisseur_ / 100000.0; }
    void setEpaisseur(double e) { epaisseur_ = centMillieme(e); }
    // The width of classic polylines that carries the form in its digits.
    double largeurForme(bool avecForme) const;
    void setLargeurForme(double l, bool avecForme);
    int16_t forme16() const { return static_cast<int16_t>(forme | qualif << 8); }
    int16_t setForme(int16_t code);
    // The data part of the source; nothing for null.
    void copie(const CPolyVertex* source);
    void efface();  // data part zeroed
    CPolyVertex* next() const { return static_cast<CPolyVertex*>(m_pLien2); }
    CPolyVertex* back() const { return static_cast<CPolyVertex*>(m_pLien1); }
    // The vertex n links away (backwards for n < 0); null past an end.
    CPolyVertex* avance(int n);
    int traits() const;
    bool mou() const { return (flags & 1) != 0; }

    // A double as hundred-thousandths, truncated toward zero; the empty
    // value stores 0. A double that is the nearest one to k / 100000 (what
    // reading back a written width gives) stores k.
    static int32_t centMillieme(double v);
};

static_assert(sizeof(P_Vertex) == 48);
static_assert(sizeof(CPolyVertex) == 72 && alignof(CPolyVertex) == 8);

// The kind's text then the qualifier's, in a shared buffer of 30
// characters that the next call overwrites.
const char* forme_nom(int16_t code);
// The drawing traits of a form: bits 0-2 hiding, 3 imprecision, 4 special
// form, 5 fictitious segment, 6 writing line.
int forme_traits(int16_t code);

// The pool. A vertex from it has its links cleared and its data part as
// it was left (callers fill it).
CPolyVertex* pool_prend();
// Gives one vertex back (its number retired); every block goes when it was
// the last live one.
void pool_rend(CPolyVertex* v);
// Live vertices, blocks held.
long pool_vivants();
int pool_blocs();
