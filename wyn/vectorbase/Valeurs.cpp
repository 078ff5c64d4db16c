/*
 * Reads and writes the fields of a vector by numeric code, lists them to a callback, and turns
 * vectors into calculation records or DXF-style entity data. Reads go through one function that
 * converts stored points to world coordinates and mostly answers with a pointer to a shared static
 * buffer, so a value must be copied before the same code is read again. Writes check the type,
 * convert back and refresh the boxes after a point moves. The state in garde_degeneres decides how
 * records name their vector and what becomes of degenerate ones. The last part finds a reference
 * point for inserts and polylines.
 */
#include "wyn/vectorbase/Valeurs.h"

#include <cmath>
#include <cstring>
#include <string>

#include "fundal/geometry/CArc3d.h"
#include "fundal/strings/STR.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Elements.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

// Shared by the conversions below: directe makes vect_nomme store an address instead of a handle,
// actif makes vect_vers_entite retire degenerate vectors, and liste is the head of the copies kept
// of them.
GardeDegeneres garde_degeneres;

namespace {

char* octets(Vecteur* v) { return reinterpret_cast<char*>(v); }
const char* octets(const Vecteur* v) { return reinterpret_cast<const char*>(v); }

// Where point i (0-3) of the vector lies in its slot.
char* placePoint(Vecteur* v, int i) { return octets(v) + offsetof(Vecteur, pts) + 12 * i; }

// Does not check i; callers keep it below vc_nombre_points.
void litIpoint(const Vecteur* v, int i, int32_t ipt[3])
{
    std::memcpy(ipt, octets(v) + offsetof(Vecteur, pts) + 12 * i, 12);
}

bool estLigneOuArc(const Vecteur* v)
{
    const int b = vc_type_base(v->type);
    return b == VC_LIGNE || b == VC_ARC;
}

// The gate of the public functions by code: alive, a type from point to four-sided face, and
// attached to a layer. The code after it relies on all three, among them the table of type names
// in vect_entget.
bool vecteur(const Vecteur* v)
{
    if (!v || v->marque != MARQUE_VIVANT) return false;
    const int b = vc_type_base(v->type);
    return b >= VC_POINT && b <= VC_FACE4 && vect_couche(v) != nullptr;
}

// Meaningful only for a VC_FACE3, whose slot holds these links; callers test the type first.
Vecteur* voisin(const Vecteur* v, int i)
{
    Vecteur* w;
    std::memcpy(&w, octets(v) + offsetof(VecteurFace3, voisins) + 8 * i, 8);
    return w;
}

// The read buffers: one per point code, the handles, the type, the marks
// and the angle.
double g_points[4][3];
// Slot 0 is the vector itself, 1 the previous, 2 the next, 3 a neighbour. The three neighbour
// codes share slot 3, so reading 861 overwrites what 860 returned.
ent_handle g_poignees[5];
int16_t g_type, g_marques;
double g_angle;

// Returns the value and, through place, where it sits in the record. The caller must have passed
// the vector through vecteur(). On the early null returns place is not written, so it has to be
// initialised before the call.
const void* lireCode(Vecteur* v, int code, const void** place)
{
    const int base = vc_type_base(v->type);
    const Projet* p = vect_projet(v);
    const void* ici = nullptr;
    const void* r = nullptr;
    auto poignee = [&](int k, const Vecteur* x) -> const void* {
        // A missing link gives a null value, not a zero handle; callbacks have to expect null.
        if (!x) return nullptr;
        vect_poignee(g_poignees[k], x);
        return g_poignees[k];
    };
    switch (code) {
    case 800: ici = v; r = poignee(0, v); break;
    case 801: ici = octets(v) + offsetof(Vecteur, precedent); r = poignee(1, v->precedent); break;
    case 802: ici = octets(v) + offsetof(Vecteur, suivant); r = poignee(2, v->suivant); break;
    case 810: ici = v; g_type = v->type; r = &g_type; break;
    case 851:
        ici = v->dg;
        std::memcpy(&g_marques, v->dg, 2);
        r = &g_marques;
        break;
    case 10: case 11: case 12: case 13: {
        const int i = code - 10;
        if (i >= vc_nombre_points(base)) return nullptr;
        int32_t ipt[3];
        litIpoint(v, i, ipt);
        // Each point code has its own buffer, so the points of one vector can be held together
        // until another vector is read.
        prj_base_vers_pt(g_points[i], ipt, p);
        ici = placePoint(v, i);
        r = g_points[i];
        break;
    }
    case 42:
        if (base != VC_ARC) return nullptr;
        ici = octets(v) + offsetof(VecteurArc, angle);
        std::memcpy(&g_angle, ici, 8);
        r = &g_angle;
        break;
    case 860: case 861: case 862:
        if (base != VC_FACE3) return nullptr;
        ici = octets(v) + offsetof(VecteurFace3, voisins) + 8 * (code - 860);
        r = poignee(3, voisin(v, code - 860));
        break;
    default:
        // An attribute is not copied to a buffer here: value and place are the same pointer.
        r = ici = vect_attribut(v, code);
        break;
    }
    if (place) *place = ici;
    return r;
}

}  // namespace

// For points, angle, type, marks and handles the pointer leads to a static buffer, so writing
// through it does not change the vector; vect_ecrit_code does that.
void* vect_lit_code(Vecteur* v, int code)
{
    if (!vecteur(v)) return nullptr;
    return const_cast<void*>(lireCode(v, code, nullptr));
}

// Returns non-zero when the value was stored, 0 when refused. A point is three doubles in world
// coordinates, 42 a double, 851 two bytes, 860 to 862 a handle. A point code or 42 that does not
// fit the type goes on to vect_attribut_ecrit.
int vect_ecrit_code(Vecteur* v, int code, const void* valeur)
{
    if (!vecteur(v) || !valeur) return 0;
    const int base = vc_type_base(v->type);
    if (code >= 10 && code <= 13 && code - 10 < vc_nombre_points(base)) {
        double pt[3];
        std::memcpy(pt, valeur, sizeof pt);
        int32_t ipt[3];
        // May fix the origin of a project that has none. The answer is not tested, so a point out
        // of range is stored in its clamped form.
        prj_pt_vers_base(ipt, pt, vect_projet(v));
        std::memcpy(placePoint(v, code - 10), ipt, 12);
        // Has to follow the copy, since the boxes depend on the stored point.
        vect_boite_propage(v);
        return 12;
    }
    if (code == 42 && base == VC_ARC) {
        std::memcpy(octets(v) + offsetof(VecteurArc, angle), valeur, 8);
        return 8;
    }
    if (code == 851) {
        std::memcpy(v->dg, valeur, 2);
        return 2;
    }
    if (code >= 860 && code <= 862 && base == VC_FACE3) {
        ent_handle h;
        std::memcpy(h, valeur, sizeof h);
        Vecteur* w = nullptr;
        // A zero handle clears the link. Any other must lead to a living VC_FACE3 or nothing is
        // written. Only this side of the link changes; the neighbour's own links are left alone.
        if (h[0] != 0 || h[1] != 0) {
            w = static_cast<Vecteur*>(eh_record(h));
            if (!w || vc_type_base(eh_valide(h)) != VC_FACE3) return 0;
        }
        std::memcpy(octets(v) + offsetof(VecteurFace3, voisins) + 8 * (code - 860), &w, 8);
        return 4;
    }
    // Identity, chain links and type can be read by code but not changed by it.
    if (code >= 800 && code <= 802) return 0;
    if (code == 810) return 0;
    return vect_attribut_ecrit(v, code, valeur);
}

// The callback gets values that hold only during its call, and the vector is read again between
// calls, so it must not free it. The result counts neither 857 and 70 of lines and arcs nor the
// closing -999: a line without attributes gives 7 for 9 calls.
int vect_codes(Vecteur* v, vect_rappel fonction, int avec_liens, void* contexte)
{
    if (!vecteur(v) || !fonction) return 0;
    int n = 0;
    auto appelle = [&](int code) {
        const void* place = nullptr;
        const void* valeur = lireCode(v, code, &place);
        fonction(code, valeur, place, contexte);
        ++n;
    };
    for (int code : {800, 801, 802, 810, 851}) appelle(code);
    const int base = vc_type_base(v->type);
    if (estLigneOuArc(v)) {
        const char* f = octets(v) + offsetof(VecteurLigne, forme);
        const char* d = octets(v) + offsetof(VecteurLigne, drapeaux);
        int16_t formes, drapeaux;
        std::memcpy(&formes, f, 2);
        std::memcpy(&drapeaux, d, 2);
        fonction(857, &formes, f, contexte);
        fonction(70, &drapeaux, d, contexte);
    }
    for (int i = 0; i < vc_nombre_points(base); ++i) appelle(10 + i);
    if (base == VC_ARC) appelle(42);
    if (avec_liens && base == VC_FACE3)
        for (int i = 0; i < 3; ++i)
            if (voisin(v, i)) appelle(860 + i);
    // The layer's attribute table ends at code -10 or after 30 entries, whichever comes first.
    if (Couche* c = vect_couche(v))
        for (int i = 0; i < 30 && c->attributs[i][0] != -10; ++i) appelle(c->attributs[i][0]);
    // Closing mark with null value and place, sent only when links are asked for.
    if (avec_liens) fonction(-999, nullptr, nullptr, contexte);
    return n;
}

namespace {

struct VersListe {
    liste_codee* liste;
    int ajoutes;
};

void ajouteListe(int code, const void* valeur, const void*, void* contexte)
{
    auto* x = static_cast<VersListe*>(contexte);
    // Null values, such as the previous link of a first vector, are left out and not counted.
    if (valeur && liste_ajoute(x->liste, code, valeur, 0, 0)) ++x->ajoutes;
}

void imprime(int code, const void* valeur, const void* place, void*)
{
    liste_dump(code, place ? place : valeur, valeur);
}

int dumpUn(Vecteur* v, void*)
{
    vect_dump(v);
    return 2;
}

}  // namespace

int vect_vers_liste(Vecteur* v, liste_codee* liste)
{
    if (!liste) return 0;
    VersListe x{liste, 0};
    // Without links, so neither neighbours nor the -999 mark enter the list.
    vect_codes(v, ajouteListe, 0, &x);
    return x.ajoutes;
}

int vect_dump(Vecteur* v)
{
    return vect_codes(v, imprime, 1, nullptr);
}

int vc_dump(void* couche_ou_appli, int filtre)
{
    if (rec_type(couche_ou_appli, 8182) == 0) return 0;
    return vc_boite_parametre(couche_ou_appli, nullptr, -2, filtre, dumpUn, nullptr, 1);
}

// The mean is in stored coordinates, with no origin or frame added. A line from (0, 0, 0) to
// (10000, 0, 0) gives 0.5 in reel and 5000 in base. Either output may be null.
int vect_barycentre(const Vecteur* v, int32_t base[3], double reel[3])
{
    if (!v) return 0;
    const int n = vc_nombre_points(v->type);
    if (n == 0) return 0;
    double s[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        int32_t ipt[3];
        litIpoint(v, i, ipt);
        for (int k = 0; k < 3; ++k) s[k] += ipt[k] * ECH_INV;
    }
    for (double& x : s) x /= n;
    if (reel) std::memcpy(reel, s, sizeof s);
    if (base) pt_vers_ipoint(base, s);
    return n;
}

// --- Conversions.

void vect_nomme(_UENT* r, Vecteur* v)
{
    // The pair -2 and address is the form vect_de_calcul recognises. It holds only while the
    // vector stays where it is in memory.
    if (garde_degeneres.directe) {
        const int64_t mot[2] = {-2, static_cast<int64_t>(reinterpret_cast<intptr_t>(v))};
        std::memcpy(r->source, mot, sizeof mot);
        return;
    }
    ent_handle h;
    vect_poignee(h, v);
    std::memcpy(r->source, h, sizeof h);
}

// Reverses vect_nomme for both forms, whatever directe says now. A handle is checked before use,
// an address is followed as it stands, so the vector must still be in memory. A vector that is not
// alive, has type 0 or has no block gives null.
Vecteur* vect_de_calcul(const _UENT* r)
{
    int64_t mot[2];
    std::memcpy(mot, r->source, sizeof mot);
    Vecteur* v = nullptr;
    if (mot[0] == -2) {
        v = reinterpret_cast<Vecteur*>(static_cast<intptr_t>(mot[1]));
    } else {
        if (mot[1] < 0x1000 || !poignee_valide(mot[1], GENRE_POIGNEE_RECORD)) return nullptr;
        v = static_cast<Vecteur*>(poignee_objet(mot[1], GENRE_POIGNEE_RECORD));
    }
    if (!v || v->marque != MARQUE_VIVANT || v->type == 0 || !v->bloc) return nullptr;
    return v;
}

int vect_vers_entite(Vecteur* v, _UENT*& chaine, int sans_origine)
{
    if (!vecteur(v)) return 0;
    _UENT* e = chaine;
    // Three cases: no chain makes one and hands it back through chaine, a record already used gets
    // a new one added, and an unused one is filled in place. With a chain given, chaine keeps
    // pointing at the same record.
    if (!e) {
        e = chaine = e_alloc(4, nullptr);
    } else if (rec_type(e, 4) == 0) {
        return 0;
    } else if (e->c.tag2 != 0) {
        e = e_ajoute(4, e);
    }
    if (!e) return 0;
    const int base = vc_type_base(v->type);
    // Nothing of an earlier element stays in a record reused.
    std::memset(&e->c, 0, sizeof e->c);
    // Marks the points as empty, so those beyond the type's own count cannot pass for a point at
    // 0.
    for (int i = 0; i < 4; ++i) e->c.pts[i][0] = _RVIDE;
    // Marks the record as used, so the next call on it adds another; it has to come after the
    // clearing.
    e->c.tag2 = 1;
    e->type = static_cast<int8_t>(v->type);
    vect_nomme(e, v);
    const Projet* p = sans_origine ? nullptr : vect_projet(v);
    for (int i = 0; i < vc_nombre_points(base); ++i) {
        int32_t ipt[3];
        double pt[3];
        litIpoint(v, i, ipt);
        prj_base_vers_pt(pt, ipt, p);
        std::memcpy(reinterpret_cast<char*>(e) + offsetof(_UENT, c.pts) + 24 * i, pt, 24);
    }
    const double tol = variables_generales.TOL;
    int r = 2;
    switch (base) {
    case VC_LIGNE:
        e->c.tag1 = '4';
        r = elem_calcule(e, 0, tol);
        break;
    case VC_ARC: {
        double angle;
        std::memcpy(&angle, octets(v) + offsetof(VecteurArc, angle), 8);
        // The angle goes in before elem_calcule, which works from what the record holds.
        e_write(e, 42, &angle);
        e->c.tag1 = '5';
        r = elem_calcule(e, 2, tol);
        break;
    }
    case VC_POINT:
        e->c.tag1 = '3';
        r = elem_calcule(e, 5, tol);
        break;
    default:
        e->c.tag1 = '6';
        break;
    }
    if (r < -1) return 0;
    // The copy is taken while the record still has its type. Then the vector's type goes up by 10
    // and the record's becomes 0, which makes the call answer 0. Without actif a degenerate
    // element is returned like the others.
    if (r == -1 && garde_degeneres.actif) {
        _UENT* copie = garde_degeneres.liste ? e_ajoute(4, garde_degeneres.liste) : e_alloc(4, nullptr);
        if (copie) {
            e_copie(copie, e, 0);
            if (!garde_degeneres.liste) garde_degeneres.liste = copie;
        }
        v->type = static_cast<uint8_t>(v->type + 10);
        e->type = 0;
    }
    return e->type;
}

namespace {

// A text of the vector's attribute, "" when the layer does not declare it.
std::string attributTexte(Vecteur* v, int code)
{
    int longueur = 0;
    // strnlen bounds the text by the field's length, since a full field may have no terminator.
    const char* t = static_cast<const char*>(vect_attribut(v, code, &longueur));
    return t ? std::string(t, strnlen(t, static_cast<size_t>(longueur))) : std::string();
}

std::string variableSysteme(const char16_t* nom)
{
    std::string s;
    if (!mode_acad || getvar_str(nom, s) != 5100) return {};
    return s;
}

}  // namespace

// Fills r with line type, layer, geometry, the remaining attributes and the type name, and returns
// how many writes succeeded. Points are in world coordinates because they come from vect_lit_code.
int vect_entget(Vecteur* v, _UENT* r, const char* calque, const char* ltype)
{
    if (!vecteur(v) || rec_type(r, 1) == 0) return 0;
    const VariablesGenerales& vg = variables_generales;
    int n = 0;
    auto ecrit = [&](int code, const void* valeur) { n += e_write(r, code, valeur) ? 1 : 0; };
    // The first source that has a value wins: argument, general variable, attribute 6, then
    // CELTYPE. The attribute is assigned inside its condition, hence the empty branch. A current
    // type of "by layer", in French or English, becomes empty.
    std::string lt;
    if (ltype) lt = ltype;
    else if (vg.TLI[0]) lt = vg.TLI;
    else if (!(lt = attributTexte(v, 6)).empty()) {
    } else {
        lt = variableSysteme(u"CELTYPE");
        std::string m = lt;
        STR::Majuscules(m.data());
        if (m == "DUCALQUE" || m == "BYLAYER") lt.clear();
    }
    ecrit(6, lt.data());
    // Same order of sources as the line type, but settled after it because the style lookup needs
    // lt. When no source gives a name, the layer is "0".
    std::string cq;
    if (calque) cq = calque;
    else if (vg.PLN[0]) cq = vg.PLN;
    else if (!(cq = attributTexte(v, 8)).empty()) {
    } else {
        char wau[64] = "";
        if (vg.WAU && !lt.empty() && wau_style_calque(vg.WAU, lt.c_str(), wau, sizeof wau) > 0) cq = wau;
        else cq = variableSysteme(u"CLAYER");
        if (cq.empty()) cq = "0";
    }
    ecrit(8, cq.data());
    const int base = vc_type_base(v->type);
    double p[4][3];
    for (int i = 0; i < vc_nombre_points(base); ++i) std::memcpy(p[i], vect_lit_code(v, 10 + i), 24);
    if (base != VC_ARC) {
        for (int i = 0; i < vc_nombre_points(base); ++i) ecrit(10 + i, p[i]);
        // A 3DFACE has four corners, so a triangle repeats its third.
        if (base == VC_FACE3) ecrit(13, p[2]);
        if (const void* d = vect_attribut(v, 70)) ecrit(70, d);
    } else {
        double b;
        std::memcpy(&b, octets(v) + offsetof(VecteurArc, angle), 8);
        const double* debut = p[0];
        const double* fin = p[1];
        // A negative angle runs clockwise, while a DXF ARC runs counterclockwise from 50 to 51;
        // swapping the ends describes the same arc the other way.
        if (b < 0) {
            b = -b;
            debut = p[1];
            fin = p[0];
        }
        const double beta = std::atan2(fin[1] - debut[1], fin[0] - debut[0]);
        const double c = std::hypot(fin[0] - debut[0], fin[1] - debut[1]);
        // Direction from the start to the centre. For (0, 0) to (10, 0) and an angle of pi / 2,
        // phi is pi / 4, the radius 7.071, the centre (5, 5), and the arc runs from 5 pi / 4 to 7
        // pi / 4.
        const double phi = beta + M_PI / 2 - b / 2;
        const double rayon = (c / 2) / std::fabs(std::sin(b / 2));
        const double centre[3] = {debut[0] + rayon * std::cos(phi), debut[1] + rayon * std::sin(phi), debut[2]};
        const double a50 = phi + M_PI, a51 = phi + M_PI + b;
        ecrit(40, &rayon);
        ecrit(10, centre);
        ecrit(50, &a50);
        ecrit(51, &a51);
    }
    if (Couche* c = vect_couche(v)) {
        for (int i = 0; i < 30 && c->attributs[i][0] != -10; ++i) {
            const int code = c->attributs[i][0];
            if (code == 850 || code == 6 || code == 8) continue;
            if (base != VC_ARC && code == 70) continue;  // written above
            int longueur = 0;
            const char* a = static_cast<const char*>(vect_attribut(v, code, &longueur));
            if (dxf_code_type(code) == 5005) {
                // The record's writer trims the text it is given: a copy.
                std::string t(a, strnlen(a, static_cast<size_t>(longueur)));
                ecrit(code, t.data());
            } else {
                ecrit(code, a);
            }
        }
    }
    // Indexed by type, so the order must follow the type numbers from VC_POINT on.
    static const char* const kTypes[] = {"POINT", "LINE", "ARC", "3DFACE", "3DFACE"};
    char nom[12];
    // A writable copy, for the same reason as the attribute texts.
    std::strcpy(nom, kTypes[base - VC_POINT]);
    if (e_write(r, 0, nom)) ++n;
    return n;
}

namespace {

// Carries the arguments through the walk's single context pointer. The value is borrowed and must
// stay in place until the walk ends.
struct Modifie {
    int code;
    const void* valeur;
};

int modifieUn(Vecteur* v, void* p)
{
    auto* m = static_cast<Modifie*>(p);
    return vect_ecrit_code(v, m->code, m->valeur) ? 2 : 1;
}

}  // namespace

// The same value is offered to each vector visited; a world point is therefore converted with each
// vector's own project.
int vc_modifie_code(void* couche_ou_appli, int code, const void* valeur, int filtre)
{
    if (!valeur || rec_type(couche_ou_appli, 8182) == 0) return 0;
    Modifie m{code, valeur};
    return vc_boite_parametre(couche_ou_appli, nullptr, -1, filtre, modifieUn, &m, 1);
}

// --- Reference point of an entity.

namespace {

int pointInterieur(double point[3], _UENT* e, Projet* projet)
{
    // Without a project a temporary one serves for the contour and is released at the end, whether
    // or not a point was found.
    Projet* temporaire = projet ? nullptr : prj_record_nouveau(0, "$prjtmp$");
    Projet* p = projet ? projet : temporaire;
    if (!p) return 0;
    int trouve = 0;
    if (Couche* c = vc_contour_cree(e, 1, p)) {
        int32_t ipt[3];
        if (vc_polycent(c, ipt, 0.0002) == 1) {
            // Uses the contour's project and has to come before the contour is freed.
            prj_base_vers_pt(point, ipt, c->projet);
            trouve = 1;
        }
        vc_libere(c, 2);
    }
    if (temporaire) vb_record_libere(temporaire);
    return trouve;
}

}  // namespace

// An insert gives its insertion point. A polyline gives an inner point when its ltype field starts
// with S, else the middle of its longest segment. Returns 0 when there is none.
int ent_point_reference(double point[3], _UENT* e, Projet* projet)
{
    if (!point || rec_type(e, 1) == 0) return 0;
    if (e->type == T_INSERT) {
        const void* p = e_read(e, 10);
        if (!p) return 0;
        std::memcpy(point, p, 24);
        return point[0] != _RVIDE ? 1 : 0;
    }
    if (e->type != T_POLYLINE) return 0;
    // The cast matters: a negative char would index before the table.
    if (STR::Chr_majuscule[static_cast<unsigned char>(e->e.ltype[0])] == 'S') return pointInterieur(point, e, projet);
    _UENT* premier = ent_poly_premier_vertex(e);
    if (!premier) return 0;
    int16_t drapeaux;
    std::memcpy(&drapeaux, &e->e.c70[0], 2);
    double meilleure = -1;
    for (_UENT* x = premier; x && x->genre == 2 && x->type == T_VERTEX; x = x->suivant) {
        _UENT* suivant = x->suivant;
        if (!suivant || suivant->genre != 2 || suivant->type != T_VERTEX) {
            // The last vertex joins the first only when bit 1 is set and there is more than one
            // vertex. For (0, 0), (10, 0), (10, 4), an open polyline gives (5, 0); closed, the
            // closing side of 10.77 wins and gives (5, 2).
            if (!(drapeaux & 1) || x == premier) break;
            suivant = premier;
        }
        double a[3], b[3], bulge;
        std::memcpy(a, x->v.pt, 24);
        std::memcpy(b, suivant->v.pt, 24);
        std::memcpy(&bulge, &x->v.renflement, 8);
        const CArc3d segment(CPoint3d(a[0], a[1], a[2]), CPoint3d(b[0], b[1], b[2]), bulge);
        const double l = segment.len();
        // Starting from -1 lets a segment of zero length count; with equal lengths the first one
        // stays.
        if (l > meilleure) {
            meilleure = l;
            const CPoint3d m = segment.ptmilieu();
            point[0] = m.x;
            point[1] = m.y;
            point[2] = m.z;
        }
        // The closing segment is the last; the chain may go on with other records after it.
        if (suivant == premier) break;
    }
    return meilleure >= 0 ? 1 : 0;
}
