/*
 * Implements the BASIC functions that measure, edit, split and trim drawing entities, manage plane
 * frames and convert coordinates. A handler resolves its keys through b2c_designe or the small
 * helpers, checks kind and type before touching the record, calls the geometry routines, then
 * writes keys or raw reals as its result. Failures come back as status values that differ from one
 * function to the next, so a BASIC program depends on the exact numbers. Pieces made by a split or
 * a trim are handed back as keys, and the boundary list of EAJUSTE can stay live between calls.
 */
#include "wyn/script/Calculs.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/geodesy/CtesProj.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/Attributs.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Operations.h"
#include "wyn/drafting/Messages.h"
#include "fundal/geometry/angles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Poignees.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/script/B2cListes.h"
#include "wyn/script/Cadre.h"
#include "wyn/script/Designation.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Unites.h"

namespace {

constexpr double PI = 3.14159265358979323846;

_UENT* entite(const Designation& d)
{
    return static_cast<_UENT*>(d.record);
}

// The main record of that type keyed at the offset, else null.
_UENT* principal(int decalage, int type)
{
    const Designation d = b2c_designe(decalage);
    if (!d.lue() || d.genre != 1) return nullptr;
    _UENT* r = entite(d);
    // Type 0 accepts a main record of whatever type; callers that use it must test r->type
    // themselves.
    return (type == 0 || r->type == type) ? r : nullptr;
}

_UENT* polyligne(int decalage)
{
    return principal(decalage, T_POLYLINE);
}

// The frame keyed at the offset: a live plane frame only (a main record of
// kind 1 shares its head).
repere_plan* repere(int decalage)
{
    const Designation d = b2c_designe(decalage);
    if (!d.lue() || d.genre != 1) return nullptr;
    auto* r = static_cast<repere_plan*>(d.record);
    // The point is a throwaway: applying the frame to it is the test that the record really is a
    // frame, since kind 1 alone does not tell.
    double essai[3] = {0, 0, 0};
    return repere_applique(r, essai, 0) ? r : nullptr;
}

// A frame's key: kind 1, no entity type (a frame has none).
void repere_cle(repere_plan* r, unsigned char cle[8])
{
    // Kind 1 goes in bits 8 to 15 and the type byte below it stays 0; the second word is the
    // handle from the registry.
    const int64_t h[2] = {1 << 8, static_cast<int64_t>(poignee_donne(r, GENRE_POIGNEE_RECORD))};
    b2c_nom_cle(h, cle);
}

double renflement_arc(_UENT* arc)
{
    const auto* a = static_cast<const double*>(e_read(arc, 50));
    const auto* b = static_cast<const double*>(e_read(arc, 51));
    if (!a || !b) return 0;
    // The bulge is the tangent of a quarter of the swept angle. From 3*PI/2 to PI/2 the difference
    // is -PI, brought to PI by adding a turn, and tan(PI/4) gives 1, a half circle.
    double d = std::fmod(*b - *a, 2 * PI);
    if (d < 0) d += 2 * PI;
    return std::tan(d / 4);
}

bool lit_points(_UENT* r, double a[3], double b[3])
{
    const auto* p = static_cast<const double*>(e_read(r, 10));
    const auto* q = static_cast<const double*>(e_read(r, 11));
    if (!p || !q) return false;
    std::memcpy(a, p, 3 * sizeof(double));
    std::memcpy(b, q, 3 * sizeof(double));
    return true;
}

double d3(const double a[3], const double b[3])
{
    return std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
}

_UENT* vertex_suivant(_UENT* v)
{
    _UENT* s = v ? v->suivant : nullptr;
    // Anything but a vertex ends the walk, be it the end-of-sequence record or the next entity.
    // Given the polyline itself, this returns the vertex that directly follows it.
    return (s && s->type == T_VERTEX) ? s : nullptr;
}

}  // namespace

int ESUP(int statut)
{
    if (b2c_lg_entree() < 8) return b2c_erreur_aide("esup");
    _UENT* p = polyligne(0);
    if (!p) return b2c_erreur_aide("esup");
    double res[2] = {0, 0};
    // The area is the first real and ent_poly_surface fills the second; when both low bits of the
    // status are set, the second is replaced by the length from ent_poly_longueur. The status
    // returned keeps just the whole part of the area.
    res[0] = ent_poly_surface(p, &res[1], 0, 0);
    if ((statut & 3) == 3) res[1] = ent_poly_longueur(p, 3, 0, nullptr);
    b2c_ecrit_res(res, sizeof res, 'b', 0);
    return static_cast<int>(res[0]);
}

int EEPURE(int)
{
    if (b2c_lg_entree() < 8) return b2c_erreur_aide("eepure");
    const Designation d = b2c_designe(0);
    if (!d.entite(110)) return b2c_erreur_aide("esup");
    return ent_poly_epure(entite(d));
}

int EINVSENS(int statut)
{
    _UENT* r = principal(0, 0);
    if (!r) return 0;
    // Status 2 reverses on condition: a polyline whose computed area is above 0 is left as it is
    // and 2 is returned.
    if (statut == 2 && r->type == T_POLYLINE) {
        double perimetre = 0;
        if (ent_poly_surface(r, &perimetre, 0, 0) > 0) return 2;
    }
    return e_invsens(r);
}

int EPOLYZ(int statut)
{
    if (b2c_lg_entree() < 8) return -12;
    _UENT* p = polyligne(0);
    if (!p) return -13;
    const double z1 = b2c_lit_reel(8), z2 = b2c_lit_reel(16);
    // Status 2 sets the vertices to the first height and status 3 sets them to 0; other values
    // interpolate between the two heights.
    if (statut == 2 || statut == 3) {
        const double z = statut == 2 ? z1 : 0;
        for (_UENT* v = vertex_suivant(p); v; v = vertex_suivant(v)) v->v.pt[2] = z;
        return statut;
    }
    return ent_poly_interpole_z(p, z1, z2);
}

int EEPAIS(int)
{
    if (b2c_lg_entree() < 16) return -1;
    _UENT* p = polyligne(0);
    if (!p) return -2;
    return std::abs(ent_poly_epaisseur(p, b2c_lit_reel(8)));
}

int EPOL2D3D(int statut)
{
    const Designation d = b2c_designe(0);
    if (!d.lue() || d.genre != 1) return -2;
    if (entite(d)->type != T_POLYLINE) return -3;
    if (statut == 2) ent_poly_3d2d(entite(d));
    else ent_poly_2d3d(entite(d));
    return statut;
}

int EPOLPERM(int statut)
{
    const Designation d = b2c_designe(0);
    if (!d.lue() || d.genre != 1) return -2;
    if (entite(d)->type != T_POLYLINE) return -3;
    // The BASIC program counts from 1 and ent_poly_permute from 0. An input shorter than 12 bytes
    // holds no start number, and the first vertex is taken.
    const int debut = b2c_lg_entree() >= 12 ? b2c_lit_long(8) : 1;
    return ent_poly_permute(entite(d), debut - 1, statut);
}

int ECONV(int statut)
{
    _UENT* r = principal(0, 0);
    if (!r) return -3;
    // Status 1 turns a line, arc, circle or polyline into a polyline; other values go the opposite
    // way and accept a polyline only.
    if (statut == 1) {
        if (r->type != T_LINE && r->type != T_ARC && r->type != T_CIRCLE && r->type != T_POLYLINE) return -3;
        return ent_en_polyligne(r);
    }
    if (r->type != T_POLYLINE) return -3;
    return ent_poly_en_ligne(r);
}

int ESINFO(int statut)
{
    if (b2c_lg_entree() < 8) return -1;
    const Designation d = b2c_designe(0);
    if (!d.lue() || (d.genre != 1 && d.genre != 2)) return -2;
    _UENT* r = entite(d);
    if (r->type != T_POLYLINE && r->type != T_VERTEX) return -2;
    _UENT* premier = r->type == T_POLYLINE ? ent_poly_premier_vertex(r) : r;
    const int n = ent_poly_compte_vertex(r, 1);
    if (n <= 0 || !premier) return 0;
    // Statuses 101 to 115 look for the first vertex of form 1 to 15: 103 finds form 3. Its key is
    // written and the vertex count returned, or 0 when no vertex has that form.
    if (statut > 100 && statut < 116) {
        for (_UENT* v = premier; v; v = vertex_suivant(v))
            if (v->v.forme == statut - 100) {
                b2c_cle_ecrit(v, 0);
                return n;
            }
        return 0;
    }
    if (statut == 2) {
        std::string info;
        unsigned char comptes[9] = {};
        for (_UENT* v = premier; v; v = vertex_suivant(v)) {
            // One byte per vertex, form in the high four bits and qualifier in the low four: form
            // 3 with qualifier 2 gives 0x32. The nine bytes appended after the loop count the
            // vertices of forms 1 to 9.
            info += static_cast<char>((v->v.forme << 4) | (v->v.qualificatif & 0x0F));
            if (v->v.forme >= 1 && v->v.forme <= 9) ++comptes[v->v.forme - 1];
        }
        info.append(reinterpret_cast<const char*>(comptes), sizeof comptes);
        b2c_ecrit_res(info.data(), static_cast<int>(info.size()), 'b', 0);
    }
    return n;
}

int ETESTE(int)
{
    const Designation d = b2c_designe(0);
    if (!d.lue() || (d.genre != 1 && d.genre != 2)) return -6;
    // Eight bytes of key and at least three characters of expression are required.
    if (b2c_lg_entree() < 11) return -6;
    const std::string expression = b2c_lit_texte(8, 5000);
    return ut_entite_teste(entite(d), expression.c_str(), nullptr);
}

int EVGIS(int statut)
{
    // The status packs three choices: its last three digits are the input size, 1000 or more asks
    // for arc length, and a negative sign for the sloped distance. So 1008 is one key measured
    // along its arc, and -48 two points with the height difference included.
    const int taille = std::abs(statut) % 1000;
    const bool arcs = std::abs(statut) >= 1000;
    const int lg = b2c_lg_entree();
    if (taille != 8 && lg != taille) return 0;
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, renflement = 0;
    if (taille == 8) {
        // principal gives null both for a vector and for a vertex, so the designation is read
        // again to tell these cases apart.
        _UENT* r = principal(0, 0);
        const Designation d = b2c_designe(0);
        if (d.vecteur()) {
            const auto* v = static_cast<const Vecteur*>(d.record);
            const int base = vc_type_base(v->type);
            if (base != VC_LIGNE && base != VC_ARC) return 0;
            int32_t p[2][3];
            // The vector holds integer coordinates; they are copied out by offset and need the
            // vector's own project to become drawing points.
            std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof p);
            const Projet* projet = vect_projet(v);
            prj_base_vers_pt(a, p[0], projet);
            prj_base_vers_pt(b, p[1], projet);
            if (base == VC_ARC) {
                double angle;
                std::memcpy(&angle, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, angle), sizeof angle);
                renflement = std::tan(angle / 4);
            }
        } else if (!r) {
            if (!d.lue() || d.genre != 2 || entite(d)->type != T_VERTEX) return 0;
            r = entite(d);
            // A single vertex stands for the segment that starts at it, so the last vertex of a
            // polyline has none and gives 0.
            _UENT* s = vertex_suivant(r);
            if (!s) return 0;
            std::memcpy(a, r->v.pt, sizeof a);
            std::memcpy(b, s->v.pt, sizeof b);
            renflement = r->v.renflement;
        } else {
            if (r->type != T_LINE && r->type != T_ARC) return 0;
            if (!lit_points(r, a, b)) return 0;
            if (r->type == T_ARC) renflement = renflement_arc(r);
        }
    } else if (taille == 16) {
        const Designation d1 = b2c_designe(0), d2 = b2c_designe(8);
        if (!d1.lue() || !d2.lue() || d1.genre != 2 || d2.genre != 2) return 0;
        if (entite(d1)->type != T_VERTEX || entite(d2)->type != T_VERTEX) return 0;
        std::memcpy(a, entite(d1)->v.pt, sizeof a);
        std::memcpy(b, entite(d2)->v.pt, sizeof b);
        // The bulge belongs to the segment leaving the first vertex; the second vertex supplies
        // just its position.
        renflement = entite(d1)->v.renflement;
    } else if (taille == 48) {
        b2c_lit_point(0, a);
        b2c_lit_point(24, b);
    } else {
        return 0;
    }
    double plan = 0;
    const double angle = angle_2pts(a, b, &plan);
    // Turns radians into grads of the opposite sense, shifted by 100: an angle of 0 gives 100,
    // PI/2 gives 0, and PI gives -100, brought to 300 below.
    double gis = std::fmod(angle * (-200 / PI) + 100, 400);
    if (gis < 0) gis += 400;
    // Adding 400 to a tiny negative value can round to exactly 400, which must read as 0.
    if (gis >= 400) gis -= 400;
    double distance = plan;
    // Arc length from the chord: a bulge of 1 is a half turn, so a chord of 2 gives 2 * (PI/2) /
    // sin(PI/2) = PI. A zero bulge is kept out because it would divide 0 by 0.
    if (arcs && renflement != 0) {
        const double theta = 4 * std::atan(renflement);
        distance = plan * (theta / 2) / std::sin(theta / 2);
        distance = std::fabs(distance);
    } else if (statut < 0) {
        const double dz = b[2] - a[2];
        distance = std::sqrt(plan * plan + dz * dz);
    }
    const double res[2] = {gis, distance};
    b2c_ecrit_res(res, sizeof res, 'b', 0);
    // The status is the bearing in ten-thousandths of a grad, truncated: 100 grads give 1000000.
    return static_cast<int>(gis * 10000);
}

int REPINIT(int statut)
{
    const int lg = b2c_lg_entree();
    if (lg < 8) return -1;
    const int mode = std::abs(statut) % 1000;
    repere_plan* ancien = nullptr;
    const Designation d = b2c_designe(0);
    if (d.lue()) {
        // A key that names a live record must name a frame, which is then redefined; otherwise
        // ancien stays null and a new frame is asked for.
        ancien = repere(0);
        if (!ancien) return -2;
    } else if (d.etat == CLE_REFUSEE) {
        // Eight zero bytes ask for a new frame; any other unknown key is bad.
        unsigned char cle[8];
        b2c_lit_arg(cle, 8, 'b', 0);
        static const unsigned char zero[8] = {};
        if (std::memcmp(cle, zero, 8) != 0) return -2;
    }
    double valeurs[12] = {};
    // At most twelve reals follow the key; those the input does not hold stay 0, and the length
    // tests below decide which modes may go on.
    const int n = std::min((lg - 8) / 8, 12);
    for (int i = 0; i < n; ++i) valeurs[i] = b2c_lit_reel(8 + 8 * i);
    double angle = 0, sx = 0, sy = 0;
    if (mode == 1) {
        if (lg < 32) return -1;
        // Grads turned counter-clockwise here, unlike the frame command's
        // clockwise bearings: programs written for this function rely on it.
        if (lg >= 40) angle = valeurs[3] * PI / 200;
        if (lg >= 48) sx = valeurs[4];
        // A single scale serves both axes: with 48 bytes sy takes the value of sx, and from 56
        // bytes it has its own.
        sy = lg >= 56 ? valeurs[5] : sx;
    } else if (mode == 2) {
        if (lg < 64) return -3;
    } else if (mode == 3) {
        if (lg < 104) return -3;
    }
    repere_plan* r = repere_cree(ancien, std::abs(statut), valeurs, angle, sx, sy);
    if (!r) return -1;
    // The 128-byte layout is fixed for the BASIC side: key at 0, zeros from 8, origin at 24,
    // matrix at 48, inverse at 80 and the two scales at 112 and 120.
    unsigned char res[128] = {};
    repere_cle(r, res);
    std::memcpy(res + 24, r->origine, 24);
    std::memcpy(res + 48, r->mat, 32);
    std::memcpy(res + 80, r->inverse, 32);
    std::memcpy(res + 112, &r->echelle_x, 8);
    std::memcpy(res + 120, &r->echelle_y, 8);
    b2c_ecrit_res(res, sizeof res, 'b', 0);
    return 1;
}

int REPDEL(int statut)
{
    // Status -10 needs no key and passes null to repere_libere, so it has to be tested before the
    // input length.
    if (statut == -10) return repere_libere(nullptr);
    if (b2c_lg_entree() < 8) return -1;
    repere_plan* r = repere(0);
    if (!r) return -2;
    return repere_libere(r);
}

int REPTRAN(int statut)
{
    repere_plan* r = repere(0);
    if (!r) return -1;
    const int s = std::abs(statut);
    // Status 1 or -1 transforms a bare point read after the key and writes it back; larger values
    // work on the entity keyed there.
    if (s == 1) {
        double p[3];
        if (!b2c_lit_point(8, p)) return -2;
        const int res = repere_applique(r, p, statut < 0 ? 256 : 0);
        b2c_ecrit_res(p, sizeof p, 'b', 0);
        return res;
    }
    const Designation d = b2c_designe(8);
    if (!d.entite(110)) return -2;
    // The callback receives nothing but the frame, so its options are stored in the frame before
    // the walk. Status -5 stores 2 + 0x100 and, being odd, goes through e_repere_tran; status 4
    // stores 2 and goes through e_pour_points.
    r->drapeaux = s / 2 + (statut < 0 ? 0x100 : 0);
    if (s % 2 == 0) return e_pour_points(entite(d), repere_rappel_valeur, 1, r);
    return e_repere_tran(entite(d), repere_rappel_valeur, 1, r);
}

int LAMBERT(int statut)
{
    if (b2c_lg_entree() < 28) return -1;
    double p[4] = {0, 0, 0, 0};
    b2c_lit_point(0, p);
    const std::string texte = b2c_lit_texte(24, 256);
    // The text holds the source and target projection names, cut at the first comma; blanks around
    // the comma would stay part of the names.
    const auto virgule = texte.find(',');
    if (virgule == std::string::npos) return -1;
    const std::string source = texte.substr(0, virgule), cible = texte.substr(virgule + 1);
    CtesProj* de = CtesProj::GetProjection(source.c_str());
    CtesProj* vers = CtesProj::GetProjection(cible.c_str());
    // An unknown name or a failed conversion would hand back the point
    // unchanged under a success status.
    if (!de || !vers) return -2;
    Cchantier chantier;
    if (!chantier.Lambert(p, de, vers, &p[3])) return -2;
    // Four reals go out: the converted point, then the extra value that the conversion puts in
    // p[3].
    b2c_ecrit_res(p, sizeof p, 'b', 0);
    return statut;
}

namespace {

// The keys of the pieces (5006 names) of a list written from the offset;
// their number.
int ecrit_pieces(liste_codee* pieces, int decalage)
{
    int n = 0;
    for (cad::ResBuf* e = liste_tete(pieces); e; e = e->rbnext) {
        // Elements of other codes are passed over without leaving a gap, since the offset follows
        // n and not the place in the list.
        if (e->restype != 5006) continue;
        b2c_cle_ecrit(eh_record(e->resval.rlname), decalage + 8 * n);
        ++n;
    }
    return n;
}

bool ligne_ou_poly(const Designation& d)
{
    if (!d.lue() || d.genre != 1) return false;
    const int t = entite(d)->type;
    return t == T_LINE || t == T_ARC || t == T_CIRCLE || t == T_POLYLINE;
}

// The boundary list (a kind-253 record) keyed at the offset, or null.
liste_codee* liste_seuils(const Designation& d)
{
    return (d.lue() && d.genre == 253) ? static_cast<liste_codee*>(d.record) : nullptr;
}

int ebati(_UENT* p, int mode)
{
    if (!p) return 0;
    liste_codee* pieces = nullptr;
    const int n = ent_ebati(p, mode, &pieces);
    const int ecrits = pieces ? ecrit_pieces(pieces, 0) : 0;
    static const unsigned char zero[8] = {};
    // Eight zero bytes follow the last key as an end mark; without pieces they stand at offset 0.
    // The number returned is the one from ent_ebati, not the count of keys.
    b2c_ecrit_res(zero, 8, 'b', 8 * ecrits);
    if (pieces) liste_free(pieces);
    return n;
}

constexpr int MAX_AUTOINT = 50;

// The polyline split after vertex v: a copy of v starts the new one, which
// takes every later vertex and the end-of-sequence record (moved, not
// copied); v ends the old one, closed by a new end-of-sequence record. The
// new polyline, null when out of memory (nothing moved then).
_UENT* coupe_apres(_UENT* p, _UENT* v)
{
    _UENT* q = e_copie(nullptr, p, 0);
    if (!q) return nullptr;
    _UENT* c = e_insere(2, q, nullptr);
    if (!c) {
        e_libere(&q);
        return nullptr;
    }
    e_copie(c, v, 0);
    // Finds the last record to move: the final vertex, then the end-of-sequence record if one
    // follows it. If neither exists, fin stays on v and nothing is moved.
    _UENT* fin = v;
    while (fin->suivant && fin->suivant->genre == 2 && fin->suivant->type == T_VERTEX) fin = fin->suivant;
    if (fin->suivant && fin->suivant->genre == 2 && fin->suivant->type == T_SEQEND) fin = fin->suivant;
    _UENT* debut = v->suivant;
    // With p, v1, v2, v3, v4, end and a cut at v3, p keeps v1 to v3, while q gets the copy of v3,
    // then v4 and the old end. Both directions of the links are mended at each joint.
    if (fin != v) {
        _UENT* apres = fin->suivant;
        v->suivant = apres;
        if (apres) apres->precedent = v;
        // In a main record proprio points to its last sub-record, while in a sub-record it points
        // to the main record. Left unchanged, p would still refer to a record now owned by q.
        p->proprio = v;
        _UENT* suite = c->suivant;
        c->suivant = debut;
        debut->precedent = c;
        fin->suivant = suite;
        if (suite) suite->precedent = fin;
        for (_UENT* x = debut;; x = x->suivant) {
            x->proprio = q;
            if (x == fin) break;
        }
        q->proprio = fin;
    }
    // This comes after the relinking, when the chain of p ends at v.
    if (_UENT* s = e_ajoute(2, p)) s->type = T_SEQEND;
    e_complete(q);
    return q;
}

// The first pair of vertices of the polyline within 0.0002 (3D), the later
// one followed by another vertex: that later vertex, or null. First: the
// earliest a, then the earliest b after it. The vertices are put in cells
// of the tolerance's size, so that each is compared with its neighbours
// only (a quadratic scan made EAUTOINT slow on long polylines).
_UENT* point_double(_UENT* p)
{
    constexpr double kTol = 0.0002;
    std::vector<_UENT*> v;
    for (_UENT* a = ent_poly_premier_vertex(p); a; a = vertex_suivant(a)) v.push_back(a);
    // A pair needs a further vertex after its later member, so fewer than three vertices cannot
    // hold one.
    if (v.size() < 3) return nullptr;
    struct Entree {
        int64_t cx, cy;
        uint32_t i;
    };
    std::vector<Entree> e;
    e.reserve(v.size());
    std::vector<uint32_t> hors;  // coordinates no cell can hold: compared with every vertex
    for (uint32_t i = 0; i < v.size(); ++i) {
        const double x = std::floor(v[i]->v.pt[0] / kTol), y = std::floor(v[i]->v.pt[1] / kTol);
        // The bound keeps the cast to int64_t and the later + 1 and - 1 within range; a NaN fails
        // the comparison too and lands in hors.
        if (std::fabs(x) < 4e18 && std::fabs(y) < 4e18) e.push_back({static_cast<int64_t>(x), static_cast<int64_t>(y), i});
        else hors.push_back(i);
    }
    std::sort(e.begin(), e.end(), [](const Entree& a, const Entree& b) {
        return a.cx != b.cx ? a.cx < b.cx : a.cy != b.cy ? a.cy < b.cy : a.i < b.i;
    });
    const uint32_t dernier = static_cast<uint32_t>(v.size() - 1);
    uint32_t meilleur_a = UINT32_MAX, meilleur_b = UINT32_MAX;
    auto essaie = [&](uint32_t a, uint32_t b) {
        if (a > b) std::swap(a, b);
        // A later member that is the last vertex is refused, so a polyline that merely closes on
        // its start is not split there.
        if (a == b || b == dernier) return;
        // A pair that cannot beat the best one is dropped before the distance is computed; the
        // result is thus the smallest a, then the smallest b, whatever order the cells are visited
        // in.
        if (a > meilleur_a || (a == meilleur_a && b >= meilleur_b)) return;
        if (d3(v[a]->v.pt, v[b]->v.pt) <= kTol) {
            meilleur_a = a;
            meilleur_b = b;
        }
    };
    // Each vertex against the vertices of its cell and of the cells after it
    // (x, y + 1), (x + 1, y - 1 .. y + 1): every neighbouring pair once. The
    // cells are in (x, y) order, so the first of the next column's three
    // only moves forward.
    auto avant = [](const Entree& a, int64_t cx, int64_t cy) { return a.cx != cx ? a.cx < cx : a.cy < cy; };
    size_t colonne = 0;
    // Vertices within the tolerance lie at most one cell apart on each axis. Cell (5, 7) is
    // compared with itself, (5, 8) and (6, 6) to (6, 8); its other neighbours came earlier in the
    // order and made the comparison themselves.
    for (size_t k = 0; k < e.size();) {
        size_t fin = k;
        while (fin < e.size() && e[fin].cx == e[k].cx && e[fin].cy == e[k].cy) ++fin;
        const int64_t cx = e[k].cx, cy = e[k].cy;
        for (size_t i = k; i < fin; ++i)
            for (size_t j = i + 1; j < fin; ++j) essaie(e[i].i, e[j].i);
        for (size_t j = fin; j < e.size() && e[j].cx == cx && e[j].cy == cy + 1; ++j)
            for (size_t i = k; i < fin; ++i) essaie(e[i].i, e[j].i);
        if (colonne < fin) colonne = fin;
        while (colonne < e.size() && avant(e[colonne], cx + 1, cy - 1)) ++colonne;
        for (size_t j = colonne; j < e.size() && e[j].cx == cx + 1 && e[j].cy <= cy + 1; ++j)
            for (size_t i = k; i < fin; ++i) essaie(e[i].i, e[j].i);
        k = fin;
    }
    for (uint32_t h : hors)
        for (uint32_t i = 0; i < v.size(); ++i) essaie(h, i);
    return meilleur_b == UINT32_MAX ? nullptr : v[meilleur_b];
}

}  // namespace

int EMINMAX(int statut)
{
    const Designation d = b2c_designe(0);
    if (!d.lue() || d.genre != 1) return -2;
    const Designation c = b2c_designe(8);
    // The second key is optional: a missing one is accepted, but one that is refused or names
    // something other than a layer or application gives -3.
    if (c.etat == CLE_REFUSEE || (c.lue() && !c.couche_ou_appli())) return -3;
    double pts[6] = {0, 0, 0, 0, 0, 0};
    const int rep = e_minmax(entite(d), nullptr, pts, pts + 3, nullptr, 0, 0);
    // For the answer 'C' the first point is copied over the second, making a box without size.
    if (rep == 'C') std::memcpy(pts + 3, pts, 3 * sizeof(double));
    b2c_ecrit_res(pts, sizeof pts, 'b', 0);
    if (rep != 'C' && rep != 'F') return -4;
    if (!c.lue()) return statut;
    Boite b{}, couche{};
    // With a layer, the status is a margin in hundredths: 150 passes 1.5 to boite_2points. Without
    // one, it was simply returned above.
    boite_2points(&b, pts, pts + 3, nullptr, statut / 100.0);
    if (vc_etendue(c.record, couche.min, couche.max, 1, 0) <= 0) return 0;
    return boite_intersecte(&b, &couche) ? 1 : 0;
}

int ETALUS(int statut)
{
    _UENT* p = polyligne(0);
    if (!p) return 0;
    const uint8_t formes[2] = {static_cast<uint8_t>(std::abs(statut)), 16};
    _UENT* v = ent_poly_vertex_forme(p, formes, 1);
    if (!v) return 0;
    // Twice the general point tolerance.
    _UENT* second = ent_coupe(p, 2 * _ecpt, v->v.pt, 0);
    if (!second) return 0;
    // A negative status drops the first vertex of the new part, but only from three vertices up,
    // so that at least two remain.
    if (statut < 0 && ent_poly_compte_vertex(second, 1) > 2) {
        _UENT* premier = ent_poly_premier_vertex(second);
        e_libere(&premier);
    }
    b2c_cle_ecrit(second, 0);
    return ent_poly_compte_vertex(p, -1);
}

int EBATI(int statut)
{
    return ebati(polyligne(0), statut);
}

int EBATIDIV(int)
{
    return ebati(polyligne(0), 4);
}

int EAUTOINT(int)
{
    _UENT* p = polyligne(0);
    if (!p) return 0;
    std::vector<_UENT*> polys = {p};
    // A piece found without a double and not split since has none: it is
    // not searched again at each restart.
    std::vector<bool> sans = {false};
    // The search restarts after each split, because the shortened polyline and the new one may
    // both hold further doubles. It ends when a pass finds none, at the limit of 50, or when a
    // split fails, and the pieces made so far are still returned.
    for (bool encore = true; encore;) {
        encore = false;
        for (size_t i = 0; i < polys.size(); ++i) {
            if (sans[i]) continue;
            _UENT* v = point_double(polys[i]);
            if (!v) {
                sans[i] = true;
                continue;
            }
            if (polys.size() == MAX_AUTOINT) {
                dpri("\nEAUTOINT : %d polylignes au plus", MAX_AUTOINT);
                break;
            }
            _UENT* q = coupe_apres(polys[i], v);
            if (!q) break;
            polys.push_back(q);
            sans.push_back(false);
            encore = true;
            break;
        }
    }
    // The output has a fixed size of 400 bytes; places beyond the pieces stay zero.
    unsigned char cles[8 * MAX_AUTOINT] = {};
    for (size_t i = 0; i < polys.size(); ++i) b2c_cle_de(polys[i], cles + 8 * i, true);
    b2c_ecrit_res(cles, sizeof cles, 'b', 0);
    return static_cast<int>(polys.size());
}

int EAJUSTE(int statut)
{
    const int lg = b2c_lg_entree();
    if (lg < 8) return -2;
    const Designation d = b2c_designe(0);
    // A boundary list as first key is a request to release it, valid with status 0 alone.
    if (liste_codee* l = liste_seuils(d)) {
        if (statut != 0) return -1;
        ent_seuils_libere(l);
        return 1;
    }
    if (!ligne_ou_poly(d)) return -2;
    const Designation d2 = b2c_designe(8);
    liste_codee* seuils = liste_seuils(d2);
    liste_codee* noms = nullptr;
    if (!seuils) {
        // One key alone names no boundary at all.
        if (!ligne_ou_poly(d2)) return d2.etat == CLE_COURTE ? -1 : -4;
        noms = liste_new(lg / 8 + 10);
        // Boundary keys are gathered from offset 8 up to the first one that is not a line, arc,
        // circle or polyline; the keys after that are ignored.
        for (int o = 8; o + 8 <= lg; o += 8) {
            const Designation b = b2c_designe(o);
            if (!ligne_ou_poly(b)) break;
            ent_handle h;
            eh_pose(h, b.record);
            liste_ajoute(noms, 5006, h, 5006, 16);
        }
    }
    liste_codee* pieces = ent_ajuste(noms, &seuils, entite(d));
    if (noms) liste_free(noms);
    int n = 0;
    if (pieces) {
        // Pieces start at offset 8 because offset 0 is kept for the key of the boundary list.
        // Three pieces fill 8 to 31 and return 4.
        n = ecrit_pieces(pieces, 8);
        liste_free(pieces);
    }
    int res = 0;
    if (n > 0) {
        b2c_cle_ecrit(seuils, 0);
        res = n + 1;
    } else if (statut != 0 && seuils) {
        b2c_cle_ecrit(seuils, 0);
        res = 1;
    }
    // Status 0 releases the boundary list, even one the caller passed by key. Any other status
    // leaves it live for reuse, until a call with its key first and status 0.
    if (statut == 0 && seuils) ent_seuils_libere(seuils);
    return res;
}

int EAFIND(int statut)
{
    _UENT* m = principal(0, T_INSERT);
    if (!m) return -2;
    if (b2c_lg_entree() < 10) return 0;
    std::string etiquette = b2c_lit_texte(8, 256);
    // Plain letters a to z alone are raised; accented ones stay as typed.
    for (char& c : etiquette)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (_UENT* a = e_attrib_cherche(m, etiquette.c_str())) {
        b2c_cle_ecrit(a, 0);
        return 1;
    }
    if (statut != 2) return 0;
    // An insert without attributes may lack an end-of-sequence record; one is made before the
    // attribute is added and takes the insert's values for codes 6 and 8.
    if (!e_seqend(m, 0)) {
        _UENT* fin = e_seqend(m, -1);
        if (!fin) return 0;
        for (const int code : {6, 8})
            if (const auto* v = static_cast<const char*>(e_read(m, code))) {
                std::string copie = v;  // the writers trim in place
                e_write(fin, code, copie.data());
            }
    }
    double p[3] = {0, 0, 0};
    if (const void* v = e_read(m, 10)) std::memcpy(p, v, sizeof p);
    _UENT* a = e_ajoute_attrib(m, etiquette.c_str(), "", p, 1.0, 0, 0, "STANDARD");
    if (!a) return 0;
    b2c_cle_ecrit(a, 0);
    // 2 tells a created, empty attribute from the 1 of an existing one.
    return 2;
}
