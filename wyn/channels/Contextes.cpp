// Polyline edit contexts: one POLYLINE record bound to one polyline object
// of the plug-in for the time of an operation.
#include <cmath>
#include <cstring>

#include "fundal/geometry/Mat3D.h"
#include "fundal/geometry/angles.h"
#include "platform/cad/Database.h"
#include "platform/cad/SymbolTables.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/CreationInterne.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Proprietes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/vectorbase/XData.h"

namespace {

// The record and database already set are kept; state 0 is what makes e_poly_ferme return 0
// without touching anything.
void inactif(e_contexte_poly* c)
{
    c->objet = nullptr;
    c->options = 0;
    c->etat = 0;
}

// Null is accepted. Genre 0 marks a spare, as verticesVersRecord leaves the records it cuts off,
// so a walk of the chain stops there.
bool vivant(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT && r->genre != 0;
}

double dist3d(const double a[3], const double b[3])
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Vertex payload: point, bulge, flags, form, qualifier, thickness, width
// and the extra bytes, 52 bytes in both forms.
static_assert(CPolyVertex::kDonnees == 52 && offsetof(_UENT, v.reserve) + 4 - offsetof(_UENT, v.pt) == 52);

// Raw copy of the 52 bytes from the point on; the assertion above ties both layouts, so a field
// changed in one form must change in the other.
void payloadVersObjet(CPolyVertex* v, const _UENT* s)
{
    std::memcpy(static_cast<void*>(&v->m_Pt), reinterpret_cast<const char*>(s) + offsetof(_UENT, v.pt), 52);
}

void payloadVersRecord(_UENT* s, const CPolyVertex* v)
{
    std::memcpy(reinterpret_cast<char*>(s) + offsetof(_UENT, v.pt), static_cast<const void*>(&v->m_Pt), 52);
}

// Colour, scale and thickness get a default when the record has none, whereas width, smoothing
// angle, layer and line type leave the object's value alone when unset or not found.
void enteteVersObjet(e_contexte_poly* c)
{
    _UENT* r = c->record;
    CPolyArc3D* p = c->objet;
    // 0 in the record means no colour given and becomes 256, the host's by-layer index; 3 stays 3.
    p->setColorIndex(r->e.c62 == 0 ? 256 : r->e.c62);
    cad::ObjectId id;
    if (tbl_layer_id(r->e.calque[0] ? r->e.calque : "0", &id, 1, c->db) == 0) p->setLayer(id);
    if (r->e.reels[4] != _RVIDE) p->setLargeurDefaut(r->e.reels[4]);
    if (r->e.reels[5] != _RVIDE) p->setAngleLissage(r->e.reels[5]);
    if (tbl_ltype_id(r->e.ltype, &id, 1, c->db) == 0) p->setLinetype(id);
    p->setLinetypeScale(r->e.echelle_lt == _RVIDE || r->e.echelle_lt == 0 ? 1.0 : r->e.echelle_lt);
    p->setLineWeight(r->e.epaisseur_ligne);
    p->setVisibility(cad::Visibility::Visible);
    p->setEpaisseur(r->e.reels[1] == _RVIDE ? 0.0 : r->e.reels[1]);
    p->setFlags(static_cast<uint16_t>(r->e.c70[0]));
    p->setMode(static_cast<uint16_t>(r->e.c70[1]));
    if (r->e.repere) p->setMatrice(r->e.repere, 0);
}

// Replaces the object's vertices by those of the chain behind the main record. Records of another
// type, such as the SEQEND, are passed over, and a dead record ends the walk.
void verticesVersObjet(e_contexte_poly* c)
{
    _UENT* r = c->record;
    CPolyArc3D* p = c->objet;
    p->videVertex();
    for (_UENT* s = r->suivant; s && vivant(s); s = s->suivant) {
        if (s->type == T_VERTEX) {
            if (s->genre != 2) {
                _print("\n*****erreur ; vertex d'entité provenant d'une entité type normale(1) et non vertex(2)");
                b2c_interrompt();
            }
            payloadVersObjet(p->ajouteVertex(), s);
        }
        // proprio of the main record designates the last record of its chain; tested after the
        // copy so that this record is still handled.
        if (s == r->proprio) break;
    }
    // An explicit closing vertex is turned back into the closed bit: with four vertices whose ends
    // lie 0.0001 apart, the tail goes and three remain with bit 1 set. Bit 2 of c70[2] prevents
    // it.
    if (p->nbVertex() > 2 && !(r->e.c70[2] & 2)) {
        const double* a = &p->head()->m_Pt.x;
        const double* b = &p->tail()->m_Pt.x;
        if (dist3d(a, b) <= 0.0002) {
            p->supprimeVertex(p->tail(), 0);
            p->setFlags(p->flags() | 1);
        }
    }
    // Smoothing comes last because it needs the final vertices and the closed bit settled just
    // above.
    if (r->e.c70[2] & 1) p->lisse(nullptr, nullptr, -1000, -1000);
}

// A default width or smoothing angle of 0 is not written, so the record keeps what it held. The
// context's database changes only if the object has one.
void enteteVersRecord(e_contexte_poly* c)
{
    _UENT* r = c->record;
    CPolyArc3D* p = c->objet;
    r->e.type_origine = 21;
    r->type = T_POLYLINE;
    e_props_lit(p, r);
    if (p->database()) c->db = p->database();
    r->e.c66 = 1;
    r->e.reels[1] = p->epaisseur();
    r->e.c70[0] = static_cast<int16_t>(p->flags());
    r->e.c70[1] = static_cast<int16_t>(p->mode());
    if (p->largeurDefaut() != 0) r->e.reels[4] = p->largeurDefaut();
    if (p->angleLissage() != 0) r->e.reels[5] = p->angleLissage();
    if (p->repere()) e_matrice(r, p->repere(), 0);
}

// Returns the number of VERTEX records written, an added closing one included, the SEQEND not.
int verticesVersRecord(e_contexte_poly* c)
{
    _UENT* r = c->record;
    CPolyArc3D* p = c->objet;
    // The chain cut behind the main record: the records after it become
    // spares that the appends reuse.
    if (r->suivant) {
        _UENT* s = r->suivant;
        while (s) {
            _UENT* n = s->suivant;
            if (s->genre == 1) e_libere_contenu(s);
            s->genre = 0;
            s->type = 0;
            s = n;
        }
    }
    // With proprio back on the main record the chain is empty, and the appends start right behind
    // it.
    r->proprio = r;
    const bool ferme = (p->flags() & 1) != 0;
    CPolyVertex* premier = p->head();
    CPolyVertex* dernier = p->tail();
    bool fermeture = false;
    // A closed object whose ends lie within _ecpt gets its tail moved exactly onto the head, which
    // alters the object itself; otherwise, and for a single vertex, a closing vertex is to be
    // added.
    if (ferme && premier && dernier && premier != dernier) {
        if (dist3d(&premier->m_Pt.x, &dernier->m_Pt.x) <= _ecpt)
            dernier->m_Pt = premier->m_Pt;
        else
            fermeture = true;
    } else if (ferme && premier) {
        fermeture = true;
    }
    int n = 0;
    for (CPolyVertex* v = premier; v; v = v->next()) {
        _UENT* s = e_ajoute(2, r);
        if (!s) break;
        s->type = T_VERTEX;
        payloadVersRecord(s, v);
        ++n;
        if (v == dernier) break;
    }
    // The closing vertex has no bulge since no segment leaves it, and the closed bit is dropped
    // because closure is now explicit. A closed square of four vertices gives five;
    // verticesVersObjet later removes the fifth and sets the bit again.
    if (fermeture && premier) {
        if (_UENT* s = e_ajoute(2, r)) {
            s->type = T_VERTEX;
            for (int i = 0; i < 3; ++i) s->v.pt[i] = (&premier->m_Pt.x)[i];
            s->v.largeur = premier->largeur_;
            s->v.epaisseur = premier->epaisseur_;
            ++n;
        }
        r->e.c70[0] &= ~1;
        r->e.c70[2] = 4;
    }
    if (_UENT* s = e_ajoute(2, r)) s->type = T_SEQEND;
    return n;
}

}  // namespace

// Option bits 1, 2 and 4 copy vertices, header and extended data to the object now; 8, 16 and 32
// copy them back in e_poly_ferme. Failure shows only as etat 0, the context being returned all the
// same.
e_contexte_poly* e_poly_ouvre(e_contexte_poly* c, _UENT* r, int options, CPolyArc3D* objet, cad::Database* db)
{
    if (!c) return nullptr;
    c->record = r;
    c->db = db;
    if (!creation::estPrincipal(r) || r->type != T_POLYLINE) {
        inactif(c);
        return c;
    }
    c->options = static_cast<uint8_t>(options);
    c->etat = 1;
    if (!objet) {
        objet = poly_fabrique ? poly_fabrique() : nullptr;
        if (!objet) {
            inactif(c);
            return c;
        }
    } else {
        objet->avantModif();
        // 9 is state 1 plus bit 8, which keeps e_poly_ferme from closing or deleting the caller's
        // object.
        c->etat = 9;
    }
    c->objet = objet;
    if (options & 2) enteteVersObjet(c);
    if ((options & 4) && (r->e.applis || xd_wyn_parti)) e_xdata_pose(objet, r);
    // Must follow the header, whose setFlags would otherwise erase the closed bit set here.
    if (options & 1) verticesVersObjet(c);
    return c;
}

e_contexte_poly* e_acad_lie(e_contexte_poly* c, CPolyArc3D* objet, int options, _UENT* record)
{
    if (!c) return nullptr;
    if (!objet) {
        c->record = record;
        inactif(c);
        return c;
    }
    c->objet = objet;
    c->options = static_cast<uint8_t>(options);
    c->etat = 2;
    c->db = nullptr;
    const bool donne = vivant(record) && record->genre == 1;
    _UENT* r = donne ? e_alloc(1, record) : e_alloc(1, nullptr);
    c->record = r;
    if (!r) return c;
    if (r != record) c->etat = 10;
    r->e.type_origine = 21;
    r->type = T_POLYLINE;
    if (options & 2) enteteVersRecord(c);
    if (options & 4) e_xdata_lit(objet, r);
    // Also after the header: it clears the closed bit that enteteVersRecord has just copied from
    // the object.
    if (options & 1) verticesVersRecord(c);
    return c;
}

int e_poly_ferme(e_contexte_poly* c)
{
    if (!c || !c->etat) return 0;
    int n = 0;
    if (c->etat & 1) {
        if (c->options & 16) enteteVersRecord(c);
        if (c->options & 32) e_xdata_lit(c->objet, c->record);
        if (c->options & 8) n = verticesVersRecord(c);
        // An object without an identifier belongs to no database and is deleted here; one that has
        // an identifier is owned by its database and is only closed.
        if (!(c->etat & 8) && c->objet) {
            if (c->objet->objectId().isNull())
                delete c->objet;
            else
                c->objet->close();
            c->objet = nullptr;
        }
    } else if (c->etat & 2) {
        if (c->options & 16) enteteVersObjet(c);
        if (c->options & 32) e_xdata_pose(c->objet, c->record);
        if (c->options & 8) verticesVersObjet(c);
        if (!(c->etat & 8)) e_libere(&c->record);
    }
    c->etat = 0;
    return n;
}

int e_poly_garde(e_contexte_poly* c, int libere)
{
    if (!c) return 0;
    if (libere == 0)
        c->etat |= 8;
    else
        c->etat &= ~8;
    return c->etat;
}
