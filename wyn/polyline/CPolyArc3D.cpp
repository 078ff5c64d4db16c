// The polyline's fields, its vertex chain, its closure, the recognition of
// the two classes and the own virtual operations answered here.
#include "wyn/polyline/CPolyArc3D.h"

#include <cmath>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "fundal/geometry/angles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/vectorbase/Variables.h"

int poly_classe_courante = 1;
int poly_instances = 0;
double poly_dwg_complet = 1.0;
uint32_t poly_dxf_options = (1u << 28) | (1u << 29);
CPoint3d poly_point_proche;
DernierPoly dernier_poly;

namespace {

// The classes of kinds 1 and 2 once recognised.
const cad::ClassInfo* g_classes[3] = {nullptr, nullptr, nullptr};

}  // namespace

CPolyArc3D::CPolyArc3D()
{
    m_angleLissage = variables_generales.ALI;
    ++poly_instances;
    setVisibility(cad::Visibility::Visible);
}

// An exception leaving a destructor ends the process, so a fault while the vertices go back to the
// pool is printed and dropped. The instance count and the owned frame are then still dealt with.
CPolyArc3D::~CPolyArc3D()
{
    try {
        videVertex();
    } catch (...) {
        dpri("\nProbleme de destruction de CPolyArc3D::~CPolyArc3D() :%d ",
             static_cast<int>(reinterpret_cast<uintptr_t>(this)));
    }
    --poly_instances;
    delete m_repere;
}

// --- Fields --------------------------------------------------------------------

void CPolyArc3D::setNbVertex(int n)
{
    // A non-zero n is stored unchecked; 0 asks for a recount along the forward links. The stored
    // count steers GetIndex and bounds chaineValide, so a wrong n makes the chain look damaged.
    if (n != 0) {
        m_count = n;
        return;
    }
    int k = 0;
    for (CPolyVertex* v = m_head; v; v = v->next()) ++k;
    m_count = k;
}

void CPolyArc3D::setEpaisseur(double e)
{
    assertWriteEnabled();
    // _RVIDE is a marker, not a thickness: it becomes 0.0 so that it never enters the field
    // through this setter.
    m_epaisseur = e == _RVIDE ? 0.0 : e;
}

void CPolyArc3D::setFlags(uint16_t f)
{
    assertWriteEnabled();
    m_flags = f;
}

void CPolyArc3D::setMode(uint16_t m)
{
    assertWriteEnabled();
    m_mode = m;
}

void CPolyArc3D::setAngleLissage(double grades)
{
    assertWriteEnabled();
    m_angleLissage = grades;
}

void CPolyArc3D::setLargeurDefaut(double l)
{
    assertWriteEnabled();
    m_largeurDefaut = l == _RVIDE ? 0.0 : l;
}

cad::Vector3 CPolyArc3D::normal() const
{
    if (!m_repere) return cad::kZAxis;
    // Row 2 of the rotation is the frame's own z axis in world coordinates.
    return {m_repere->m_Rot[2][0], m_repere->m_Rot[2][1], m_repere->m_Rot[2][2]};
}

// --- Chain ---------------------------------------------------------------------

CPolyVertex* CPolyArc3D::prendVertex(CPolyVertex* apres)
{
    // Only the links that change are written, so the vertex has to come from the pool with both
    // links null. No modification notice is given here; insereVertex gives it first.
    CPolyVertex* v = pool_prend();
    if (!apres) {
        v->m_pLien2 = m_head;
        if (m_head) m_head->m_pLien1 = v;
        m_head = v;
        if (!m_tail) m_tail = v;
    } else {
        CPolyVertex* n = apres->next();
        v->m_pLien1 = apres;
        v->m_pLien2 = n;
        if (n) n->m_pLien1 = v;
        else m_tail = v;
        apres->m_pLien2 = v;
    }
    ++m_count;
    return v;
}

// v must belong to this chain, which is not checked. A missing neighbour means v was an end, so
// the head or tail moves instead: removing A from A-B-C makes B the head with a null back link.
void CPolyArc3D::detache(CPolyVertex* v)
{
    CPolyVertex* b = v->back();
    CPolyVertex* n = v->next();
    if (b) b->m_pLien2 = n;
    else m_head = n;
    if (n) n->m_pLien1 = b;
    else m_tail = b;
    v->m_pLien1 = v->m_pLien2 = nullptr;
    --m_count;
}

void CPolyArc3D::rendVertex(CPolyVertex* v)
{
    detache(v);
    pool_rend(v);
}

void CPolyArc3D::transfere(CPolyVertex* v, CPolyArc3D* vers, bool enTete)
{
    detache(v);
    // detache has left both links of v null, so only the link towards the receiving chain needs
    // setting. In an empty receiver v becomes both head and tail.
    if (enTete) {
        v->m_pLien2 = vers->m_head;
        if (vers->m_head) vers->m_head->m_pLien1 = v;
        else vers->m_tail = v;
        vers->m_head = v;
    } else {
        v->m_pLien1 = vers->m_tail;
        if (vers->m_tail) vers->m_tail->m_pLien2 = v;
        else vers->m_head = v;
        vers->m_tail = v;
    }
    ++vers->m_count;
}

// With an empty chain m_tail is null, which insereVertex takes as "at the head"; there that is
// also the tail.
CPolyVertex* CPolyArc3D::ajouteVertex(const CPolyVertex* source) { return insereVertex(m_tail, source); }

CPolyVertex* CPolyArc3D::insereVertex(CPolyVertex* apres, const CPolyVertex* source)
{
    avantModif();
    // The source is read before a vertex is drawn, so the copy stays right even if pool_prend
    // hands out the source's own vertex, as it may after a removal.
    CPolyVertex tampon;
    if (source) tampon.copie(source);
    CPolyVertex* v = prendVertex(apres);
    v->copie(&tampon);
    return v;
}

CPolyVertex* CPolyArc3D::supprimeVertex(CPolyVertex* v, int d)
{
    if (!m_head) return nullptr;
    avantModif();
    if (!v) v = m_tail;
    CPolyVertex* dernier = nullptr;
    for (;;) {
        // Both neighbours are read now, since v's links are gone once rendVertex has run.
        CPolyVertex* suiv = v->next();
        CPolyVertex* prec = v->back();
        const bool tete = v == m_head;
        rendVertex(v);
        dernier = v;
        if (d == 0) break;
        // The head has no predecessor, so a backward removal starting there goes on with the
        // followers. Example with hard H, soft a and b, hard c: from H with d = 1, H, a and b go
        // and c stops the loop; from c with d = -1, c, b and a go and H stops it.
        CPolyVertex* n = d > 0 || tete ? suiv : prec;
        if (!n || !n->mou()) break;
        v = n;
    }
    return dernier;
}

CPolyVertex* CPolyArc3D::supprimeVertexForme(CPolyVertex* v)
{
    if (!v) return nullptr;
    CPolyVertex* s = v->next();
    // On a closed polyline the tail's successor is the head, which then inherits the form.
    if (!s && v == m_tail && fermeEffectif() && m_head != v) s = m_head;
    if (s) {
        // The successor is written before supprimeVertex gives its own notice, so one is needed
        // here already.
        avantModif();
        // Form 2 overrides whatever the successor has; forms 1, 4 and 5 only fill an empty form.
        // Removing a form 4 vertex turns a successor of form 0 into 4 but leaves one of form 2
        // alone.
        if (v->forme == 2) s->forme = 2;
        else if ((v->forme == 1 || v->forme == 4 || v->forme == 5) && s->forme == 0) s->forme = v->forme;
        // On a polyline without the closed bit a soft successor takes over the removed vertex's
        // flags, so removing a hard vertex leaves a hard one in its place.
        if (!(m_flags & 1) && s->mou()) s->flags = v->flags;
    }
    supprimeVertex(v, 0);
    return s;
}

void CPolyArc3D::videVertex()
{
    if (!m_head) return;
    if (!chaineValide()) {
        // Walking a damaged chain could reach anything: its vertices are
        // left out of the pool rather than given back.
        dpri("\nProbleme de CPolyArc3D::videVertex (CPolyArc3D endommagée)");
    } else {
        for (CPolyVertex* v = m_head; v;) {
            CPolyVertex* n = v->next();
            pool_rend(v);
            v = n;
        }
    }
    m_head = m_tail = nullptr;
    m_count = 0;
    // The closed bit goes too: code that refills the chain has to set it again.
    m_flags = 0;
}

bool CPolyArc3D::chaineValide() const
{
    if (!m_head || !m_tail) return !m_head && !m_tail && m_count == 0;
    if (m_head->back() || m_tail->next() || m_count < 1) return false;
    const CPolyVertex* p = nullptr;
    int n = 0;
    for (const CPolyVertex* v = m_head; v; v = v->next()) {
        // The back link must name the vertex just left, and the running count stops the walk even
        // when the links form a loop: with a count of 3 it gives up at the fourth vertex.
        if (v->back() != p || ++n > m_count) return false;
        p = v;
    }
    return p == m_tail && n == m_count;
}

CPolyVertex* CPolyArc3D::GetIndex(int index) const
{
    if (index < 0 || index >= m_count) return nullptr;
    CPolyVertex* v;
    // With 5 vertices, index 3 is above 5 / 2 = 2 and is reached from the tail in 5 - 1 - 3 = 1
    // step; index 2 takes two steps from the head. Each step checks the link in both directions
    // before moving.
    if (index > m_count / 2) {
        v = m_tail;
        for (int k = m_count - 1 - index; k > 0; --k) {
            CPolyVertex* b = v->back();
            if (!b || b->next() != v) {
                dpri("\nProbleme de CPolyArc3D::GetIndex (CPolyArc3D endommagée)");
                return v;
            }
            v = b;
        }
    } else {
        v = m_head;
        for (int k = index; k > 0; --k) {
            CPolyVertex* n = v->next();
            if (!n || n->back() != v) {
                dpri("\nProbleme de CPolyArc3D::GetIndex (CPolyArc3D endommagée)");
                return v;
            }
            v = n;
        }
    }
    return v;
}

int CPolyArc3D::indexVertex(const CPolyVertex* v) const
{
    if (!v) return -1;
    int i = 0;
    // The bound on i ends the search in a chain whose links loop.
    for (const CPolyVertex* x = m_head; x && i <= m_count; x = x->next(), ++i)
        if (x == v) return i;
    return -1;
}

CPolyVertex* CPolyArc3D::suivant(const CPolyVertex* v) const
{
    if (!v) return nullptr;
    if (CPolyVertex* n = v->next()) return n;
    // Only the tail wraps round; a detached vertex, whose links are null, gets null.
    return v == m_tail && fermeEffectif() ? m_head : nullptr;
}

CPolyVertex* CPolyArc3D::precedent(const CPolyVertex* v) const
{
    if (!v) return nullptr;
    if (CPolyVertex* b = v->back()) return b;
    return v == m_head && fermeEffectif() ? m_tail : nullptr;
}

CPolyVertex* CPolyArc3D::suivantDur(const CPolyVertex* v) const
{
    if (!v) return nullptr;
    // Coming back to v ends the turn round a closed chain, so the answer is null, not v, when
    // every other vertex is soft.
    for (CPolyVertex* n = suivant(v); n && n != v; n = suivant(n))
        if (!n->mou()) return n;
    return nullptr;
}

CPolyVertex* CPolyArc3D::precedentDur(const CPolyVertex* v) const
{
    if (!v) return nullptr;
    for (CPolyVertex* b = precedent(v); b && b != v; b = precedent(b))
        if (!b->mou()) return b;
    return nullptr;
}

// --- Closure -------------------------------------------------------------------

bool CPolyArc3D::fermeEffectif() const
{
    if (m_flags & 1) return true;
    if (!m_head || !m_tail || m_count < 3) return false;
    const double dx = m_head->m_Pt.x - m_tail->m_Pt.x, dy = m_head->m_Pt.y - m_tail->m_Pt.y;
    // Squared distance, so the limit is 1e-4 units: ends 0.00005 apart give 2.5e-9 and count as
    // closed, 0.0002 apart give 4e-8 and do not. Heights are ignored.
    return dx * dx + dy * dy < 1e-8;
}

bool CPolyArc3D::isClosed() const
{
    if (m_flags & 1) return true;
    return m_count >= 3 && m_head && m_tail && m_head->m_Pt == m_tail->m_Pt;
}

// A call on a non-const CPolyArc3D picks this overload, which may delete the tail and invalidate a
// pointer to it; a const object gets the plain query.
bool CPolyArc3D::isClosed()
{
    try {
        if (m_head && m_tail && m_count >= 3 && m_head->m_Pt.dist3dTo(m_tail->m_Pt, 0.0) < 5e-5) {
            // monte is true only when this call raised the access itself, so a polyline the caller
            // already had open for write is not lowered afterwards.
            const bool monte = !objectId().isNull() && !isWriteEnabled() && upgradeOpen() == cad::eOk;
            // The closed bit replaces the repeated point: a square stored as five vertices, the
            // last on the first, becomes four vertices with the bit set.
            supprimeVertex(m_tail, 0);
            m_flags |= 1;
            if (monte) downgradeOpen();
        }
        normaliseExtremites();
    } catch (...) {
        dpri("\nProbleme de CPolyArc3D::isClosed ");
    }
    return (m_flags & 1) != 0;
}

bool CPolyArc3D::setClosed(bool ferme)
{
    if (ferme) {
        setFlags(m_flags | 1);
        return isClosed();
    }
    // Normalising first turns a repeated end point into the closed bit, which can then be cleared.
    // The answer tells whether the polyline was closed before the call.
    const bool r = isClosed();
    if (r) setFlags(m_flags & ~1);
    return r;
}

void CPolyArc3D::normaliseExtremites()
{
    if (m_head) m_head->flags &= ~1;
    // A closed polyline's tail is followed by the head, so it is an inner vertex and may stay
    // soft.
    if (m_tail && !(m_flags & 1)) m_tail->flags &= ~1;
}

// --- Own operations answered here -----------------------------------------------

CPolyArc3D* CPolyArc3D::nouveau() const { return new CPolyArc3D(); }

double CPolyArc3D::surface3D(double) { return 0.0; }

cad::ErrorStatus CPolyArc3D::explode(std::vector<cad::Entity*>&, cartolgn*) const
{
    return cad::eNotImplementedYet;
}

void CPolyArc3D::avantModif()
{
    poly_classe_courante = static_cast<int>(m_kind);
    assertWriteEnabled(true, true);
}

int CPolyArc3D::marqueExtremites(double, int) { return 1; }

bool CPolyArc3D::worldDraw(cad::DrawContext*) const { return false; }

void CPolyArc3D::pieces(std::vector<Piece>& out) const
{
    const cad::Vector3 n = normal();
    for (const CPolyVertex* v = m_head; v;) {
        // suivant also gives the closing segment from tail to head; on an open polyline it gives
        // null at the tail and ends the loop.
        const CPolyVertex* s = suivant(v);
        if (!s) break;
        Piece p;
        p.a = pt_hote(vertexSpatial(v));
        p.b = pt_hote(vertexSpatial(s));
        if (v->m_Bulge != 0) {
            CArc3d arc(v, s->m_Pt);
            p.arc = true;
            p.normal = n;
            p.radius = arc.m_Rayon;
            // The centre goes from stored coordinates to world and then, like both ends, into the
            // system of the normal, so that the angles are measured in the arc's own plane.
            const cad::Point3 c = cad::worldToOcs(pt_hote(ptSpatial(arc.m_Centre)), n);
            const cad::Point3 a = cad::worldToOcs(p.a, n), b = cad::worldToOcs(p.b, n);
            double debut = std::atan2(a.y - c.y, a.x - c.x), fin = std::atan2(b.y - c.y, b.x - c.x);
            // A negative bulge runs clockwise while the piece's angles run counter-clockwise,
            // hence the swap: a clockwise arc from 90 to 0 degrees gives 0 to 90. p.a and p.b keep
            // the direction of travel. The loop below then lifts the end past the start: 170 to
            // -170 degrees becomes 170 to 190.
            if (v->m_Bulge < 0) std::swap(debut, fin);
            while (fin <= debut) fin += 2 * M_PI;
            p.center = c;
            p.start = debut;
            p.end = fin;
        }
        out.push_back(p);
        // After the closing segment s is the head again, and without this stop the walk would
        // never end.
        if (v == m_tail) break;
        v = s;
    }
}

cad::ErrorStatus CPolyArc3D::explode(std::vector<cad::Entity*>&) const { return cad::eNotImplementedYet; }

cad::ErrorStatus CPolyArc3D::subClose()
{
    // Edits may leave a soft vertex at an end; a polyline that was only read is left untouched.
    if (modifiedSinceOpen()) normaliseExtremites();
    return cad::eOk;
}

int CPolyArc3D::audit(void* informations) { return informations ? cad::eOk : 0x12345; }

cad::ErrorStatus CPolyArc3D::applyPartialUndo(cad::DwgFiler* filer, const cad::ClassInfo* cls)
{
    return cad::Curve::applyPartialUndo(filer, cls);
}

// --- Recognition -------------------------------------------------------------------

int poly_type(const cad::Object* objet)
{
    if (!objet) return 0;
    try {
        const cad::ClassInfo* c = objet->isA();
        if (!c) return 0;
        // Once a class has passed the full tests below, comparing its address is enough for later
        // objects.
        if (c == g_classes[1]) return 1;
        if (c == g_classes[2]) return 2;
        if (!c->isDerivedFrom(cad::Curve::desc())) return 0;
        auto* p = dynamic_cast<const CPolyArc3D*>(objet);
        if (!p) return 0;
        // A bare CPolyArc3D answers the host's curve class from isA, so its class cannot identify
        // it; the mark from audit does.
        if (c == cad::Curve::desc()) return const_cast<CPolyArc3D*>(p)->audit(nullptr) == 0x12345 ? 10 : 0;
        // The kind has to be 1 or 2, but the DXF name alone decides which number is answered.
        if (p->kind() != 1 && p->kind() != 2) return 0;
        if (c->dxfName == "QUORZPOLY") {
            g_classes[2] = c;
            return 2;
        }
        if (c->dxfName == "TAVIKPOLY") {
            g_classes[1] = c;
            return 1;
        }
    } catch (...) {
    }
    return 0;
}

// Filled by poly_type, so null until a first object of either class has been recognised.
const cad::ClassInfo* poly_classe() { return g_classes[1] ? g_classes[1] : g_classes[2]; }

CPolyArc3D* cast(cad::Object* objet)
{
    // Any non-zero type passes, including 10, so bare temporaries are cast too.
    return poly_type(objet) ? dynamic_cast<CPolyArc3D*>(objet) : nullptr;
}

// --- Last-polyline record -----------------------------------------------------------

void dernier_poly_vide(DernierPoly& r)
{
    if (!r.poly) return;
    r.poly = nullptr;
    r.drapeaux = 0;
    r.debutEtendu = r.finEtendu = 0;
    r.points.clear();
}

void dernier_poly_ajoute(DernierPoly& r, const CPolyArc3D* poly, const CPoint3d& point, double valeur)
{
    // Points of different polylines are never mixed: another address empties the record first. The
    // polyline is only pointed to, not owned.
    if (r.poly != poly) {
        dernier_poly_vide(r);
        r.poly = poly;
    }
    // The point's own height is dropped: (10, 20, 5) with the value 3.5 is kept as (10, 20, 3.5).
    r.points.push_back({point.x, point.y, valeur});
}
