// The spatial input mode of the polyline editor (SP3DSPACE), plane frames
// for LISP (S_REPINIT, S_REPTRAN, S_REPDEL), rounding (S_EROUND), and the
// LISP doors to smoothing (S_POLYLISS) and courtyards (S_EBATI).
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SysVars.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Operations.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyLisp.h"
#include "wyn/polyline/PolyRecords.h"

// Set to 1 by O and to 0 by N in SP3DSPACE; the S and U choices leave it as it is.
int poly_mode_spatial = 0;
// Only the first character is ever read or written here: it is the last letter answered and the
// default shown in the next prompt. After N the buffer reads "Nui", so the rest of the text means
// nothing.
char16_t poly_reponse_spatial[10] = u"Oui      ";

// Carries the Z axis from the user system (1) to the world (0) as a displacement, so the origin of
// the user system does not enter the result.
void poly_normale_courante(double n[3])
{
    cad::Point3 z;
    cad::trans(cad::Point3(0, 0, 1), 1, 0, true, z);
    n[0] = z.x;
    n[1] = z.y;
    n[2] = z.z;
    // A normal within 1e-5 of the vertical on both x and y is made exactly 0,0,1, so that rounding
    // noise from the transformation does not tilt a flat polyline.
    if (std::fabs(n[0]) < 1e-5 && std::fabs(n[1]) < 1e-5) {
        n[0] = n[1] = 0;
        n[2] = 1;
    }
}

namespace {

// Reads the value at the width its type code announces; d is left untouched on failure, which lets
// S_POLYLISS keep an earlier value.
bool nombre(int type, const void* v, double& d)
{
    if (!v) return false;
    switch (type) {
    case cad::RTREAL: d = *static_cast<const double*>(v); return true;
    case cad::RTSHORT: d = *static_cast<const int16_t*>(v); return true;
    case cad::RTLONG: d = *static_cast<const int32_t*>(v); return true;
    default: return false;
    }
}

// The next argument as an integer (a short or a long).
bool arg_entier(int& n)
{
    void* v = nullptr;
    const int t = arg_suivant(&v);
    double d = 0;
    // nombre would accept a real, so reals are turned away first. The argument has been consumed
    // by then, even when it is refused.
    if (t == cad::RTREAL || !nombre(t, v, d)) return false;
    n = static_cast<int>(d);
    return true;
}

// A 2D point has only two doubles behind v, so its z is set to 0 and never read. On failure p
// stays unset, and callers must test the result before using it.
bool point(int type, const void* v, double p[3])
{
    if ((type != cad::RTPOINT && type != cad::RT3DPOINT) || !v) return false;
    const auto* d = static_cast<const double*>(v);
    p[0] = d[0];
    p[1] = d[1];
    p[2] = type == cad::RT3DPOINT ? d[2] : 0;
    return true;
}

// The frame a handle names: null for an entity name or a live record that
// is not a frame; a number that names nothing live raises the access
// violation.
repere_plan* repere_de(const void* v)
{
    const auto* h = static_cast<const int64_t*>(v);
    // Entity names and handles with the vertex bit are sorted out on the first word, before the
    // second word is looked up as a record number.
    if (!h || cad::isEntityName(h) || (static_cast<uint64_t>(h[0]) & kBitVertex)) return nullptr;
    auto* r = static_cast<repere_plan*>(poignee_objet(h[1], GENRE_POIGNEE_RECORD));
    // Applying the frame to a throwaway zero point serves as the type test: a live record of
    // another kind is recognised by the zero result, and the moved point is dropped.
    double essai[3] = {0, 0, 0};
    return repere_applique(r, essai, 0) ? r : nullptr;
}

int retourne_repere(repere_plan* r)
{
    // The second word carries the handle number, which repere_de reads back as h[1]; the first
    // word has only bit 8 set.
    const cad::AdsName h = {int64_t(1) << 8, poignee_donne(r, GENRE_POIGNEE_RECORD)};
    return cad::retName(h, cad::RTENAME);
}

}  // namespace

// O and N switch the input mode and return at once; S and U go on to a selection and change
// existing polylines. A letter outside these four ends the command with nothing changed.
void SP3DSPACE()
{
    aide_fonction_def(u"SP3DSPACE", "ID_P3D_P3DSPACE", nullptr);
    _print("\n Fonctions de gestion du Mode spacial des CPolyArc3D");
    char invite[96];
    std::snprintf(invite, sizeof invite, "\nSur Saise:(O)ui (N)on ; Modifier: (S)upprime (U)cs < %c > : ",
                  static_cast<char>(poly_reponse_spatial[0]));
    std::u16string texte;
    for (const char* c = invite; *c; ++c) texte += static_cast<char16_t>(static_cast<unsigned char>(*c));
    cad::initGet(0, u"Oui Non Supp Ucs");
    std::u16string reponse;
    // Only a cancel leaves here. Another status with an empty answer falls through to the stored
    // letter, so Enter repeats the last choice.
    if (cad::getKword(texte, reponse) == cad::RTCAN) return;
    char16_t lettre = reponse.empty() ? poly_reponse_spatial[0] : reponse[0];
    if (lettre >= u'a' && lettre <= u'z') lettre = static_cast<char16_t>(lettre - 32);
    // Stored before the work is done, so S or U becomes the next default even if the selection
    // that follows is cancelled.
    poly_reponse_spatial[0] = lettre;
    if (lettre == u'O') {
        _print("\n Saisie mode spatial ON");
        poly_mode_spatial = 1;
        return;
    }
    if (lettre == u'N') {
        _print("\n Saisie mode spatial OFF");
        poly_mode_spatial = 0;
        return;
    }
    if (lettre != u'S' && lettre != u'U') return;
    double n[3];
    poly_normale_courante(n);
    _print("\n Entites 'TAVIKPOLY/QUORZPOLY' à Traiter: ");
    // Group 0 is the entity type and the comma separates alternatives, so either class passes the
    // filter.
    cad::ResBuf* filtre = cad::newRbString(0, u"TAVIKPOLY,QUORZPOLY");
    cad::AdsName ss = {0, 0};
    const int st = cad::ssGet(u"", nullptr, nullptr, nullptr, filtre, ss);
    // Released before the status is tested, so the early return does not leak the filter.
    cad::relRb(filtre);
    if (st != cad::RTNORM) return;
    int32_t nb = 0;
    cad::ssLength(ss, nb);
    for (int32_t i = nb - 1; i >= 0; --i) {
        cad::AdsName e;
        if (cad::ssName(ss, i, e) != cad::RTNORM) continue;
        PolyOuverte p;
        if (!poly_ouvre(p, e, cad::OpenMode::Write)) continue;
        poly_classe_courante = static_cast<int>(p.poly->kind());
        // S passes a null matrix, while U gives each polyline the normal n, worked out once before
        // the selection and therefore the same for the whole set.
        if (lettre == u'S') p.poly->setMatrice(nullptr, 1);
        else p.poly->setNormale(n, 1);
    }
    cad::ssFree(ss);
}

// Type 0 reads an existing frame back as a list. The other types build one from a first point
// followed by data that depends on k, and return its handle.
int S_REPINIT()
{
    int type = 0;
    if (!arg_entier(type)) return poly_erreur_arg(u"S_REPINIT");
    void* v = nullptr;
    int t = cad::RTNIL;
    // Types above 1000 share the argument layout of their last three digits: 1002 is read like 2.
    // repere_cree still receives the full type.
    const int k = type > 1000 ? type % 1000 : type;
    if (type == 0) {
        t = arg_suivant(&v);
        if (t != cad::RTENAME) return poly_erreur_arg(u"S_REPINIT");
        const repere_plan* r = repere_de(v);
        if (!r) return cad::retNil();
        const auto* h = static_cast<const int64_t*>(v);
        cad::ResBuf* l = cad::rbName(cad::RTENAME, h);
        cad::ResBuf* q = l;
        // Links n behind the tail and then moves the tail to it, so l keeps pointing at the head.
        // The order of the calls below is the order LISP sees, and callers reading by position
        // depend on it.
        const auto suite = [&q](cad::ResBuf* n) { q = q->rbnext = n; };
        suite(cad::rbShort(cad::RTSHORT, r->genre));
        suite(cad::rbReal(cad::RTREAL, r->angle));
        suite(cad::rbPoint(cad::RT3DPOINT, r->origine[0], r->origine[1], r->origine[2]));
        suite(cad::rbReal(cad::RTREAL, r->echelle_x));
        suite(cad::rbReal(cad::RTREAL, r->echelle_y));
        for (const double c : r->mat) suite(cad::rbReal(cad::RTREAL, c));
        for (const double c : r->inverse) suite(cad::rbReal(cad::RTREAL, c));
        ret_liste(l);
        cad::relRb(l);
        return cad::RTNORM;
    }
    // Room for four points of three numbers. Layout 1 fills only the first and passes its reals
    // apart, layout 2 adds four numbers at 3 to 6, and layout 3 adds points at 3, 6 and 9.
    double donnees[12] = {0};
    t = arg_suivant(&v);
    if (!point(t, v, donnees)) return poly_erreur_arg(u"S_REPINIT");
    double a = 0, sx = 0, sy = 0;
    if (k == 1) {
        double r[3];
        for (double& x : r)
            if (t = arg_suivant(&v); !nombre(t, v, x)) return poly_erreur_arg(u"S_REPINIT");
        a = r[0];
        sx = r[1];
        sy = r[2];
    } else if (k == 2) {
        for (int i = 0; i < 4; ++i)
            if (t = arg_suivant(&v); !nombre(t, v, donnees[3 + i])) return poly_erreur_arg(u"S_REPINIT");
    } else if (k == 3) {
        for (int i = 1; i < 4; ++i)
            if (t = arg_suivant(&v); !point(t, v, donnees + 3 * i)) return poly_erreur_arg(u"S_REPINIT");
    } else {
        return cad::retNil();
    }
    repere_plan* r = repere_cree(nullptr, type, donnees, a, sx, sy);
    if (!r) return cad::retNil();
    return retourne_repere(r);
}

// Three forms follow the mode and the frame: one point, which is returned moved; two shorts, a
// channel to read and one to write; or a run of names. The last two return a count.
int S_REPTRAN()
{
    int m = 0;
    if (!arg_entier(m)) return poly_erreur_arg(u"S_REPTRAN");
    void* v = nullptr;
    int t = cad::RTNIL;
    // Doubling leaves bit 1 free for the points flag added below, and a negative mode adds 256.
    // Mode 1 gives 2, mode 3 gives 6 and mode -1 gives 258.
    const int mot = 2 * std::abs(m) + (m < 0 ? 256 : 0);
    if (arg_suivant(&v) != cad::RTENAME) return poly_erreur_arg(u"S_REPTRAN");
    repere_plan* r = repere_de(v);
    if (!r) return cad::retNil();
    t = arg_suivant(&v);
    double p[3];
    if (point(t, v, p)) {
        repere_applique(r, p, mot);
        return cad::retPoint(cad::Point3(p[0], p[1], p[2]));
    }
    // Entities always have their points carried; the mode's bits add the
    // orientations (2) and the lengths (4).
    r->drapeaux = mot | 1;
    long n = 0;
    if (t == cad::RTSHORT) {
        const int lecture = *static_cast<const int16_t*>(v);
        if (arg_suivant(&v) != cad::RTSHORT) return poly_erreur_arg(u"S_REPTRAN");
        const int ecriture = *static_cast<const int16_t*>(v);
        _UENT* e = nullptr;
        // The user break is tested before the read, so a stop never comes between reading a record
        // and writing it out. Each record is written and counted whatever the transformation
        // returned.
        while (!cad::userBreak() && DGETES(lecture, &e) > 0 && e) {
            repere_transforme_entite(r, e, 1);
            d_putes(e, ecriture);
            e_libere(&e);
            ++n;
        }
        // Covers a loop that ended with a record still in e; it relies on e_libere clearing the
        // pointer it receives by address.
        if (e) e_libere(&e);
        return cad::retInt(static_cast<int>(n));
    }
    if (t != cad::RTENAME) return poly_erreur_arg(u"S_REPTRAN");
    while (t == cad::RTENAME && v) {
        if (cad::userBreak()) break;
        const auto* h = static_cast<const int64_t*>(v);
        const int64_t nom[2] = {h[0], h[1]};
        if (cad::isEntityName(nom)) {
            if (repere_transforme_entite(r, nom, 1) > 0) ++n;
        } else if (_UENT* e = static_cast<_UENT*>(eh_record(const_cast<int64_t*>(nom)))) {
            if (repere_transforme_entite(r, e, 1) > 0) ++n;
        }
        // The first argument that is not a name ends the list without an error, and the count so
        // far is returned.
        t = arg_suivant(&v);
    }
    return cad::retInt(static_cast<int>(n));
}

int S_REPDEL()
{
    void* v = nullptr;
    const int t = arg_suivant(&v);
    // Only the first character is tested, and the call then passes null in place of a single
    // frame. Any other string falls to the nil below.
    if (t == cad::RTSTR && v && static_cast<const char*>(v)[0] == '*') return cad::retInt(repere_libere(nullptr));
    if (t != cad::RTENAME) return cad::retNil();
    repere_plan* r = repere_de(v);
    if (!r) return cad::retNil();
    return cad::retInt(repere_libere(r));
}

int S_EROUND()
{
    void* v = nullptr;
    const int t = arg_suivant(&v);
    double p[3];
    const bool estPoint = point(t, v, p);
    // The two words are copied because the handle is needed again after the next argument has been
    // read.
    int64_t nom[2] = {0, 0};
    if (!estPoint) {
        if (t != cad::RTENAME || !v) return poly_erreur_arg(u"S_EROUND");
        nom[0] = static_cast<const int64_t*>(v)[0];
        nom[1] = static_cast<const int64_t*>(v)[1];
    }
    void* w = nullptr;
    const int td = arg_suivant(&w);
    // Used when the second argument is absent. A given number loses its sign and its fraction, so
    // -2, 2 and 2.9 all give 2.
    int n = 3;
    if (td == cad::RTSHORT && w) n = std::abs(*static_cast<const int16_t*>(w));
    else if (td == cad::RTLONG && w) n = std::abs(*static_cast<const int32_t*>(w));
    else if (td == cad::RTREAL && w) n = static_cast<int>(std::floor(std::fabs(*static_cast<const double*>(w))));
    else if (td != cad::RTNIL) return poly_erreur_arg(u"S_EROUND");
    if (estPoint) {
        pt_arrondi(p, n);
        return cad::retPoint(cad::Point3(p[0], p[1], p[2]));
    }
    if (static_cast<uint64_t>(nom[0]) & kBitVertex) return poly_erreur_arg(u"S_EROUND");
    // A drawing entity is read into a temporary record, rounded, written back and freed. The
    // record behind a handle, further down, is rounded in place and must not be freed here, since
    // the handle still names it.
    if (cad::isEntityName(nom)) {
        _UENT* e = AutoCAD_lit_e_s(nullptr, nom, 1);
        if (!e) return cad::retNil();
        const int compte = e_repere_tran(e, arrondi_rappel_point, 0, &n);
        e_smod(e);
        e_libere(&e);
        return cad::retInt(compte);
    }
    _UENT* e = static_cast<_UENT*>(eh_record(nom));
    if (!e) return poly_erreur_arg(u"S_EROUND");
    return cad::retInt(e_repere_tran(e, arrondi_rappel_point, 0, &n));
}

// Takes the name, then an optional real, then an optional mode with its own optional value. In
// (name 2.5 1) the value is 2.5 with mode 1; in (name 2.5 1 3) the later 3 replaces it.
int S_POLYLISS()
{
    cad::AdsName nom;
    if (poly_arg_nom(nom) != cad::RTENAME) return poly_erreur_arg(u"S_POLYLISS");
    int mode = 0;
    double valeur = 0;
    void* v = nullptr;
    int t = arg_suivant(&v);
    // The value may come straight after the name.
    if (t == cad::RTREAL) {
        valeur = *static_cast<const double*>(v);
        t = arg_suivant(&v);
    }
    if (t == cad::RTSHORT) {
        mode = *static_cast<const int16_t*>(v);
        t = arg_suivant(&v);
        double d = 0;
        if (nombre(t, v, d)) valeur = d;
        else if (t != cad::RTNIL) return poly_erreur_arg(u"S_POLYLISS");
    } else if (t != cad::RTNIL) {
        return poly_erreur_arg(u"S_POLYLISS");
    }
    PolyOuverte p;
    // Only class -1, which S_EBATI reads from the drawing, can be opened as a polyline here;
    // handles on records get nil.
    if (nom_classe(nom) != -1 || !poly_ouvre_nom(p, nom)) return cad::retNil();
    const int r = poly_lissage(p.poly, mode, valeur);
    p.ferme();
    if (r < 0) return cad::retNil();
    return cad::retInt(r);
}

int S_EBATI()
{
    cad::AdsName nom;
    if (poly_arg_nom(nom) != cad::RTENAME) return poly_erreur_arg(u"S_EBATI");
    void* v = nullptr;
    const int t = arg_suivant(&v);
    // The mode when no second argument is given. A real is refused below although nombre could
    // read it.
    double d = 2;
    if (t != cad::RTNIL && (!nombre(t, v, d) || t == cad::RTREAL)) return poly_erreur_arg(u"S_EBATI");
    const int mode = static_cast<int>(d);
    const int k = nom_classe(nom);
    if (k == -1) {
        _UENT* e = AutoCAD_lit_e_s(nullptr, nom, 1);
        if (!e) return cad::retNil();
        const int r = ent_ebati(e, mode, nullptr);
        e_smod(e);
        e_libere(&e);
        return cad::retInt(r);
    }
    // Class 1 is a record held by a handle: it is worked on in place and stays with its handle, so
    // it is neither written back nor freed.
    _UENT* e = k == 1 ? static_cast<_UENT*>(eh_record(nom)) : nullptr;
    if (!e) return poly_erreur_arg(u"S_EBATI");
    return cad::retInt(ent_ebati(e, mode, nullptr));
}
