// FReprend: the take-over of a stretch of another polyline, its copy mask
// and memo, and the copy of a stretch into another polyline.
#include <cmath>
#include <memory>

#include "fundal/geometry/CArc3d.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Editor.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyCommandes.h"
#include "wyn/polyline/spoly_edit.h"

namespace {

// The union of the five bits in kBits. The link bit 0x20 used by donnees lies outside it, so the
// '*' answer never turns links on.
constexpr uint32_t kTousBits = 0x1F;

struct Bit {
    uint32_t bit;
    char lettre, global;
    const char* texte;
};
// The order of the rows is the order of the letters and texts shown to the user. The two alphabets
// differ only for bit 4, E against W.
constexpr Bit kBits[] = {{1, 'T', 'T', " Tefs;"},
                         {2, 'C', 'C', " C70=Forme;"},
                         {4, 'E', 'W', " Epaisseur;"},
                         {8, 'H', 'H', " Hauteur;"},
                         {0x10, 'B', 'B', " Bloquage_forme;"}};

void lien(CPolyVertex* copie, const CPolyVertex* source)
{
    // The address is kept as a plain integer and owns nothing, so it may be followed only while
    // the source vertex still exists.
    copie->extra = static_cast<int64_t>(reinterpret_cast<intptr_t>(source));
}

// The data of a copied vertex by the mask.
void donnees(CPolyVertex* d, const CPolyVertex* v, uint32_t masque, const CPolyVertex* defaut)
{
    d->m_Pt = v->m_Pt;
    d->m_Bulge = v->m_Bulge;
    // Position and bulge are copied whatever the mask. Without their bit, flags and form fall to
    // 0, whereas the qualifier, width and thickness fall back to the default vertex, and to 0 when
    // there is none.
    d->flags = (masque & 2) ? v->flags : 0;
    d->forme = (masque & 1) ? v->forme : 0;
    d->qualif = (masque & 1) ? v->qualif : defaut ? defaut->qualif : 0;
    d->largeur_ = (masque & 4) ? v->largeur_ : defaut ? defaut->largeur_ : 0;
    d->epaisseur_ = (masque & 8) ? v->epaisseur_ : defaut ? defaut->epaisseur_ : 0;
    // Keeps a soft vertex soft even when bit 2 is absent and the flags were zeroed above.
    if ((masque & 0x10) && v->mou()) d->flags |= 2;
    d->extra = 0;
    if (masque & 0x20) lien(d, v);
}

}  // namespace

// Lists the source vertices from bound to bound, inserts masked copies after apres or at the tail,
// cuts the ends at the exact distances, then turns the copies if the stretch runs backward.
// Returns the last vertex concerned, or null when nothing could be copied.
CPolyVertex* spoly_copie_troncon(const spoly_edit& source, CPolyArc3D* dest, CPolyVertex* apres, uint32_t masque,
                                 const CPolyVertex* defaut)
{
    CPolyArc3D* p = source.poly;
    if (!p || !dest || !p->head()) return nullptr;
    CPolyVertex *a, *b;
    double d1, d2;
    source.bornes(a, b, d1, d2);
    if (!a || p->indexVertex(a) < 0) return nullptr;
    if (!b) b = a;
    std::vector<const CPolyVertex*> src;
    const bool tour = source.tours == 1;
    const CPolyVertex* x = a;
    // The count bounds the walk. On a full turn the start is also the end, so k = 0 must not stop
    // it: a closed A B C D taken from A gives A B C D A, the second A being pushed when the walk
    // returns to it.
    for (int k = 0; x && k <= p->nbVertex(); ++k) {
        src.push_back(x);
        if (x == b && (k > 0 || !tour)) break;
        x = p->suivant(x);
        if (x == a && k > 0) {
            src.push_back(a);
            break;
        }
    }
    // A snapshot of the insertion vertex; its attributes are given further down to the vertex that
    // ends the copies.
    CPolyVertex avant;
    if (apres) avant.copie(apres);
    CPolyVertex* ici = apres ? apres : dest->tail();
    CPolyVertex* premier = nullptr;
    CPolyVertex* dernier = nullptr;
    for (const CPolyVertex* v : src) {
        CPolyVertex d;
        donnees(&d, v, masque, defaut);
        // d is only a template: the vertex that lives in the destination is the one returned, and
        // inserting each behind the last keeps the source order.
        ici = dest->insereVertex(ici, &d);
        if (!premier) premier = ici;
        dernier = ici;
    }
    if (!dernier) return nullptr;
    // A partial stretch cut exactly.
    if (d2 != 0) {
        const CPolyVertex* s = src.back();
        if (const CPolyVertex* n = p->suivant(s)) {
            CArc3d arc(s, n->m_Pt);
            CPoint3d pt = s->m_Pt;
            arc.ptAtDist(d2, pt, 0, 1);
            dernier->m_Bulge = arc.m_Bulge;
            CPolyVertex d;
            donnees(&d, n, masque, defaut);
            d.m_Pt = pt;
            // The new vertex closes the stretch with no arc leaving it, so the bulge copied from
            // the source is dropped.
            d.m_Bulge = 0;
            d.flags &= ~1;
            dernier = dest->insereVertex(dernier, &d);
        }
    }
    // Works on the copies, not the source, so on a single segment the arc being cut already ends
    // at the d2 point.
    if (d1 != 0 && premier->next()) {
        CArc3d arc(premier, premier->next()->m_Pt);
        CPoint3d pt = premier->m_Pt;
        arc.ptAtDist(d1, pt, 0, 2);
        premier->m_Pt = pt;
        premier->m_Bulge = arc.m_Bulge;
    }
    // A backward stretch is copied in its own direction (the reversal
    // makes new vertices of all but the last one copied).
    if (source.troncon < 0 && premier != dernier) dest->einvsens(0, premier, dernier);
    if (apres) {
        CPolyVertex* l = apres->next();
        // Walks from apres because the reversal may have replaced the copies that premier and
        // dernier pointed to. With three source vertices and an end cut there are four copies, and
        // three steps from the first reach the fourth.
        for (size_t k = 1; l && k < src.size() + (d2 != 0 ? 1 : 0); ++k) l = l->next();
        if (l) {
            if (masque & 1) {
                // What follows the copies is the rest of the segment that used to leave apres, so
                // it takes back that segment's attributes; forms 2 and 8 and qualifier 4 are not
                // carried over.
                l->forme = avant.forme == 2 || avant.forme == 8 ? 0 : avant.forme;
                l->qualif = avant.qualif == 4 ? 0 : avant.qualif;
            }
            if (masque & 4) l->largeur_ = avant.largeur_;
            if (masque & 8) l->epaisseur_ = avant.epaisseur_;
            dernier = l;
        }
    } else {
        dernier = dest->tail();
    }
    return dernier;
}

std::string spoly_lettres_masque(uint32_t masque, bool global)
{
    std::string l;
    // Letters come out in table order: mask 0x13 gives "TCB".
    for (const Bit& b : kBits)
        if (masque & b.bit) l += global ? b.global : b.lettre;
    return l;
}

// An answer starting with + or - edits the current mask, and any other builds a new one from 0.
// With mask 3, "+hb" gives 0x1B and "+h-t" gives 0x0A, while "tcb" gives 0x13 whatever the mask
// was.
uint32_t spoly_lit_masque(uint32_t masque, const std::string& reponse, bool& memo)
{
    std::string r = reponse;
    STR::Majuscules(r.data());
    memo = r.find('M') != std::string::npos;
    if (r.empty()) return masque;
    const bool global = r[0] == '_';
    if (global) r.erase(0, 1);
    const char rien = global ? 'N' : 'R';
    // '*' is looked for first, so it wins over the letter for nothing when both are typed.
    if (r.find('*') != std::string::npos) return kTousBits;
    if (r.find(rien) != std::string::npos) return 0;
    uint32_t m = r[0] == '+' || r[0] == '-' ? masque : 0;
    bool ajoute = true;
    // A sign holds for the letters after it until the next sign; characters found in no row are
    // skipped.
    for (char c : r) {
        if (c == '+') ajoute = true;
        else if (c == '-') ajoute = false;
        for (const Bit& b : kBits)
            if (c == (global ? b.global : b.lettre)) m = ajoute ? (m | b.bit) : (m & ~b.bit);
    }
    return m;
}

uint32_t spoly_invite_masque(uint32_t masque, const char* texte)
{
    char invite[512];
    snprintf_c(invite, sizeof invite, "\n%s 'Tef/C70/Epais/Hauteur/Bloque/*tout/Rien/+../-../Memo'(Ex:'+hbe','tcb') <%s>",
               texte ? texte : "", spoly_lettres_masque(masque).c_str());
    std::u16string rep;
    // A cancelled input keeps the mask, and the summary below is printed all the same.
    if (cad::getString(false, large(invite), rep) == cad::RTNORM) {
        bool memo = false;
        masque = spoly_lit_masque(masque, etroit(rep.c_str()), memo);
        // Bit 2 is a request only; spoly_frparam fills the memo and clears it.
        if (memo) spoly_partage.memo.drapeaux |= 2;
    }
    std::string lignes = "\nReprend :" + spoly_lettres_masque(masque) + " >>";
    if (!(masque & kTousBits)) lignes += " Rien;";
    for (const Bit& b : kBits)
        if (masque & b.bit) lignes += b.texte;
    _print("%s", lignes.c_str());
    return masque;
}

int spoly_frparam(spoly_edit& s)
{
    spoly_partage.masqueCopie = spoly_invite_masque(spoly_partage.masqueCopie, "\nFonction reprendre ; Quels elements : ");
    spoly_memo_t& m = spoly_partage.memo;
    if (m.drapeaux & 2) {
        // Cleared before the polyline is opened, so a failed opening does not leave the request
        // pending for a later call.
        m.drapeaux &= ~2;
        if (s.ouvreLecture()) {
            CPolyVertex* c = s.pvcourant;
            // While drawing forward the model is the last hard vertex before the new one, since
            // soft vertices are skipped; otherwise it is the current vertex.
            if (s.pvnouveau && s.sens > 0) {
                c = s.pvnouveau->back();
                while (c && c->mou()) c = c->back();
            }
            if (c) {
                m.forme = c->forme;
                m.qualif = c->qualif;
                m.flags = c->flags;
                m.epaisseur = c->epaisseur_;
                m.largeur = c->largeur_;
                m.drapeaux |= 1;
            }
            s.ferme();
        }
    }
    return 1;
}

namespace {

CPoint3d dansRepere(const CPolyArc3D* p, const CPoint3d& monde)
{
    if (!p->repere()) return monde;
    CPoint3d r;
    CPoint3d m = monde;
    p->repere()->ApplyToPt(r, &m);
    return r;
}

// The vertex of the other polyline under a world point (offset within
// 0.0001) and the distance along its segment.
CPolyVertex* surAutre(CPolyArc3D* autre, const CPoint3d& monde, double& dist)
{
    // Starts above the limit, so a search that leaves the offset unset is refused by the test
    // below.
    double o = 1;
    CPolyVertex* v = autre->ptAtpoint(nullptr, dansRepere(autre, monde), 0.0001, 0, nullptr, &dist, &o, nullptr);
    return v && std::fabs(o) <= 0.0001 ? v : nullptr;
}

}  // namespace

// Picks another polyline, settles the start and end of the stretch on it, then replaces what lies
// between the bounds of s with a copy. Returns 0 when the user gives up or an opening fails, and 1
// once the copy step is over.
int spoly_freprend(spoly_edit& s)
{
    s.ferme();
    _print("\nReprend : Spolylignes à Reprendre ?(Escape): ");
    cad::ObjectId id;
    long marqueur = -1;
    CPoint3d pick;
    int r;
    {
        const int os = spoly_edit::echangeOsmode(0);
        // The destructor puts the object snap back when the block ends, however the selection
        // turned out.
        struct Remet {
            int v;
            ~Remet() { setvar_short(u"OSMODE", v); }
        } remet{os};
        r = spoly_selection(&id, spoly_derniere_sorte == 1 ? "TAVIKPOLY" : "QUORZPOLY", 1, &marqueur, &pick, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    if (r != cad::RTNORM || id == s.idPoly) return 0;
    auto autre = std::make_unique<spoly_edit>(id, nullptr, true);
    if (!autre->idPoly) return 0;
    // The start: the last input vertex or the pick, when on the other polyline.
    if (!s.ouvreLecture()) return 0;
    CPolyVertex* depart = nullptr;
    if (s.pvnouveau) {
        depart = s.sens > 0 ? s.pvnouveau->back() : s.pvnouveau->next();
        while (depart && depart->mou()) depart = s.sens > 0 ? depart->back() : depart->next();
    } else {
        CPolyVertex *a, *b;
        double d1, d2;
        s.bornes(a, b, d1, d2);
        depart = a;
    }
    // Taken in world coordinates while s is open, because the two polylines may have different
    // frames. After the closing below, depart is only tested for null and never followed.
    const CPoint3d mondeDepart = depart ? s.poly->vertexSpatial(depart) : CPoint3d();
    s.ferme();
    if (!autre->ouvreLecture()) return 0;
    CPolyArc3D* ap = autre->poly;
    double dist = 0;
    CPolyVertex* v = depart ? surAutre(ap, mondeDepart, dist) : nullptr;
    if (!v) v = surAutre(ap, pick, dist);
    int st = 0;
    if (v) {
        autre->distDebut = dist;
        autre->selectionne(v, kUnSegment);
        autre->ferme();
    } else {
        // The marker counts from 1, so marker 3 is vertex 2; a missing marker falls to vertex 0
        // and a bad index to the head.
        CPolyVertex* w = ap->GetIndex(marqueur < 1 ? 0 : static_cast<int>(marqueur - 1));
        autre->distDebut = 0;
        autre->selectionne(w ? w : ap->head(), kUnSegment);
        autre->ferme();
        st = spoly_mode_go(*autre, 4, u"\nDebut de reprise de troncon :", 0);
        if (st == -4 || st == 23) return 0;
    }
    if (autre->troncon != 2) return 0;
    st = spoly_mode_way(*autre, 4, u"\nFin de reprise de troncon :");
    if (st != 0 && st != -1) return 0;
    if (!autre->ouvreLecture()) return 0;
    if (st == -1) {
        // Status -1 runs the stretch to its natural end: the head when going backward or when the
        // polyline is closed, otherwise the tail.
        autre->pvfin = autre->troncon < 0 ? autre->poly->head()
                       : autre->poly->fermeEffectif() ? autre->poly->head()
                                                      : autre->poly->tail();
        autre->distFin = 0;
        autre->selectionne(autre->pvdebut, autre->pvfin);
    }
    s.surligne(false);
    {
        // Opens the undo group for this block, so the deletion, the copy and the joins belong
        // together; the repair at the end comes after it.
        spoly_groupe_undo g(s);
        CPolyArc3D* p = s.poly;
        if (!p || !autre->ouvreLecture()) return 0;
        CPolyVertex *a, *b;
        double d1, d2;
        s.bornes(a, b, d1, d2);
        if (!a) a = p->tail();
        if (!b) b = a;
        for (CPolyVertex* x = p->suivant(a); x && x != b && x != a;) {
            // The successor is read before the deletion, and pvarc is dropped if it names the
            // vertex about to go, so that no pointer to a freed vertex remains.
            CPolyVertex* suite = p->suivant(x);
            if (x == s.pvarc) s.pvarc = nullptr;
            p->supprimeVertex(x, 0);
            x = suite;
        }
        const int avant = p->nbVertex();
        CPolyVertex* dernier = spoly_copie_troncon(*autre, p, a, spoly_partage.masqueCopie, s.pvcourant);
        // Counted by difference, which includes the extra vertex an end cut adds and does not
        // depend on pointers that a reversal may have replaced.
        const int copies = p->nbVertex() - avant;
        CPolyVertex* premier = a->next();
        if (copies > 0 && premier) {
            CPolyVertex* fin = premier;
            for (int k = 1; k < copies && fin->next(); ++k) fin = fin->next();
            // When s itself runs backward the copies are turned to follow the order of its
            // polyline; both ends are then found again from a, since the reversal makes new
            // vertices.
            if (s.troncon < 0 && premier != fin) {
                p->einvsens(0, premier, fin);
                premier = a->next();
                fin = premier;
                for (int k = 1; k < copies && fin->next(); ++k) fin = fin->next();
            }
            // The joins: a copy on its bound is merged into it.
            if (premier->m_Pt.dist3dTo(a->m_Pt) < _ecpt && premier != b) {
                // The bound takes the data of the copy, because the segment leaving it is now the
                // copied one. If that was the only copy, fin moves to a and the merge at the other
                // bound is skipped.
                a->copie(premier);
                if (fin == premier) fin = a;
                p->supprimeVertex(premier, 0);
            }
            if (b != a && fin != a && fin->m_Pt.dist3dTo(b->m_Pt) < _ecpt) {
                if ((fin->flags & 3) == 3 && b->mou()) b->flags |= 2;
                p->supprimeVertex(fin, 0);
            }
            dernier = b;
        }
        p->lisse(a, nullptr, -1000.0, -1000.0);
        if (b && b != a) p->lisse(b, nullptr, -1000.0, -1000.0);
        if (b && b != a) p->lisse(a, b, -1000.0, -1000.0);
        // Selects the end bound after a successful copy, or the tail when there is no vertex that
        // still belongs to the polyline.
        s.selectionne(dernier && p->indexVertex(dernier) >= 0 ? dernier : p->tail(), kUnSegment);
        if (spoly_partage.memo.drapeaux & 1) spoly_partage.memo.drapeaux |= 4;
        autre->ferme();
    }
    // The other polyline is released before s is opened again for its repair.
    autre.reset();
    if (s.ouvreLecture()) {
        s.repare();
        s.ferme();
    }
    return 1;
}
