/*
 * Copies vectors by taking a slot in the target layer, copying the geometry bytes and then
 * matching attributes by code, since two layers may order them differently. When project origins
 * differ, points pass through world coordinates. vect_copie and vect_copie_vc call each other: a
 * layer target leads to a new slot, which comes back as a vector target. Whole-layer copies send
 * each walked vector down that same path, and a copy to another project prepares its layer first.
 * Reversal works in place on one vector, but through new copies for a layer.
 */
#include "wyn/vectorbase/Copies.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"

namespace {

// Bytes of the points and type-specific data of a base type.
int octetsDonnees(int base)
{
    // Sizes are counted from pts, at 12 bytes a point (three 32-bit coordinates): a line is two
    // points and 4 bytes more. The 0 for other types makes vect_copie refuse them.
    switch (base) {
    case VC_POINT: return 12;
    case VC_LIGNE: return 28;
    case VC_ARC: return 40;
    case VC_FACE3: return 61;
    case VC_FACE4: return 48;
    default: return 0;
    }
}

// Writes n bytes of a value of that code's type into an attribute of
// length longueur.
void ecritValeur(char* p, int longueur, int code, const void* valeur, int longueurSource)
{
    const int type = dxf_code_type(code, nullptr);
    if (type == 5005) {
        // Clearing the whole field first provides the terminating zero and leaves no remains of a
        // longer text.
        std::memset(p, 0, static_cast<size_t>(longueur));
        if (longueur > 0) std::strncpy(p, static_cast<const char*>(valeur), static_cast<size_t>(longueur - 1));
        return;
    }
    int n = longueur;
    if (type == RTBIN_CODEE) {
        uint16_t mot;
        // The chunk's first word gives its size without the word itself: with 10 in a field of 32,
        // 12 bytes are copied and 20 zeroed.
        std::memcpy(&mot, valeur, 2);
        n = std::min(longueur, mot + 2);
    }
    // A negative source length means unknown. Otherwise it bounds the read: a 4-byte source in an
    // 8-byte field gives 4 bytes copied and 4 zeroed.
    if (longueurSource >= 0) n = std::min(n, longueurSource);
    std::memcpy(p, valeur, static_cast<size_t>(n));
    if (n < longueur) std::memset(p + n, 0, static_cast<size_t>(longueur - n));
}

}  // namespace

void* vect_attribut(Vecteur* v, int code, int* longueur)
{
    Couche* c = vect_couche(v);
    if (!c) return nullptr;
    // Values lie end to end in table order, so a value's offset is the sum of the lengths before
    // it: with lengths 8, 4 and 2, the third starts at 12. The table ends at code -10 or after 30
    // entries.
    int decalage = 0;
    for (int i = 0; i < 30 && c->attributs[i][0] != -10; ++i) {
        if (c->attributs[i][0] == code) {
            if (longueur) *longueur = c->attributs[i][1];
            return static_cast<char*>(vect_suite(v)) + decalage;
        }
        decalage += c->attributs[i][1];
    }
    return nullptr;
}

int vect_attribut_ecrit(Vecteur* v, int code, const void* valeur)
{
    int longueur = 0;
    auto* p = static_cast<char*>(vect_attribut(v, code, &longueur));
    if (!p || !valeur) return 0;
    ecritValeur(p, longueur, code, valeur, -1);
    return longueur;
}

void vect_copie_attributs(Vecteur* source, Vecteur* cible)
{
    Couche* c = vect_couche(source);
    if (!c || !cible) return;
    int decalage = 0;
    // The source's table leads: a code the target does not declare is skipped, and a target
    // attribute without a source counterpart is left as it was.
    for (int i = 0; i < 30 && c->attributs[i][0] != -10; ++i) {
        const int code = c->attributs[i][0], longueur = c->attributs[i][1];
        int lc = 0;
        if (auto* p = static_cast<char*>(vect_attribut(cible, code, &lc)))
            ecritValeur(p, lc, code, static_cast<char*>(vect_suite(source)) + decalage, longueur);
        decalage += longueur;
    }
}

Vecteur* vect_copie(Vecteur* source, void* cible, int flags)
{
    if (!source || !cible || rec_type(source, 0) == 0) return nullptr;
    // The caller's flags are replaced by 1 on this route, so points are not converted between
    // projects.
    if (rec_type(cible, 81) == 'Q') return vect_copie_vc(source, static_cast<Couche*>(cible), 1);
    auto* t = static_cast<Vecteur*>(cible);
    Couche* tc = vect_couche(t);
    if (!tc) return nullptr;
    const int base = vc_type_base(source->type);
    // Records the type as present in the target layer: type 50 sets bit 0, type 53 sets bit 3.
    tc->masque |= 1u << ((source->type - 50) & 31);
    // The copy's attribute part must lie in the slot too.
    if (t->taille < vc_taille_base(source->type) + tc->taille_attributs || octetsDonnees(base) == 0) return nullptr;
    t->type = source->type;
    std::memcpy(reinterpret_cast<char*>(t) + offsetof(Vecteur, pts),
                reinterpret_cast<const char*>(source) + offsetof(Vecteur, pts), static_cast<size_t>(octetsDonnees(base)));
    Projet* ps = vect_projet(source);
    Projet* pt = tc->projet;
    if ((flags & 2) && !prj_meme_origine(ps, pt)) {
        char* p = reinterpret_cast<char*>(t) + offsetof(Vecteur, pts);
        // The points alone are converted; the data after them, such as an arc's angle, stays as
        // copied.
        for (int i = 0; i < vc_nombre_points(base); ++i) {
            int32_t ipt[3];
            double monde[3];
            std::memcpy(ipt, p + 12 * i, 12);
            prj_base_vers_pt(monde, ipt, ps);
            prj_pt_vers_base(ipt, monde, pt);
            std::memcpy(p + 12 * i, ipt, 12);
        }
    }
    vect_copie_attributs(source, t);
    std::memcpy(t->dg, source->dg, 2);
    std::memcpy(t->dg_sauve, source->dg_sauve, 2);
    // Within the source's own block the copy has the same points, so the boxes have nothing to
    // gain.
    if ((flags & 1) && t->bloc != source->bloc) vect_boite_propage(t);
    return t;
}

Vecteur* vect_copie_vc(Vecteur* v, Couche* c, int flags)
{
    if (!v || rec_type(c, 81) == 0 || c->etat != 0) return nullptr;
    const int base = vc_type_base(v->type);
    if (base < VC_POINT || base > VC_FACE4) return nullptr;
    Vecteur* t = vect_alloue(c, base);
    if (!t) return nullptr;
    if (!vect_copie(v, t, flags)) {
        // The slot is given back, so a failed copy leaves no half-filled vector in the layer.
        vect_supprime(t);
        return nullptr;
    }
    return t;
}

namespace {

struct Copie {
    Couche* cible;
    int flags;
    int supprime;
};

int copieUn(Vecteur* v, void* p)
{
    auto* c = static_cast<Copie*>(p);
    // The original is deleted after its copy exists, so a failure, reported by 0, loses nothing.
    if (!vect_copie_vc(v, c->cible, c->flags)) return 0;
    if (c->supprime) vect_supprime(v);
    return 2;
}

}  // namespace

int vc_copie(Couche* cible, void* source, int supprime, int filtre)
{
    if (rec_type(cible, 81) == 0 || rec_type(source, 8182) == 0) return 0;
    Projet* ps = rec_type(source, 81) ? static_cast<Couche*>(source)->projet : static_cast<Application*>(source)->projet;
    Projet* pt = cible->projet;
    // A missing project counts as the same origin, which leaves out flag 2 and the conversion that
    // would need both projects.
    const bool meme = !ps || !pt || prj_meme_origine(ps, pt);
    Copie c{cible, meme ? 1 : 3, supprime};
    return vc_boite_parametre(source, nullptr, -1, filtre, copieUn, &c, 1);
}

Couche* vc_prj_copie(Projet* cible, Couche* source, int filtre)
{
    if (!cible || rec_type(source, 81) == 0 || cible == source->projet) return nullptr;
    // A layer of that name already there is emptied and takes the
    // definition: the project never holds two layers of one name.
    auto* c = reinterpret_cast<Couche*>(vc_cherche(source->nom, 'Q', cible));
    if (c) vc_libere(c, 0);
    else c = vc_record_nouveau(source->nom, cible, source->taille_attributs);
    if (!c) return nullptr;
    // The definition must be in place before the vectors arrive, because attributes are looked up
    // in the target's own table.
    vc_definition_copie(c, source);
    c->masque = source->masque;
    vc_copie(c, source, 0, filtre);
    return c;
}

int vect_inverse(Vecteur* v)
{
    if (!v) return 0;
    const int base = vc_type_base(v->type);
    if (base != VC_LIGNE && base != VC_ARC) return 1;
    char* p = reinterpret_cast<char*>(v) + offsetof(Vecteur, pts);
    char t[12];
    std::memcpy(t, p, 12);
    std::memcpy(p, p + 12, 12);
    std::memcpy(p + 12, t, 12);
    // With its ends swapped and its angle unchanged, the arc would fall on the other side of its
    // chord; the opposite sign keeps the same curve.
    if (base == VC_ARC) {
        double a;
        char* pa = reinterpret_cast<char*>(v) + offsetof(VecteurArc, angle);
        std::memcpy(&a, pa, 8);
        a = -a;
        std::memcpy(pa, &a, 8);
    }
    std::swap(v->dg[0], v->dg[1]);
    return 2;
}

int vc_inverse_sens(Couche* c)
{
    if (rec_type(c, 81) == 0) return 0;
    // The vectors are gathered before any change: the copies join the same layer, and a walk
    // running meanwhile could meet them or step from a deleted one.
    std::vector<Vecteur*> a;
    for (Vecteur* v = vc_dernier(c); v; v = vect_precedent(c, v)) {
        const int base = vc_type_base(v->type);
        if (base == VC_LIGNE || base == VC_ARC) a.push_back(v);
    }
    int n = 0;
    for (Vecteur* v : a) {
        Vecteur* t = vect_copie_vc(v, c, 1);
        if (!t) break;
        // The reversal is applied to the copy, and the original is deleted after it.
        vect_inverse(t);
        vect_supprime(v);
        ++n;
    }
    return n;
}
