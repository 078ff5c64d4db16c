// Sending the base to the stereo co-product.
#include "wyn/vectorbase/Stereo.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/CPoint3dArray.h"
#include "platform/cad/Lisp.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Unites.h"

namespace {

// The kind given with each number: registering, checking, resolving and retiring must use the same
// one.
constexpr int GENRE_POIGNEE_QUORZ = 0x7F2;

struct Enregistrement {
    qrz_fonction fonction;
    qrz_echange* echange;
};

// The registrations live with the module until retired.
std::vector<std::unique_ptr<Enregistrement>>& enregistrements()
{
    // Held through unique_ptr because the registry number is tied to the record's address, which
    // must not move when the vector grows.
    static std::vector<std::unique_ptr<Enregistrement>> tous;
    return tous;
}

// What envoie needs for each vector, passed through the walk as a plain pointer. An arc fills at
// most 19 of the 20 rows; the rows are overwritten by the next vector.
struct Envoi {
    Enregistrement* e;
    Projet* projet;
    double points[20][3];
};

void reel(Envoi& envoi, const int32_t ipt[3], double out[3])
{
    prj_base_vers_pt(out, ipt, envoi.projet);
}

// Called by the walk for each vector: turns its integer points into world coordinates, cuts an arc
// into chords, then calls the registered function.
int envoie(Vecteur* v, void* parametre)
{
    auto& envoi = *static_cast<Envoi*>(parametre);
    const int base = vc_type_base(v->type);
    int32_t p[4][3];
    const int n = vc_nombre_points(v->type);
    // Copied out by bytes, 12 for each point of three 32-bit integers, rather than read in place
    // through the slot.
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), static_cast<size_t>(n) * 12);
    int nombre = 0;
    if (base == VC_ARC) {
        double angle;
        std::memcpy(&angle, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, angle), sizeof angle);
        double a[3], b[3];
        reel(envoi, p[0], a);
        reel(envoi, p[1], b);
        // The arc is given by its ends and a bulge, the tangent of a quarter of its angle: a half
        // circle gives tan(pi/4) = 1.
        CArc3d arc(CPoint3d(a[0], a[1], a[2]), CPoint3d(b[0], b[1], b[2]), std::tan(angle / 4));
        CPoint3dArray segments;
        const int k = arc.segments(segments, 0.1);
        // At most 18 chords: the start, the inner points in order, the end.
        const int gardes = k > 19 ? 18 : k;
        // With k = 19 the points are taken as they come. With k = 20 the first 18 are kept and the
        // end point is added below, which makes 19.
        for (int i = 0; i < gardes && i < segments.length(); ++i) {
            const CPoint3d& q = segments[i];
            envoi.points[nombre][0] = q.x;
            envoi.points[nombre][1] = q.y;
            envoi.points[nombre][2] = q.z;
            ++nombre;
        }
        // The exact end is put last, so a shortened arc still joins the vector that follows it.
        if (k > 19) {
            std::memcpy(envoi.points[nombre], b, sizeof b);
            ++nombre;
        }
    } else {
        for (int i = 0; i < n; ++i) reel(envoi, p[i], envoi.points[nombre++]);
    }
    qrz_echange* x = envoi.e->echange;
    x->points = &envoi.points[0][0];
    x->nombre = static_cast<uint32_t>(nombre);
    return envoi.e->fonction(base == VC_POINT ? 1 : 0, x) + 1;
}

}  // namespace

int64_t qrz_enregistre(qrz_fonction fonction, qrz_echange* echange)
{
    if (!fonction || !echange) return 0;
    enregistrements().push_back(std::make_unique<Enregistrement>(Enregistrement{fonction, echange}));
    return poignee_donne(enregistrements().back().get(), GENRE_POIGNEE_QUORZ);
}

// The number is checked first, because resolving one that names nothing raises the access
// violation. The handle is retired before the record it points to is destroyed.
int qrz_retire(int64_t numero)
{
    if (!poignee_valide(numero, GENRE_POIGNEE_QUORZ)) return 0;
    auto* e = static_cast<Enregistrement*>(poignee_objet(numero, GENRE_POIGNEE_QUORZ));
    poignee_retire(e);
    std::erase_if(enregistrements(), [e](const std::unique_ptr<Enregistrement>& x) { return x.get() == e; });
    return 1;
}

int qrz_dessine(int64_t numero)
{
    // A forged or stale number: the access violation, nothing called.
    auto* e = static_cast<Enregistrement*>(poignee_objet(numero, GENRE_POIGNEE_QUORZ));
    Projet* p = etat_base.courant;
    // Without a current project, or with its origin at 0,0 or at _RVIDE, nothing is sent.
    if (!p || (p->origine.x == 0 && p->origine.y == 0) || p->origine.x == _RVIDE) return 0;
    // The _FACES layer comes first; the project's current item is only the fallback.
    void* couche = vc_cherche("_FACES", 'Q', p);
    if (!couche) couche = p->courant;
    if (!couche) return 0;
    Envoi envoi{e, p, {}};
    Boite b;
    Boite* boite = nullptr;
    const qrz_echange* x = e->echange;
    if (x->largeur > 0) {
        double centre[3];  // the record is packed: its doubles are read by copy
        std::memcpy(centre, reinterpret_cast<const char*>(x) + offsetof(qrz_echange, centre), sizeof centre);
        // Half the larger side is used in each direction: a view 200 wide and 120 high gives 100
        // around the centre.
        boite_point(&b, centre, p, std::fmax(x->largeur, x->hauteur) / 2);
        boite = &b;
    }
    // The context lives on this frame, so the function must not keep the points pointer after its
    // call.
    return vc_boite_parametre(couche, boite, -1, 0, envoie, &envoi, 1);
}

int S_QRZDRAWVB()
{
    cad::AdsName nom = {0, 0};
    // An argument that is no entity name, or has a null word, answers 0 before any number is
    // resolved.
    if (arg_suivant_entite(nom) != cad::RTENAME || !nom[0] || !nom[1]) return cad::retInt(0);
    return cad::retInt(qrz_dessine(nom[0]));
}
