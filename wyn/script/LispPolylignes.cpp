/*
 * Gives LISP programs access to the polyline services. The functions take their arguments in order
 * from the host's list, check them, make the call and turn its result into a number, T, nil, a
 * list or a record. Handles mostly come in through handle_lu, which yields records the registry
 * owns and the services change in place. Drawing entities are read into copies that must be freed
 * here, and a changed one is written back by making a new entity. Only the boundary list of
 * S_AJUSTERC lives from one call to the next.
 */
#include "wyn/script/LispPolylignes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "fundal/geometry/angles.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Lisp.h"
#include "platform/sys/keystate.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Operations.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Commandes.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/script/LispCanaux.h"
#include "wyn/vectorbase/BaseLisp.h"
#include "wyn/vectorbase/Decalage.h"
#include "wyn/vectorbase/Variables.h"

namespace {

const char kInvalide[] = "\nCE N'EST PAS UNE ENTITE VALIDE\n";

// The next argument as a handle: its kind (0 when it is no entity name or
// no record handle) and its record.
struct ArgRecord {
    int genre = 0;
    _UENT* r = nullptr;
    // The raw 16 bytes of the name, kept even when no record is found: S_AJUSTER looks at the
    // first word for its end mark.
    int64_t h[2] = {0, 0};
    bool nom = false;  // an entity name came (whatever it names)
};

// A kind without a record is brought back to 0, so callers that have tested genre can use r
// without a null test of their own.
ArgRecord handle_lu()
{
    ArgRecord x;
    const arg_valeur a = arg_lu();
    if (a.type != cad::RTENAME || !a.v) return x;
    x.nom = true;
    std::memcpy(x.h, a.v, sizeof x.h);
    x.genre = eh_valide(x.h);
    if (x.genre > 0) x.r = static_cast<_UENT*>(eh_record(x.h));
    if (!x.r) x.genre = 0;
    return x;
}

// Escape down when a long filter ends, while the plug-in's key watcher
// runs: the caller is told the user wanted out (result 1).
bool echap_en_fin()
{
    // The high bit of the key state means the key is down at this moment; the toggle bit is masked
    // out. Without the watcher the key is not looked at.
    return thread_esc_actif() && (sys::getKeyState(sys::VK_ESCAPE) & 0x8000) != 0;
}

// Accepts null, so a failed lookup can be passed straight in.
bool est_poly(const _UENT* r)
{
    return r && r->genre == 1 && r->type == T_POLYLINE;
}

// A POLYLINE main record, else the argument report.
_UENT* poly_arg()
{
    const ArgRecord x = handle_lu();
    if (x.genre != 1 || !est_poly(x.r)) {
        // The report is made here, so callers just return 0 on null and must not report again.
        lisp_erreur_arg();
        return nullptr;
    }
    return x.r;
}

// A main record, else the line given (beep, nil); for the rows whose
// invalid handle has its own message.
_UENT* principal_ou(const char* ligne)
{
    const ArgRecord x = handle_lu();
    if (x.genre != 1) {
        lisp_erreur(ligne);
        return nullptr;
    }
    return x.r;
}

// Uses the argument up even when it is no number, so a caller can't try it again as another type.
// The optional readers below leave an argument they refuse in place for the next read.
bool reel_lu(double& v)
{
    const arg_valeur a = arg_lu();
    if (!a.nombre()) return false;
    v = a.n();
    return true;
}

// On false v is untouched, so the caller's initial value serves as the default.
bool reel_optionnel(double& v)
{
    arg_valeur a;
    if (!arg_prend(a, [](const arg_valeur& x) { return x.nombre(); })) return false;
    v = a.n();
    return true;
}

bool court_optionnel(int& v)
{
    arg_valeur a;
    if (!arg_prend(a, [](const arg_valeur& x) { return x.entier(); })) return false;
    v = a.i();
    return true;
}

// A 2D point gets z = 0, as only two of its numbers are read. On false p is left as it was, so
// callers pass it on only when the result was true.
bool point_optionnel(double p[3])
{
    arg_valeur a;
    if (!arg_prend(a, [](const arg_valeur& x) { return x.point(); })) return false;
    const auto* q = static_cast<const double*>(a.v);
    p[0] = q[0];
    p[1] = q[1];
    p[2] = a.type == cad::RT3DPOINT ? q[2] : 0.0;
    return true;
}

// A record of the drawing or of the registry, for the rows that take
// both: the drawing's is read into a new record (owned: acad set).
struct EntiteLue {
    _UENT* r = nullptr;
    bool acad = false;
    // Kept for refait, which needs the old entity's name to erase it once the new one exists.
    int64_t nom[2] = {0, 0};
};

// A decode result of -1 means the name belongs to the drawing and not to the registry. Callers
// test acad on each exit: a copy has to be freed, a registry record must not be.
bool entite_lue(EntiteLue& e)
{
    const arg_valeur a = arg_lu();
    if (a.type != cad::RTENAME || !a.v) return false;
    std::memcpy(e.nom, a.v, sizeof e.nom);
    if (eh_decode(e.nom, nullptr, nullptr) == -1) {
        e.acad = true;
        e.r = AutoCAD_lit_e_s(nullptr, e.nom, 1);
    } else if (eh_valide(e.nom) >= 1) {
        e.r = static_cast<_UENT*>(eh_record(e.nom));
    }
    return e.r != nullptr;
}

// The record's drawing entity made anew, then the old one erased, so that
// a failed creation loses nothing: true when made.
bool refait(_UENT* r, const int64_t ancien[2])
{
    if (e_make(r) != cad::RTNORM) return false;
    ut_entdel(ancien);
    return true;
}

// The width of the POLYLINE record (group 42).
double& largeur(_UENT* r)
{
    return r->e.reels[4];
}

}  // namespace

int S_POLY2D3D()
{
    _UENT* r = poly_arg();
    if (!r) return 0;
    ent_poly_2d3d(r);
    return cad::retVoid();
}

int S_POLY3D2D()
{
    _UENT* r = poly_arg();
    if (!r) return 0;
    ent_poly_3d2d(r);
    return cad::retVoid();
}

int S_POLYDUR()
{
    const ArgRecord x = handle_lu();
    if (x.genre != 1 || !est_poly(x.r)) return lisp_erreur("\nUNE POLYLIGNE EST ATTENDUE\n");
    return cad::retInt(ent_poly_durs(x.r, 0));
}

int S_POLYTSEG()
{
    _UENT* r = principal_ou(kInvalide);
    if (!r) return 0;
    int option = 0;
    if (!lisp_arg_entier(option)) return lisp_erreur_arg();
    if (option < 1) return lisp_erreur("\nAUCUN TRAITEMENT DEMANDE\n");
    return cad::retInt(ent_poly_droit(r, option));
}

int S_POLYINTZ()
{
    _UENT* r = poly_arg();
    if (!r) return 0;
    // Bounds wide enough to act as no limit. The upper one is read only after a lower one, since
    // both are plain numbers: a lone 120.0 means from 120.0 up, and an upper limit alone can't be
    // given.
    double bas = -1e300, haut = 1e300;
    if (reel_optionnel(bas)) reel_optionnel(haut);
    return cad::retInt(ent_poly_interpole_z(r, bas, haut));
}

int S_POLYLGM()
{
    _UENT* r = poly_arg();
    if (!r) return 0;
    double l = 0;
    if (!reel_lu(l)) return lisp_erreur_arg();
    int option = 0;
    court_optionnel(option);
    return cad::retInt(ent_poly_segments_courts(r, l, option));
}

// Measures a copy, because ent_en_polyligne converts the record it is given and the caller's
// entity must stay as it is. Both ways of getting the copy end in the same e_libere.
int S_POLYLONG()
{
    const arg_valeur a = arg_lu();
    if (a.type != cad::RTENAME || !a.v) return lisp_erreur_arg();
    int64_t h[2];
    std::memcpy(h, a.v, sizeof h);
    _UENT* copie = nullptr;
    if (eh_decode(h, nullptr, nullptr) == -1) {
        copie = AutoCAD_lit_e_s(nullptr, h, 1);
    } else if (eh_valide(h) == 1) {
        if (auto* r = static_cast<_UENT*>(eh_record(h))) copie = e_scopie(nullptr, r, -1);
    }
    if (!copie) return lisp_erreur_arg();
    if (!ent_en_polyligne(copie)) {
        e_libere(&copie);
        return lisp_erreur_arg();
    }
    e_contexte_poly c{};
    double l2 = 0, l3 = 0, aire = 0;
    if (e_poly_ouvre(&c, copie, 1, nullptr, nullptr) && c.objet) {
        // getArea also fills l2, the first length of the result, so this call is needed for more
        // than the area.
        aire = c.objet->getArea(&l2);
        l3 = c.objet->getLen(1, 1, 0);
        e_poly_ferme(&c);
    }
    e_libere(&copie);
    // The order of these three calls is the order of the returned list. When the polyline could
    // not be opened the list still comes back, with three zeros.
    res_ajoute(cad::RTREAL, &l2);
    res_ajoute(cad::RTREAL, &l3);
    res_ajoute(cad::RTREAL, &aire);
    return ret_pendante();
}

int S_POLYTEND()
{
    _UENT* r = poly_arg();
    if (!r) return 0;
    double tol = 0;
    if (!reel_lu(tol)) return lisp_erreur_arg();
    int option = 0;
    double memes = 0;
    // The last value is looked for only after an option. It is read as a number and cut to an
    // integer, so 2.7 is passed on as 2.
    if (court_optionnel(option)) reel_optionnel(memes);
    const int n = ent_poly_tend(r, tol, option, static_cast<int>(memes));
    // Tested before the sign of n, so a held Escape gives 1 even where the count would have given
    // nil. The work already done is kept.
    if (echap_en_fin()) return cad::retInt(1);
    if (n < 0) return cad::retNil();
    return cad::retInt(n);
}

int S_POLYPTL()
{
    _UENT* p = e_alloc(1, nullptr);
    if (!p) return cad::retNil();
    p->type = T_POLYLINE;
    // Group 66 set to 1 says that vertices follow the main entity.
    p->e.c66 = 1;
    if (_UENT* s = e_ajoute(2, p)) s->type = T_SEQEND;
    int n = 0;
    for (;;) {
        const arg_valeur a = arg_lu();
        // A nil closes the points just as the end of the arguments does.
        if (a.type == cad::RTNIL || a.type == cad::RTNONE) break;
        if (!a.point()) {
            // The new record is still owned here until lisp_ret_record takes it, so a refused
            // argument must free it.
            e_libere(&p);
            return lisp_erreur_arg();
        }
        _UENT* v = e_ajoute(2, p);
        if (!v) break;
        const auto* q = static_cast<const double*>(a.v);
        v->type = T_VERTEX;
        v->v.pt[0] = q[0];
        v->v.pt[1] = q[1];
        v->v.pt[2] = a.type == cad::RT3DPOINT ? q[2] : 0.0;
        ++n;
    }
    if (n < 2) {
        e_libere(&p);
        return cad::retNil();
    }
    return lisp_ret_record(p);
}

int S_POLYCLOS()
{
    _UENT* r = poly_arg();
    if (!r) return 0;
    const int n = ent_poly_cloture(r);
    if (n == -1) return cad::retNil();
    return cad::retInt(n);
}

int S_POLYTARC()
{
    const ArgRecord x = handle_lu();
    if (x.genre != 1 || !est_poly(x.r)) return cad::retNil();
    // The vertices follow their main record in the chain. The walk stops at the first record of
    // another kind, such as the SEQEND, so it never runs into the next entity.
    for (_UENT* v = x.r->suivant; v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant)
        // A bulge that is no number counts as an arc.
        if (!(v->v.renflement == 0)) return cad::retInt(1);
    return cad::retInt(0);
}

int S_POLYEP()
{
    _UENT* r = principal_ou(kInvalide);
    if (!r) return 0;
    double e = 0;
    if (!reel_lu(e)) return lisp_erreur_arg();
    return cad::retInt(ent_poly_epaisseur(r, e));
}

int S_POLYDBL()
{
    _UENT* r = principal_ou(kInvalide);
    if (!r) return 0;
    const int n = ent_poly_double(r);
    if (n < 1) return cad::retNil();
    return cad::retInt(n);
}

int S_POLYCOUP()
{
    const ArgRecord x = handle_lu();
    if (x.genre != 1) return lisp_erreur_arg();
    double d = 0;
    if (!reel_lu(d)) return lisp_erreur_arg();
    double p[3];
    const bool avec_point = point_optionnel(p);
    int option = 0;
    court_optionnel(option);
    // A zero distance is answered with nil without calling the service, but only after the
    // arguments have been checked.
    if (d == 0) return cad::retNil();
    return lisp_ret_record(ent_coupe(x.r, d, avec_point ? p : nullptr, option));
}

int S_POLYEPUR()
{
    _UENT* r = principal_ou(kInvalide);
    if (!r) return 0;
    if (r->type != T_POLYLINE) return lisp_erreur("\nPOLYLIGNE DEMANDEE\n");
    return cad::retInt(ent_poly_epure(r));
}

int S_POLYLAC()
{
    const ArgRecord x = handle_lu();
    if (x.genre != 1) return lisp_erreur_arg();
    // Converts the registry's own record, unlike S_POLYLONG, which works on a copy.
    const int n = ent_en_polyligne(x.r);
    if (n == 2) return cad::retT();
    if (n == 1) return cad::retInt(1);
    return cad::retNil();
}

int S_POLYRETR()
{
    const ArgRecord x = handle_lu();
    if (x.genre != 1 || !est_poly(x.r)) return lisp_erreur("\nENTITE INVALIDE\n");
    const int n = ent_poly_retrouve(x.r);
    // Only results below -1 become nil; -1 itself reaches the caller as a number.
    if (n < -1) return cad::retNil();
    return cad::retInt(n);
}

int S_POLYINV()
{
    _UENT* r = principal_ou(kInvalide);
    if (!r) return 0;
    if (!est_poly(r) || ent_poly_inverse(r) < 1) return cad::retNil();
    return cad::retT();
}

int S_POLYTALU()
{
    _UENT* r = poly_arg();
    if (!r) return 0;
    int code = 0;
    if (!lisp_arg_entier(code)) return lisp_erreur_arg();
    // Read before the cut, because both parts are given this width again at the end.
    const double w = largeur(r);
    const uint8_t formes[] = {static_cast<uint8_t>(std::abs(code)), 16};
    _UENT* v = ent_poly_vertex_forme(r, formes, 1);
    if (!v) return cad::retNil();
    // The place is copied out of the vertex, since ent_coupe works on the very record that holds
    // it.
    const double p[3] = {v->v.pt[0], v->v.pt[1], v->v.pt[2]};
    _UENT* piece = ent_coupe(r, 2 * _ecpt, p, 0);
    if (!piece) return cad::retNil();
    // The sign of the code is a separate switch: negative drops the first vertex of the piece, and
    // the form searched is the absolute value. At least two vertices must remain, so a piece of 3
    // goes down to 2 and a piece of 2 is left alone.
    if (code < 0 && ent_poly_compte_vertex(piece, 1) > 2) {
        _UENT* premier = ent_poly_premier_vertex(piece);
        e_libere(&premier);
    }
    largeur(r) = w;
    largeur(piece) = w;
    return vc_ret_lisp(piece);
}

int S_POLYPERM()
{
    const ArgRecord x = handle_lu();
    if (x.genre != 1 && x.genre != 2) return lisp_erreur_arg();
    int n = 0, sens = 1;
    if (!lisp_arg_entier(n)) return lisp_erreur_arg();
    court_optionnel(sens);
    if (ent_poly_permute(x.r, n, sens) < 1) return cad::retNil();
    return cad::retT();
}

int S_DECALE()
{
    int mode = 0, regard = 50;
    if (!lisp_arg_entier(mode)) return lisp_erreur_arg();
    // The look-ahead is recognised by its type: an integer here replaces 50, while an entity name
    // is left for handle_lu.
    court_optionnel(regard);
    const ArgRecord x = handle_lu();
    if (x.genre != 1 && x.genre != 2) return lisp_erreur_arg();
    double p[3] = {0, 0, 0};
    const bool avec_point = point_optionnel(p);
    double d = 0, facteur = 1.0;
    if (!reel_lu(d)) return lisp_erreur_arg();
    reel_optionnel(facteur);
    _UENT* resultat = nullptr;
    if (!poly_decale(&resultat, x.r, avec_point ? p : nullptr, d, facteur, mode, regard)) {
        // A failed offset may already have begun its record, which would be lost if not freed
        // here.
        if (resultat) e_libere(&resultat);
        return cad::retNil();
    }
    return lisp_ret_record(resultat);
}

int S_ETUBE()
{
    const ArgRecord x = handle_lu();
    if (x.genre != 1 && x.genre != 2) return lisp_erreur_arg();
    double d[3];
    for (double& v : d)
        if (!reel_lu(v)) return lisp_erreur_arg();
    int en_3d = 0, ltype = 0;
    if (!lisp_arg_entier(en_3d)) return lisp_erreur_arg();
    court_optionnel(ltype);
    const int n = e_tube(x.r, d[0], d[1], d[2], en_3d, ltype);
    // Escape goes first here too: it gives 1 even for a count of 0, which would otherwise be nil.
    if (echap_en_fin()) return cad::retInt(1);
    if (n == 0) return cad::retNil();
    return cad::retInt(n);
}

int S_ERLARG()
{
    EntiteLue e;
    if (!entite_lue(e) || !est_poly(e.r)) {
        if (e.acad) e_libere(&e.r);
        return lisp_erreur_arg();
    }
    int s[2];
    double d[2];
    if (!lisp_arg_entier(s[0]) || !lisp_arg_entier(s[1]) || !reel_lu(d[0]) || !reel_lu(d[1])) {
        if (e.acad) e_libere(&e.r);
        return lisp_erreur_arg();
    }
    int stocke = 1;
    court_optionnel(stocke);
    const double avant = largeur(e.r);
    const double w = e_rlarg(e.r, s[0], s[1], d[0], d[1], stocke);
    bool refaite = true;
    // The drawing is touched only when the width found is neither 0 nor _RVIDE, differs from the
    // present one, and either the second integer or stocke is non-zero. With a present width of
    // 2.0 and a result of 2.0, nothing is remade. Registry records skip this step.
    if (e.acad && w != 0 && w != _RVIDE && w != avant && (s[1] != 0 || stocke != 0)) {
        largeur(e.r) = w;
        refaite = refait(e.r, e.nom);
    }
    if (e.acad) e_libere(&e.r);
    if (!refaite) return cad::retNil();
    return cad::retReal(w);
}

int S_EWLARG()
{
    EntiteLue e;
    if (!entite_lue(e) || !est_poly(e.r)) {
        if (e.acad) e_libere(&e.r);
        return lisp_erreur_arg();
    }
    double w = 0;
    if (!reel_lu(w)) {
        if (e.acad) e_libere(&e.r);
        return lisp_erreur_arg();
    }
    // The comparison is exact, so the smallest difference counts as a change and remakes a drawing
    // entity.
    if (largeur(e.r) == w) {
        if (e.acad) e_libere(&e.r);
        return cad::retNil();
    }
    largeur(e.r) = w;
    int res = 1;
    if (e.acad) {
        if (!refait(e.r, e.nom)) res = -1;
        e_libere(&e.r);
    }
    return cad::retInt(res);
}

int S_EDIVARC()
{
    const ArgRecord x = handle_lu();
    if (x.genre != 1) return lisp_erreur_arg();
    // FLM is a session variable, so the same record can give another result after it is changed.
    return lisp_ret_record(ent_divise_arcs(x.r, variables_generales.FLM));
}

namespace {

// The boundary list kept between calls of S_AJUSTERC.
liste_codee* seuils_gardes = nullptr;

// Clearing the pointer makes a second call harmless and lets the next S_AJUSTERC start from an
// empty state.
void seuils_libere()
{
    if (seuils_gardes) ent_seuils_libere(seuils_gardes);
    seuils_gardes = nullptr;
}

int pieces_rendues(liste_codee* pieces)
{
    if (!pieces) return cad::retNil();
    return vc_ret_lisp(pieces);
}

}  // namespace

int S_AJUSTER()
{
    liste_codee* limites = liste_new(1000);
    if (!limites) return cad::retNil();
    for (;;) {
        const ArgRecord x = handle_lu();
        // The flag nom matters: h is also zero when the argument was no name at all, and that has
        // to end in the error below instead of closing the list.
        if (x.nom && x.h[0] == 0) break;  // the end of the boundaries
        if (x.genre != 1) {
            liste_free(limites);
            return lisp_erreur_arg();
        }
        liste_ajoute(limites, 5006, x.h, 5006, 16);
    }
    const ArgRecord cible = handle_lu();
    if (cible.genre != 1) {
        liste_free(limites);
        return lisp_erreur_arg();
    }
    // The null second argument keeps nothing for later calls; S_AJUSTERC passes its own list
    // there.
    liste_codee* pieces = ent_ajuste(limites, nullptr, cible.r);
    liste_free(limites);
    return pieces_rendues(pieces);
}

int S_AJUSTERC()
{
    liste_codee* limites = nullptr;
    arg_valeur a;
    int64_t h[2];
    // Leading boundaries: a new set replaces the kept list.
    while (arg_prend(a, [](const arg_valeur& x) { return x.type == cad::RTENAME && x.v; })) {
        std::memcpy(h, a.v, sizeof h);
        if (eh_valide(h) != 1) {
            if (limites) liste_free(limites);
            return lisp_erreur_arg();
        }
        if (!limites) {
            // Done at the first new boundary only, so a call that brings none goes on with the
            // kept list. From here on the former list is gone, even if a later argument is
            // refused.
            seuils_libere();
            limites = liste_new(1000);
            if (!limites) return cad::retNil();
        }
        liste_ajoute(limites, 5006, h, 5006, 16);
    }
    int libere = 0;
    if (!lisp_arg_entier(libere)) {
        if (limites) liste_free(limites);
        return lisp_erreur_arg();
    }
    const ArgRecord cible = handle_lu();
    if (cible.genre != 1) {
        if (limites) liste_free(limites);
        // With the free flag set, a missing record is no error: the call may serve just to drop
        // the kept list.
        if (libere) {
            seuils_libere();
            return cad::retNil();
        }
        return lisp_erreur_arg();
    }
    // Passed by address, so that the service can fill or reuse the kept list. limites is null when
    // no boundary came with this call.
    liste_codee* pieces = ent_ajuste(limites, &seuils_gardes, cible.r);
    if (limites) liste_free(limites);
    // Only after the trimming, which works with this list.
    if (libere) seuils_libere();
    return pieces_rendues(pieces);
}
