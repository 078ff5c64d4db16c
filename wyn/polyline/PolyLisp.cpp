// LISP access to the vertices of the plug-in's polyline: entnext, entget
// and entmod substitutes that walk, read and change vertices by vertex
// names, and the object snap that tells the snapped vertex.
#include "wyn/polyline/PolyLisp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cad/Editor.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/SysVars.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Poignees.h"
#include "wyn/polyline/tavik_poly.h"

// Gives each polyline vertex a name that LISP can hold, and turns such names back into objects.
// Both words of a vertex name carry kBitVertex: the first also holds the polyline's name word, the
// second a vertex handle, or nothing for the end marker. The LISP functions read names with
// poly_arg_nom, sort them with nom_classe and open them through vertex_resout. Property lists
// leave through vertex_liste and return through groupes_args and vertex_applique. For snaps,
// S_SNAP registers a catcher and sets the shared capteur_contexte, rapport_capteur is called back
// with each point, and the gathered candidates become the result.
int poly_erreur_arg(const char16_t* fonction, const char* genre)
{
    char g[8];
    std::snprintf(g, sizeof g, "%s", genre);
    ads_erreur_paramW(fonction, g, 0);
    return cad::RTERROR;
}

// Sorts a name by its tag bits first and asks the host only when they do not decide: 0 for null or
// all zero, -3 for the end marker, -2 for a vertex, -1 for a plain entity name, 1 for anything
// else.
int nom_classe(const int64_t h[2])
{
    if (!h || (h[0] == 0 && h[1] == 0)) return 0;
    const auto w1 = static_cast<uint64_t>(h[0]), w2 = static_cast<uint64_t>(h[1]);
    // The end marker also passes the vertex test below, since its second word is kBitVertex with
    // no handle, so it must be tested first.
    if ((w1 & kBitVertex) && w2 == kBitVertex) return -3;
    if ((w1 & kBitVertex) && (w2 & kBitVertex)) return -2;
    if (cad::isEntityName(h)) return -1;
    return 1;
}

// Returns the raw argument type, so each caller decides whether nil is allowed. The name is zeroed
// before it is filled, so any other argument leaves a name of class 0 and not old stack contents.
int poly_arg_nom(cad::AdsName nom)
{
    void* v = nullptr;
    const int t = arg_suivant(&v);
    nom[0] = nom[1] = 0;
    if (t == cad::RTENAME && v) {
        const auto* n = static_cast<const int64_t*>(v);
        nom[0] = n[0];
        nom[1] = n[1];
    }
    return t;
}

namespace {

constexpr unsigned kViolation = 0xC0000005;

// True for the end marker as well as for a real vertex, so a caller must still expect
// vertex_resout to give null.
bool est_vertex_nom(const int64_t h[2])
{
    const int k = nom_classe(h);
    return k == -2 || k == -3;
}

// Accepts the three numeric node types and widens them to double; d is left untouched when the
// answer is false.
bool nombre(const cad::ResBuf* r, double& d)
{
    if (!r) return false;
    switch (r->restype) {
    case cad::RTREAL: d = r->resval.rreal; return true;
    case cad::RTSHORT: d = r->resval.rint; return true;
    case cad::RTLONG: d = r->resval.rlong; return true;
    default: return false;
    }
}

// One group of the LISP form ((code . value) or (code v1 v2 v3)) as a
// group node; r is moved past it. Null for what is not a group.
cad::ResBuf* groupe_lu(const cad::ResBuf*& r)
{
    if (!r) return nullptr;
    if (r->restype < 5000 && r->restype > -5000) {
        // Already a group node.
        cad::ResBuf* n = cad::rbCopy(r);
        // Only the one node is wanted, so whatever was copied after it is released and the link
        // cleared before the caller chains it.
        cad::relRb(n->rbnext);
        n->rbnext = nullptr;
        r = r->rbnext;
        return n;
    }
    if (r->restype != cad::RTLB) return nullptr;
    const cad::ResBuf* c = r->rbnext;
    double dc = 0;
    if (!nombre(c, dc)) return nullptr;
    const int code = static_cast<int>(dc);
    std::vector<const cad::ResBuf*> valeurs;
    const cad::ResBuf* x = c->rbnext;
    // Nested brackets are flattened: (10 (1 2 3)) gives the same three values as (10 1 2 3). Only
    // a closing bracket at depth 0 ends the group, and the dot of a dotted pair is skipped.
    int profondeur = 0;
    for (; x; x = x->rbnext) {
        if (x->restype == cad::RTLE && profondeur == 0) break;
        if (x->restype == cad::RTLB) ++profondeur;
        else if (x->restype == cad::RTLE) --profondeur;
        else if (x->restype != cad::RTDOTE) valeurs.push_back(x);
    }
    // The chain ended without the closing bracket, so this is no group and r stays where it was.
    if (!x) return nullptr;
    r = x->rbnext;
    cad::ResBuf* n = nullptr;
    double d = 0;
    // Out-of-range numbers are clamped before the cast, because converting a double that does not
    // fit the integer type is undefined. For example 40000 becomes 32767 in a 16-bit group, and
    // 2.9 becomes 2.
    const auto i16 = [](double v) { return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)); };
    const auto i32 = [](double v) { return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)); };
    switch (cad::groupCodeType(code)) {
    case cad::ValueKind::Point: {
        // Starting from zeros lets a point given by two numbers keep z = 0. A single 2D point node
        // has its z forced to 0 after the copy, as its third double carries no meaning.
        double p[3] = {0, 0, 0};
        if (valeurs.size() == 1 && (valeurs[0]->restype == cad::RTPOINT || valeurs[0]->restype == cad::RT3DPOINT)) {
            std::memcpy(p, valeurs[0]->resval.rpoint, sizeof p);
            if (valeurs[0]->restype == cad::RTPOINT) p[2] = 0;
        } else {
            if (valeurs.size() < 2 || valeurs.size() > 3) return nullptr;
            for (size_t k = 0; k < valeurs.size(); ++k)
                if (!nombre(valeurs[k], p[k])) return nullptr;
        }
        n = cad::rbPoint(static_cast<int16_t>(code), p[0], p[1], p[2]);
        break;
    }
    case cad::ValueKind::Real:
        if (valeurs.size() != 1 || !nombre(valeurs[0], d)) return nullptr;
        n = cad::rbReal(static_cast<int16_t>(code), d);
        break;
    case cad::ValueKind::Int16:
    case cad::ValueKind::Bool:
        if (valeurs.size() != 1 || !nombre(valeurs[0], d)) return nullptr;
        n = cad::rbShort(static_cast<int16_t>(code), i16(d));
        break;
    case cad::ValueKind::Int32:
        if (valeurs.size() != 1 || !nombre(valeurs[0], d)) return nullptr;
        n = cad::rbLong(static_cast<int16_t>(code), i32(d));
        break;
    case cad::ValueKind::String:
        if (valeurs.size() != 1 || valeurs[0]->restype != cad::RTSTR) return nullptr;
        n = cad::newRbString(static_cast<int16_t>(code),
                             valeurs[0]->resval.rstring ? valeurs[0]->resval.rstring : u"");
        break;
    case cad::ValueKind::EntityName:
    case cad::ValueKind::ObjectId:
        if (valeurs.size() != 1 || valeurs[0]->restype != cad::RTENAME) return nullptr;
        n = cad::rbName(static_cast<int16_t>(code), valeurs[0]->resval.rlname);
        break;
    default: return nullptr;
    }
    return n;
}

// The whole argument list as a chain of groups (its outer brackets
// removed); null when a member is not a group. The arguments are used up.
cad::ResBuf* groupes_args()
{
    const cad::ResBuf* r = arg_curseur.tete;
    // Emptying the cursor means a later arg_suivant finds nothing more. The groups returned are
    // separate nodes that the caller must release.
    arg_curseur.tete = nullptr;
    // Two opening brackets in a row mean one list of groups, as in ((-1 . name) (10 1 2 3)), so
    // the outer one is skipped and its closing bracket ends the loop. With a single bracket the
    // groups were passed as separate arguments.
    if (r && r->restype == cad::RTLB && r->rbnext && r->rbnext->restype == cad::RTLB) r = r->rbnext;
    cad::ResBuf *tete = nullptr, *queue = nullptr;
    while (r && r->restype != cad::RTLE) {
        cad::ResBuf* g = groupe_lu(r);
        if (!g) {
            cad::relRb(tete);
            return nullptr;
        }
        if (queue) queue->rbnext = g;
        else tete = g;
        queue = g;
    }
    return tete;
}

// Takes over the chain: it is released once ret_liste has handed it to LISP, so callers must not
// touch or free g afterwards.
int retourne_groupes(cad::ResBuf* g)
{
    ret_liste(g);
    cad::relRb(g);
    return cad::RTNORM;
}

int retourne_nom(const cad::AdsName nom)
{
    cad::retName(nom, cad::RTENAME);
    return cad::RTNORM;
}

// Returns the new last node, which the caller passes back as queue next time. A null queue makes n
// the head.
cad::ResBuf* ajoute(cad::ResBuf*& tete, cad::ResBuf* queue, cad::ResBuf* n)
{
    if (queue) queue->rbnext = n;
    else tete = n;
    return n;
}

}  // namespace

// --- Vertex names.

void vertex_nom(cad::AdsName out, const cad::AdsName poly, const CPolyVertex* v)
{
    // Only the first word of the polyline's name is kept; readers rebuild the name by clearing the
    // tag bit and setting the second word to 0. A null v leaves the second word as the bare tag,
    // which is the end marker.
    out[0] = static_cast<int64_t>(static_cast<uint64_t>(poly[0]) | kBitVertex);
    const uint64_t n = v ? static_cast<uint64_t>(poignee_donne(const_cast<CPolyVertex*>(v), GENRE_POIGNEE_VERTEX)) : 0;
    out[1] = static_cast<int64_t>(n | kBitVertex);
}

// May be called repeatedly: with nothing open it only clears the fields. poly points into the same
// object as objet, so both are dropped together.
void PolyOuverte::ferme()
{
    if (objet) objet->close();
    objet = nullptr;
    poly = nullptr;
}

// Closes whatever p held before, then opens the named entity and keeps it only if poly_type gives
// 1 or 2. Any other entity is closed again at once, so a false answer does not leave it open.
bool poly_ouvre(PolyOuverte& p, const cad::AdsName nom, cad::OpenMode mode, bool effaces)
{
    p.ferme();
    cad::ObjectId id;
    if (!cad::isEntityName(nom) || cad::getObjectId(id, nom) != cad::eOk) return false;
    cad::Object* o = nullptr;
    if (cad::openObject(o, id, mode, effaces) != cad::eOk || !o) return false;
    const int k = poly_type(o);
    if (k != 1 && k != 2) {
        o->close();
        return false;
    }
    // The object is stored before the cast so that ferme can still close it if the cast gives
    // null.
    p.objet = o;
    p.poly = cast(o);
    return p.poly != nullptr;
}

// The pointer is usable only while p stays open; null means the name did not open as a polyline.
CPolyArc3D* poly_ouvre_nom(PolyOuverte& p, const cad::AdsName nom)
{
    return poly_ouvre(p, nom, cad::OpenMode::Write) ? p.poly : nullptr;
}

// Rebuilds the polyline name from the first word, opens that polyline into p and returns the
// vertex, which stays valid only while p is open. An end marker gives null with the polyline open.
// A name of another class, or a polyline that does not open, raises ExceptionWyn.
CPolyVertex* vertex_resout(const int64_t nom[2], PolyOuverte& p, cad::OpenMode mode)
{
    const int k = nom_classe(nom);
    if (k != -2 && k != -3) throw ExceptionWyn{kViolation};
    const cad::AdsName pn = {static_cast<int64_t>(static_cast<uint64_t>(nom[0]) & ~kBitVertex), 0};
    void* v = nullptr;
    if (k == -2) v = poignee_objet(static_cast<int64_t>(static_cast<uint64_t>(nom[1]) & ~kBitVertex), GENRE_POIGNEE_VERTEX);
    if (!poly_ouvre(p, pn, mode, true)) throw ExceptionWyn{kViolation};
    auto* vertex = static_cast<CPolyVertex*>(v);
    // A handle can lead to a vertex of another polyline, or to one since removed from this one, so
    // membership is checked before the pointer is handed out.
    if (vertex && p.poly->indexVertex(vertex) < 0) throw ExceptionWyn{kViolation};
    return vertex;
}

// Steps from a polyline into its vertices, from vertex to vertex, then to the end marker, where it
// stops with RTERROR. Entities that do not open as polylines, and an empty name, go to the host's
// own entNext.
int entnext_vertex(const int64_t nom[2], cad::AdsName out, int saut)
{
    out[0] = out[1] = 0;
    const int k = nom ? nom_classe(nom) : 0;
    if (k == -3) {
        PolyOuverte p;
        vertex_resout(nom, p, cad::OpenMode::Read);  // a forged marker is reported
        return cad::RTERROR;
    }
    if (k == -2) {
        PolyOuverte p;
        const CPolyVertex* v = vertex_resout(nom, p, cad::OpenMode::Read);
        const cad::AdsName pn = {static_cast<int64_t>(static_cast<uint64_t>(nom[0]) & ~kBitVertex), 0};
        vertex_nom(out, pn, v->next());
        return cad::RTNORM;
    }
    if (k == -1) {
        PolyOuverte p;
        if (poly_ouvre(p, nom, cad::OpenMode::Read, true)) {
            CPolyVertex* v = p.poly->head();
            // saut counts vertices to pass over: with three vertices, 0 names the first, 2 the
            // last, and 3 or more runs off the end and names the end marker.
            for (int i = 0; v && i < saut; ++i) v = v->next();
            vertex_nom(out, nom, v);
            return cad::RTNORM;
        }
    }
    return cad::entNext(k == 0 ? nullptr : nom, out);
}

// Appends to whatever chain tete already holds and returns the last node, so the caller can go on
// adding. A null v gives the SEQEND form, whose group -2 leads back to the polyline.
cad::ResBuf* vertex_liste(const cad::AdsName nom, const CPolyVertex* v, const cad::AdsName poly, cad::ResBuf*& tete)
{
    cad::ResBuf* q = tete;
    while (q && q->rbnext) q = q->rbnext;
    q = ajoute(tete, q, cad::rbName(-1, nom));
    if (!v) {
        q = ajoute(tete, q, cad::newRbString(0, u"SEQEND"));
        return ajoute(tete, q, cad::rbName(-2, poly));
    }
    const double w = v->largeurForme(true);
    q = ajoute(tete, q, cad::newRbString(0, u"VERTEX"));
    q = ajoute(tete, q, cad::rbPoint(10, v->m_Pt.x, v->m_Pt.y, v->m_Pt.z));
    q = ajoute(tete, q, cad::rbReal(39, v->epaisseur()));
    q = ajoute(tete, q, cad::rbReal(42, v->m_Bulge));
    q = ajoute(tete, q, cad::rbShort(70, 0));
    q = ajoute(tete, q, cad::rbShort(71, v->forme));
    q = ajoute(tete, q, cad::rbShort(72, v->qualif));
    // Both width groups carry the same value, because the vertex has one width for its whole
    // segment; vertex_applique reads only group 40.
    q = ajoute(tete, q, cad::rbReal(40, w));
    q = ajoute(tete, q, cad::rbReal(41, w));
    return ajoute(tete, q, cad::rbReal(50, 0.0));
}

// Applies the groups in list order, so the order matters. With poly set, each group 10 met while v
// is the tail adds a vertex, and the groups after it go to that vertex: (10 A) (42 . 0.5) (10 B)
// adds A with bulge 0.5, then B. With poly null, group 10 moves v. Unknown codes are ignored.
int vertex_applique(const cad::ResBuf* groupes, CPolyVertex* v, CPolyArc3D* poly)
{
    for (const cad::ResBuf* g = groupes; g; g = g->rbnext) {
        if (g->restype == 10 && poly && v == poly->tail()) {
            CPolyVertex neuf;
            neuf.m_Pt = CPoint3d(g->resval.rpoint[0], g->resval.rpoint[1], g->resval.rpoint[2]);
            v = poly->ajouteVertex(&neuf);
            continue;
        }
        // With no vertex to write to, a group is skipped without an error.
        if (!v) continue;
        switch (g->restype) {
        case 10: v->m_Pt = CPoint3d(g->resval.rpoint[0], g->resval.rpoint[1], g->resval.rpoint[2]); break;
        case 39: v->setEpaisseur(g->resval.rreal); break;
        case 40: v->setLargeur(g->resval.rreal); break;
        case 42: v->m_Bulge = g->resval.rreal; break;
        case 70: v->flags = static_cast<uint16_t>(g->resval.rint); break;
        case 71: v->forme = static_cast<uint8_t>(g->resval.rint); break;
        case 72: v->qualif = static_cast<uint8_t>(g->resval.rint); break;
        case 90: {
            // Group 90 replaces only the low 32 bits of extra: 0x0000000500000007 with a value of
            // 9 becomes 0x0000000500000009. Going through uint32_t keeps a negative value from
            // spreading its sign into the upper half.
            const auto haut = static_cast<uint64_t>(v->extra) & 0xFFFFFFFF00000000ull;
            v->extra = static_cast<int64_t>(haut | static_cast<uint32_t>(g->resval.rlong));
            break;
        }
        default: break;
        }
    }
    return cad::RTNORM;
}

// --- LISP functions.

namespace {

// The vertex list or end-marker list of a vertex name.
int retourne_vertex(const cad::AdsName nom)
{
    PolyOuverte p;
    const CPolyVertex* v = vertex_resout(nom, p, cad::OpenMode::Read);
    const cad::AdsName pn = {static_cast<int64_t>(static_cast<uint64_t>(nom[0]) & ~kBitVertex), 0};
    cad::ResBuf* l = nullptr;
    vertex_liste(nom, v, pn, l);
    return retourne_groupes(l);
}

}  // namespace

// Nil starts from the first entity of the drawing, as the host's entnext does. A failed step,
// including one from the end marker, gives nil.
int S_ENTNEXT()
{
    cad::AdsName nom, suivant;
    const int t = poly_arg_nom(nom);
    if (t != cad::RTENAME && t != cad::RTNIL) return cad::RTERROR;  // silently, no result
    if (entnext_vertex(t == cad::RTENAME ? nom : nullptr, suivant, 0) != cad::RTNORM) return cad::retNil();
    return retourne_nom(suivant);
}

int S_VNEXT()
{
    cad::AdsName nom, suivant;
    const int t = poly_arg_nom(nom);
    if (t != cad::RTENAME && t != cad::RTNIL) return poly_erreur_arg(u"S_VNEXT");
    // Only a real vertex is returned. The end marker after the last vertex, and a plain entity
    // found by entNext, both become nil, so a LISP loop can stop on nil.
    if (t != cad::RTENAME || entnext_vertex(nom, suivant, 0) != cad::RTNORM || nom_classe(suivant) != -2)
        return cad::retNil();
    return retourne_nom(suivant);
}

// The end marker is accepted but resolves to no vertex, so it gives nil and not the last vertex.
int S_VBACK()
{
    cad::AdsName nom;
    if (poly_arg_nom(nom) != cad::RTENAME || !est_vertex_nom(nom)) return poly_erreur_arg(u"S_VBACK");
    PolyOuverte p;
    const CPolyVertex* v = vertex_resout(nom, p, cad::OpenMode::Read);
    const CPolyVertex* avant = v ? v->back() : nullptr;
    if (!avant) return cad::retNil();
    const cad::AdsName pn = {static_cast<int64_t>(static_cast<uint64_t>(nom[0]) & ~kBitVertex), 0};
    cad::AdsName r;
    vertex_nom(r, pn, avant);
    return retourne_nom(r);
}

// Takes only a polyline name, not a vertex name. When tail() gives null, the returned name is the
// end marker.
int S_VTAIL()
{
    cad::AdsName nom;
    if (poly_arg_nom(nom) != cad::RTENAME || nom_classe(nom) != -1) return poly_erreur_arg(u"S_VTAIL");
    PolyOuverte p;
    if (!poly_ouvre(p, nom, cad::OpenMode::Read)) return cad::retNil();
    cad::AdsName r;
    vertex_nom(r, nom, p.poly->tail());
    return retourne_nom(r);
}

// The second argument is nil or a real vertex name; the end marker is refused. Nil passes a null
// vertex to insereVertex.
int S_VINSERT()
{
    cad::AdsName nom, apres = {0, 0};
    if (poly_arg_nom(nom) != cad::RTENAME || nom_classe(nom) != -1) return poly_erreur_arg(u"S_VINSERT");
    const int t = poly_arg_nom(apres);
    if (t != cad::RTNIL && (t != cad::RTENAME || nom_classe(apres) != -2)) return poly_erreur_arg(u"S_VINSERT");
    PolyOuverte p;
    CPolyVertex* v = nullptr;
    if (t == cad::RTENAME) {
        // The polyline is opened through the vertex name, not through nom as well, because a
        // second open of an object already open for write would fail.
        v = vertex_resout(apres, p, cad::OpenMode::Write);
        // The vertex must belong to the polyline named first.
        if ((static_cast<uint64_t>(apres[0]) & ~kBitVertex) != static_cast<uint64_t>(nom[0]))
            throw ExceptionWyn{kViolation};
    } else if (!poly_ouvre(p, nom, cad::OpenMode::Write)) {
        return cad::retNil();
    }
    if (!p.poly) return cad::retNil();
    CPolyVertex* neuf = p.poly->insereVertex(v);
    cad::AdsName r;
    vertex_nom(r, nom, neuf);
    return retourne_nom(r);
}

int S_VGET()
{
    cad::AdsName nom;
    if (poly_arg_nom(nom) != cad::RTENAME) return poly_erreur_arg(u"S_VGET");
    // A name without the vertex tags gives nil, not an error; the end marker goes on and yields
    // its SEQEND list.
    if (!est_vertex_nom(nom)) return cad::retNil();
    return retourne_vertex(nom);
}

int S_ENTGET()
{
    cad::AdsName nom;
    if (poly_arg_nom(nom) != cad::RTENAME) return poly_erreur_arg(u"S_ENTGET");
    const int k = nom_classe(nom);
    if (k == -2 || k == -3) return retourne_vertex(nom);
    if (k != -1) return cad::retNil();
    // poly_dxf_options is shared state, so bit 29 is off only while entGet runs. Both ways out set
    // bits 28 and 29 to a fixed value, not to whatever stood there before; a new exit between
    // these lines must do the same.
    poly_dxf_options = uint32_t(1) << 28;
    cad::ResBuf* l = nullptr;
    try {
        l = cad::entGet(nom);
    } catch (...) {
        poly_dxf_options = (uint32_t(1) << 28) | (uint32_t(1) << 29);
        throw;
    }
    poly_dxf_options = (uint32_t(1) << 28) | (uint32_t(1) << 29);
    if (!l) return cad::retNil();
    return retourne_groupes(l);
}

// The list must start with group -1, whose name selects the path: a vertex is changed here, an
// entity goes to entMod, and anything else, the end marker included, gives nil. On success the
// caller's own groups are returned.
int S_VMOD()
{
    cad::ResBuf* g = groupes_args();
    if (!g || g->restype != -1) {
        cad::relRb(g);
        // S_ENTMOD runs this same body, so the error names the function being called where that is
        // known.
        return poly_erreur_arg(fonction_courante ? fonction_courante : u"S_VMOD");
    }
    const int k = nom_classe(g->resval.rlname);
    if (k == -2) {
        try {
            PolyOuverte p;
            CPolyVertex* v = vertex_resout(g->resval.rlname, p, cad::OpenMode::Write);
            // avantModif must come before the first field is written. The null poly below makes
            // group 10 move the vertex even when it is the tail.
            p.poly->avantModif();
            vertex_applique(g->rbnext, v, nullptr);
        } catch (...) {
            cad::relRb(g);
            throw;
        }
        return retourne_groupes(g);
    }
    if (k == -1 && cad::entMod(g) == cad::RTNORM) return retourne_groupes(g);
    cad::relRb(g);
    return cad::retNil();
}

int S_ENTMOD() { return S_VMOD(); }

// Appends vertices at the end from one list headed by the polyline's name, and returns that list.
int S_VADD()
{
    cad::ResBuf* g = groupes_args();
    if (!g || g->restype != -1) {
        cad::relRb(g);
        return poly_erreur_arg(u"S_VADD");
    }
    PolyOuverte p;
    if (nom_classe(g->resval.rlname) != -1 || !poly_ouvre(p, g->resval.rlname, cad::OpenMode::Write)) {
        cad::relRb(g);
        return cad::retNil();
    }
    try {
        p.poly->avantModif();
        // Work starts at the present tail, so groups placed before the first group 10 change that
        // existing vertex; if there is no tail they are skipped.
        vertex_applique(g->rbnext, p.poly->tail(), p.poly);
    } catch (...) {
        cad::relRb(g);
        throw;
    }
    p.ferme();
    return retourne_groupes(g);
}

// --- Snap catcher.

capteur_contexte_t capteur_contexte;

namespace {

// Holds plain pointers to catchers owned by their callers. The static sits inside a function so
// that it is built on first use, whatever the start-up order of the program.
std::vector<capteur_snap*>& capteurs()
{
    static std::vector<capteur_snap*> v;
    return v;
}

}  // namespace

// Resets the catcher and registers its address, so it must not move or go out of scope before
// capteur_libere; S_SNAP keeps its catcher on the stack. The polyline is only pointed to and must
// stay open while candidates arrive.
void capteur_cree(capteur_snap* c, const CPolyArc3D* poly, const cad::AdsName nom)
{
    *c = capteur_snap{};
    c->poly = poly;
    c->nom[0] = nom[0];
    c->nom[1] = nom[1];
    capteurs().push_back(c);
}

// Removes the latest registration of c and empties its list, so results must be read first. A
// catcher that is not registered only loses its list.
void capteur_libere(capteur_snap* c)
{
    auto& v = capteurs();
    for (size_t i = v.size(); i-- > 0;)
        if (v[i] == c) {
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    c->liste.clear();
}

// Searches from the newest, so when two catchers watch the same polyline the inner one receives
// the points.
capteur_snap* capteur_de(const CPolyArc3D* poly)
{
    auto& v = capteurs();
    for (size_t i = v.size(); i-- > 0;)
        if (v[i]->poly == poly) return v[i];
    return nullptr;
}

void capteur_ajoute(capteur_snap* c, const CPoint3d& p, int mode)
{
    // A negative count marks a catcher that has not started a round: old candidates are dropped
    // and the best distance is set high enough for the first one to beat it.
    if (c->nombre < 0) {
        c->liste.clear();
        c->meilleure = 1000000;
        c->marqueur = -1;
        c->nombre = 0;
    }
    const capteur_contexte_t& x = capteur_contexte;
    double distance = 0;
    if (x.vue) {
        const double* r = x.rangee;
        const double n2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
        const double n = std::sqrt(n2);
        // A direction of zero length would divide by zero; the distance then stays 0.
        if (n > 0) {
            const double d = ((p.x - x.pick.x) * r[0] + (p.y - x.pick.y) * r[1] + (p.z - x.pick.z) * r[2]) / n;
            const double fx = x.pick.x + d * r[0], fy = x.pick.y + d * r[1], fz = x.pick.z + d * r[2];
            distance = std::sqrt((fx - p.x) * (fx - p.x) + (fy - p.y) * (fy - p.y) + (fz - p.z) * (fz - p.z));
        }
    }
    // A point is credited to the vertex that starts its segment, unless it lies within 0.00001 of
    // the end vertex, which then gets it.
    const CPolyVertex* v = x.debut;
    if (x.fin && c->poly && c->poly->vertexSpatial(x.fin).dist3dTo(p) < 0.00001) v = x.fin;
    capteur_candidat k;
    k.point = p;
    vertex_nom(k.vertex, c->nom, v);
    k.distance = distance;
    k.mode = static_cast<int16_t>(mode);
    k.marqueur = x.marqueur;
    ++c->nombre;
    // A new best goes to the front and the rest to the back, so only the first place is ordered:
    // distances 5, 3, 4, 1 end as 1, 3, 5, 4. On a tie the earlier candidate stays best.
    if (distance < c->meilleure) {
        c->meilleure = distance;
        c->marqueur = k.marqueur;
        c->vertex[0] = k.vertex[0];
        c->vertex[1] = k.vertex[1];
        c->point = p;
        c->mode = k.mode;
        c->liste.insert(c->liste.begin(), k);
    } else {
        c->liste.push_back(k);
    }
}

// Makes the candidate at p the chosen one and returns its marker. Coordinates are compared
// exactly, so p must be a candidate's point passed back unchanged; with no match it returns -1 and
// the earlier choice stands.
int64_t capteur_choisit(capteur_snap* c, const CPoint3d& p)
{
    for (const capteur_candidat& k : c->liste)
        if (k.point.x == p.x && k.point.y == p.y && k.point.z == p.z) {
            c->point = k.point;
            c->vertex[0] = k.vertex[0];
            c->vertex[1] = k.vertex[1];
            c->mode = k.mode;
            c->marqueur = k.marqueur;
            return k.marqueur;
        }
    return -1;
}

namespace {

// The snap modes of a text ("_end,_mid" ...) as the host's mode numbers.
std::vector<int> modes_snap(const std::string& texte)
{
    std::vector<int> modes;
    size_t i = 0;
    // The <= lets an empty text or a trailing comma make one more pass with an empty piece, which
    // matches no mode. The last piece sets i past the end and stops the loop.
    while (i <= texte.size()) {
        size_t j = texte.find(',', i);
        if (j == std::string::npos) j = texte.size();
        std::string m = texte.substr(i, j - i);
        // Leading blanks and underscores go, then case and all but three letters, so "_endpoint,
        // MID" gives End and Mid. Unknown names are skipped, and repeated ones are kept.
        m.erase(0, m.find_first_not_of(" _"));
        for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        m = m.substr(0, 3);
        static const struct {
            const char* nom;
            cad::OsnapMode mode;
        } kModes[] = {{"end", cad::OsnapMode::End}, {"mid", cad::OsnapMode::Mid},  {"cen", cad::OsnapMode::Center},
                      {"nod", cad::OsnapMode::Node}, {"qua", cad::OsnapMode::Quad}, {"int", cad::OsnapMode::Intersection},
                      {"ins", cad::OsnapMode::Insertion}, {"per", cad::OsnapMode::Perpendicular},
                      {"tan", cad::OsnapMode::Tangent}, {"nea", cad::OsnapMode::Near}};
        for (const auto& k : kModes)
            if (m == k.nom) modes.push_back(static_cast<int>(k.mode));
        i = j + 1;
    }
    return modes;
}

// The editor's snaps report each candidate here: the live catcher of that
// polyline, if any, takes it with the picked segment.
void rapport_capteur(const CPolyArc3D* poly, const CPoint3d& point, int mode)
{
    capteur_snap* c = capteur_de(poly);
    if (!c) return;
    // Only the segment fields are copied; the pick and view direction that S_SNAP put in the
    // context must survive for capteur_ajoute.
    capteur_contexte.marqueur = poly_snap_contexte.marqueur;
    capteur_contexte.debut = poly_snap_contexte.debut;
    capteur_contexte.fin = poly_snap_contexte.fin;
    capteur_ajoute(c, point, mode);
}

// Runs while the program or plug-in loads, so the callback is in place before a LISP call can
// reach S_SNAP. The variable exists only for this effect.
[[maybe_unused]] const bool rapport_installe = [] {
    poly_snap_rapport = rapport_capteur;
    return true;
}();

// The object snap of the polyline at a point through the entity's own snap
// protocol: the segment drawn nearest the pick in the view is the picked
// one, and each mode's points on it go to the catcher, mode by mode.
void snap_poly(const cad::Entity* e, const cad::Point3& pick, const cad::Vector3& dir, const std::vector<int>& modes)
{
    const cad::Matrix3d vue = cad::Matrix3d::planeToWorld(dir).inverse();
    const long marqueur = cad::gsMarkerAt(e, pick, vue);
    // Markers count from 1; a lower value means no segment was found at the pick, and the catcher
    // stays empty.
    if (marqueur < 1) return;
    for (const int m : modes) {
        // This vector is not read: the points reach the catcher through rapport_capteur during the
        // call.
        std::vector<cad::Point3> points;
        e->getOsnapPointsAt(static_cast<cad::OsnapMode>(m), marqueur, pick, pick, vue, points);
    }
}

}  // namespace

// Takes a point, a text of snap modes and a polyline name. Returns one sub-list per candidate,
// with point, vertex name, distance, mode and marker, the best one first, or nil when there is
// none.
int S_SNAP()
{
    void* v = nullptr;
    int t = arg_suivant(&v);
    if ((t != cad::RTPOINT && t != cad::RT3DPOINT) || !v) return poly_erreur_arg(u"S_SNAP");
    const auto* pv = static_cast<const double*>(v);
    const CPoint3d pick(pv[0], pv[1], t == cad::RT3DPOINT ? pv[2] : 0);
    t = arg_suivant(&v);
    if (t != cad::RTSTR || !v) return poly_erreur_arg(u"S_SNAP");
    const std::string texte = static_cast<const char*>(v);
    cad::AdsName nom;
    if (poly_arg_nom(nom) != cad::RTENAME) return poly_erreur_arg(u"S_SNAP");
    PolyOuverte p;
    if (nom_classe(nom) != -1 || !poly_ouvre(p, nom, cad::OpenMode::Write)) return cad::retNil();
    capteur_snap c;
    capteur_cree(&c, p.poly, nom);
    // The context is global, so the previous one is saved here and put back on both the normal and
    // the exception path, which keeps a snap already in progress intact.
    const capteur_contexte_t avant = capteur_contexte;
    capteur_contexte = capteur_contexte_t{};
    capteur_contexte.pick = pick;
    cad::Point3 dir(0, 0, 1);
    cad::getVarPoint(u"VIEWDIR", dir);
    capteur_contexte.vue = true;
    capteur_contexte.rangee[0] = dir.x;
    capteur_contexte.rangee[1] = dir.y;
    capteur_contexte.rangee[2] = dir.z;
    cad::Vector3 normale(dir.x, dir.y, dir.z);
    // A zero vector cannot be normalised, so the plan view direction stands in for it.
    if (normale.length() == 0) normale = {0, 0, 1};
    try {
        if (const auto* e = dynamic_cast<const cad::Entity*>(p.objet))
            snap_poly(e, cad::Point3(pick.x, pick.y, pick.z), normale.normal(), modes_snap(texte));
    } catch (...) {
        capteur_contexte = avant;
        // The catcher is a local, so it must leave the registry before the exception unwinds this
        // frame, or capteur_de would read a dead pointer.
        capteur_libere(&c);
        throw;
    }
    capteur_contexte = avant;
    // The polyline can be closed before the result is built, because the candidates hold points
    // and vertex names, not vertex pointers.
    p.ferme();
    cad::ResBuf *tete = nullptr, *q = nullptr;
    for (const capteur_candidat& k : c.liste) {
        q = ajoute(tete, q, cad::newRb(cad::RTLB));
        q = ajoute(tete, q, cad::rbPoint(cad::RT3DPOINT, k.point.x, k.point.y, k.point.z));
        q = ajoute(tete, q, cad::rbName(cad::RTENAME, k.vertex));
        q = ajoute(tete, q, cad::rbReal(cad::RTREAL, k.distance));
        q = ajoute(tete, q, cad::rbShort(cad::RTSHORT, k.mode));
        q = ajoute(tete, q, cad::rbLong(cad::RTLONG, static_cast<int32_t>(k.marqueur)));
        q = ajoute(tete, q, cad::newRb(cad::RTLE));
    }
    // Released only now, since this empties the list that the loop above reads.
    capteur_libere(&c);
    if (!tete) return cad::retNil();
    return retourne_groupes(tete);
}
