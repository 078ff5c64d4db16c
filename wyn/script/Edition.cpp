/*
 * Runs the BASIC program's edits on one entity at a time. A function reads its arguments by byte
 * offset from the entry, turns an 8-byte key into a live record through b2c_designe, hands the
 * record to an engine and returns a status code, with result bytes where there are some. Functions
 * that differ by a mode share a helper, as ECOUPE and EPTINS do. The stretch point functions go on
 * from the record to the drawing entity it names. ECPROX and EINTERS work in one shared record,
 * found through travail_nom and cleared at each use, so its previous result is lost at the next
 * call.
 */
#include "wyn/script/Edition.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/cad/Entities.h"
#include "platform/cad/Geometry.h"
#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Operations.h"
#include "wyn/drafting/Utilitaires.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/script/Cadre.h"
#include "wyn/script/Designation.h"
#include "wyn/vectorbase/AjusteSurface.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Decalage.h"
#include "wyn/vectorbase/Elements.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

namespace {

_UENT* entite(const Designation& d)
{
    return static_cast<_UENT*>(d.record);
}

// ---- Calculation record results.

// Offsets in the block handed out (the record from its 21st byte).
constexpr size_t kDebut = 20;
// Taken from the struct so that they follow its layout. In the block they come to 2, 10 and 182,
// which is 22, 30 and 202 in the record itself.
constexpr size_t kProprio = offsetof(_UENT, proprio) - kDebut;
constexpr size_t kSource = offsetof(_UENT, source) - kDebut;
constexpr size_t kLien = offsetof(_UENT, c.lien) - kDebut;

// The key and the record's bytes, without the addresses they hold.
void resultatCalcul(_UENT* r, bool requete)
{
    // The key fills bytes 0 to 7 of the result; the block goes after it, at 8.
    b2c_cle_ecrit(r, 0);
    // A negative size counts as 0 and a size beyond the struct is cut to it, so the copy below
    // cannot read past the record. At 20 bytes or less there is no block and the result is the key
    // alone.
    size_t taille = r->taille > 0 ? static_cast<size_t>(r->taille) : 0;
    if (taille > sizeof(_UENT)) taille = sizeof(_UENT);
    if (taille <= kDebut) return;
    // The links are erased in a copy, because the live record still needs them.
    std::vector<unsigned char> b(reinterpret_cast<const unsigned char*>(r) + kDebut,
                                 reinterpret_cast<const unsigned char*>(r) + taille);
    // A field is cleared when it lies wholly inside the copy, so a short record is never written
    // past its end. The element link, for example, needs a block of 190 bytes.
    auto efface = [&b](size_t ou, size_t n) {
        if (ou + n <= b.size()) std::memset(b.data() + ou, 0, n);
    };
    efface(kProprio, 8);
    if (r->genre == 4) efface(kLien, 8);
    // A query's element links are addresses: never handed out.
    if (requete) efface(kSource, 16);
    b2c_ecrit_res(b.data(), static_cast<int>(b.size()), 'b', 8);
}

// The module's work record, cleared (a new one when the BASIC program
// freed it).
int64_t travail_nom[2] = {0, 0};

// Gives the shared record back in its starting state. Whatever the caller needs in it, points or
// element references, must be written after this call.
_UENT* travail()
{
    auto* r = static_cast<_UENT*>(eh_record(travail_nom));
    // The BASIC program holds this record's key and can turn it into another kind with EINIT; such
    // a record is left alone and a new one made.
    if (!r || r->genre != 4) {
        r = e_calloc(e_taille(4), 0);
        if (!r) return nullptr;
    }
    // Old and new records both pass through e_alloc, so they start alike. The name is then set
    // again from the pointer it returned, and travail_nom follows the record really in use.
    r = e_alloc(4, r);
    if (r) eh_pose(travail_nom, r);
    return r;
}

// ---- Polylines.

int rappelArrondi(int, void* valeur, int type, void* contexte)
{
    // Called back by e_repere_tran for the values of the chain. The context is EROUND's own count
    // of decimals, and the point is rounded in place. Values that are not points, and points whose
    // first coordinate is the empty mark, are left as they are; the return is 1 in both cases.
    auto* p = static_cast<double*>(valeur);
    if (type != cad::RTPOINT || !p || p[0] == _RVIDE) return 1;
    pt_arrondi(p, *static_cast<int*>(contexte));
    return 1;
}

int coupe(int mode)
{
    const int lg = b2c_lg_entree();
    if (lg < 16) return -1;
    const Designation d = b2c_designe(0);
    if (!d.entite()) return -2;
    const double distance = b2c_lit_reel(8);
    double p[3];
    // A point takes bytes 16 to 39, hence the 40. The length is tested first, so p is read from
    // the entry or else not used at all: the engine then gets null and goes by the distance.
    const bool point = lg >= 40 && b2c_lit_point(16, p);
    _UENT* r = ent_coupe(entite(d), distance, point ? p : nullptr, mode);
    if (!r) return -10;
    b2c_cle_ecrit(r, 0);
    return 1;
}

int proche(int statut, bool oriente)
{
    const int lg = b2c_lg_entree();
    if (lg < 40) return -2;
    const Designation d = b2c_designe(0);
    if (!d.entite()) return -3;
    double tolerance = b2c_lit_reel(8);
    // A tolerance of exactly 0 stands for the default; other values go through unchanged.
    if (tolerance == 0) tolerance = 0.0001;
    double p[3];
    b2c_lit_point(16, p);
    // Both low bits must be set: 3 and 7 give mode 1, while 1, 2 and 4 give 0.
    const int mode = (statut & 3) == 3 ? 1 : 0;
    double pied[3] = {0, 0, 0}, abscisse = 0, decalage = 0, depuis = 0;
    _UENT* v;
    if (oriente) {
        // The orientation is optional: an entry of 40 to 47 bytes is taken as 0 grads, then
        // converted like a given one.
        const double direction = angle_gr_vers_rd(lg >= 48 ? b2c_lit_reel(40) : 0);
        v = ent_pt_proche_g(entite(d), p, tolerance, direction, pied, &abscisse, &decalage, &depuis, mode);
    } else {
        v = ent_pt_proche(entite(d), p, tolerance, pied, &abscisse, &decalage, &depuis, mode);
    }
    if (!v) return -1;
    unsigned char sortie[56];
    // The layout is fixed by these offsets: key at 0, offset at 8, foot at 16, abscissa at 40,
    // distance from the start at 48, 56 bytes in all. The BASIC side reads by position, so a field
    // cannot move.
    b2c_cle_de(v, sortie);
    std::memcpy(sortie + 8, &decalage, 8);
    std::memcpy(sortie + 16, pied, 24);
    std::memcpy(sortie + 40, &abscisse, 8);
    std::memcpy(sortie + 48, &depuis, 8);
    b2c_ecrit_res(sortie, 56, 'b', 0);
    return 1;
}

// POLYLISS and EDELPARC: the engine on the polyline object of the record.
template <class Engin>
int surPolyligne(Engin engin)
{
    if (b2c_lg_entree() < 8) return -1;
    const Designation d = b2c_designe(0);
    if (!d.entite()) return -2;
    _UENT* r = entite(d);
    if (r->genre != 1 || r->type != T_POLYLINE) return -3;
    e_contexte_poly c{};
    // A polyline that cannot be opened gives 0, which a caller cannot tell from an engine result
    // of 0.
    if (!e_poly_ouvre(&c, r, 9, nullptr, nullptr) || !c.objet) return 0;
    // The engine must run between opening and closing, as the object belongs to the context c; its
    // result is kept aside until the context is closed.
    const int resultat = engin(c.objet);
    e_poly_ferme(&c);
    return resultat;
}

int nomIncorrect(const char* aide)
{
    ut_alerte("NAME Incorrect ", nullptr);
    return b2c_erreur_aide(aide);
}

// Returns 0 whatever the help call gives, unlike nomIncorrect, which passes that value on.
int manqueParametres(const char* aide)
{
    b2c_erreur_aide(aide);
    _print("MANQUE des PARAMETRES\n");
    return 0;
}

// ---- Stretch points.

bool entiteDessin(const Designation& d, cad::ObjectId& id)
{
    if (!d.entite()) return false;
    cad::AdsName nom;
    // The record's source holds the two-part name of its drawing entity. A first part of 0 means
    // there is none, and the host is not asked.
    std::memcpy(nom, entite(d)->source, sizeof nom);
    return nom[0] && cad::getObjectId(id, nom) == cad::eOk;
}

cad::Vector3 diff(const cad::Point3& a, const cad::Point3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// ---- Elements of EINTERS.

// The element keyed at that offset: a calculation record, or a line or arc
// vector made one (kept in faits); 0, else the error code of its place.
int element(int decalage, _UENT*& e, std::vector<_UENT*>& faits, int premier)
{
    const Designation d = b2c_designe(decalage);
    if (d.entite(4)) {
        e = entite(d);
        return 0;
    }
    // A key that was not read, or that is not a vector, gives type 0 and falls into the refusal
    // below, with the code for its place: -3 for the first element, -5 for the second.
    const int type = d.lue() && d.vecteur() ? vc_type_base(d.genre) : 0;
    if (type != VC_LIGNE && type != VC_ARC) {
        _print(premier ? "\nPremière adresse incorrecte...  " : "\nDeuxième adresse incorrecte...  ");
        return premier ? -3 : -5;
    }
    _UENT* c = nullptr;
    const int code = vect_vers_entite(static_cast<Vecteur*>(d.record), c, 0);
    // Kept before the check, so that a record made but then refused is still freed by the caller.
    if (c) faits.push_back(c);
    if (!c || code != type) {
        _print(premier ? "\nPremier vecteur incorrect...  " : "\nDeuxième vecteur incorrect...  ");
        return premier ? -4 : -6;
    }
    e = c;
    return 0;
}

// A moved element computed again from its points (a line from 10-11, an
// arc from 10, 11 and its sweep).
void recalcule(_UENT* e, double tolerance)
{
    // The modes are those ECALCUL reaches with its status less 1: 0 is its status 1, and 2 its
    // status 3.
    elem_calcule(e, e->c.tag1 == '5' ? 2 : 0, tolerance);
}

}  // namespace

void b2c_travail_libere()
{
    // The BASIC program may already have freed the record, so it is looked up by name first.
    // Zeroing the name makes a later travail start with a new record.
    if (auto* r = static_cast<_UENT*>(eh_record(travail_nom))) e_libere(&r);
    travail_nom[0] = travail_nom[1] = 0;
}

// ---- Polylines and entities.

int EROUND(int statut)
{
    if (b2c_lg_entree() < 8) return -1;
    const Designation d = b2c_designe(0);
    if (!d.entite()) return -2;
    int decimales = statut < 0 ? -statut : statut;
    // The count of decimals is handed over by address and lives until the walk has ended. The sign
    // was dropped above: -3 and 3 both round to three decimals.
    return e_repere_tran(entite(d), rappelArrondi, 0, &decimales);
}

int ECOUPE(int statut)
{
    // The status goes through as the mode, so 10 or 11 here does what EPTINS does.
    return coupe(statut);
}

int EPTINS(int statut)
{
    return coupe((statut & 1) ? 11 : 10);
}

int EPTPROX(int statut)
{
    return proche(statut, false);
}

int EPTPROXG(int statut)
{
    return proche(statut, true);
}

int POLYLISS(int statut)
{
    // A value of zero or below reaches the engine as 0, the same as an entry without one.
    const double valeur = b2c_lg_entree() >= 16 ? b2c_lit_reel(8) : 0;
    return surPolyligne([&](CPolyArc3D* p) { return poly_lissage(p, statut, valeur > 0 ? valeur : 0); });
}

int EDELPARC(int statut)
{
    // Here a longer entry gives 0 too, and a negative value is passed on.
    const double valeur = b2c_lg_entree() == 16 ? b2c_lit_reel(8) : 0;
    return surPolyligne([&](CPolyArc3D* p) { return p->EDelParc(valeur, statut, nullptr, nullptr); });
}

int POLYTEND(int statut)
{
    if (b2c_lg_entree() < 16) return 0;
    const Designation d = b2c_designe(0);
    if (!d.entite()) return 0;
    const int absolu = statut < 0 ? -statut : statut;
    // Status -3, for example, compares heights and ignores attributes (1, 0); status 2 does the
    // reverse (0, 1).
    return ent_poly_tend(entite(d), b2c_lit_reel(8), absolu == 3 ? 1 : 0, statut < 0 ? 0 : 1);
}

int POLYDUR(int statut)
{
    const Designation d = b2c_designe(0);
    if (!d.entite(1)) return 0;
    return statut >= 0 ? ent_poly_durs(entite(d), 0) : ent_poly_retrouve(entite(d));
}

int EDIVARC(int statut)
{
    if (b2c_lg_entree() < 16) return -2;
    const Designation d = b2c_designe(0);
    if (!d.entite(1)) return -3;
    _UENT* r = ent_divise_arcs(entite(d), b2c_lit_reel(8));
    if (!r) return 0;
    b2c_cle_ecrit(r, 0);
    // The status comes back as the sign of success, so the program should pass one other than 0,
    // which means no result.
    return statut;
}

int ETUBE(int statut)
{
    if (b2c_lg_entree() < 32) return 0;
    const Designation d = b2c_designe(0);
    if (!d.entite(1)) return 0;
    // The real at 24 goes before the one at 16: the engine takes its arguments in another order
    // than the entry. Status -1 gives flags 1 and 0, status 0 gives 0 and 1, status 2 gives 1 and
    // 1.
    return e_tube(entite(d), b2c_lit_reel(8), b2c_lit_reel(24), b2c_lit_reel(16), statut != 0 ? 1 : 0,
                  statut < 0 ? 0 : 1);
}

int EPZERO(int statut)
{
    if (b2c_lg_entree() < 8) return b2c_erreur_aide("epzero");
    const Designation d = b2c_designe(0);
    if (!d.entite(1)) return nomIncorrect("epzero");
    return e_poly_larg0(entite(d), statut);
}

int ERLARG(int statut)
{
    const int lg = b2c_lg_entree();
    if (lg < 8) return -1;
    const Designation d = b2c_designe(0);
    if (!d.entite()) return -3;
    if (entite(d)->genre != 1 || entite(d)->type != T_POLYLINE) return -2;
    int s = statut;
    double r1 = 0, r2 = 0;
    // The status is read digit by digit. A minus sign brings in the two reals, taken without their
    // sign; a hundreds digit sets the last flag, a tens digit clears the first, and a units digit
    // of 1 sets the second. So -111 reads both reals and calls the engine with 0, 1, r1, r2, 1,
    // while 2 calls it with 1, 0, 0, 0, 0.
    if (s < 0) {
        if (lg < 24) return -3;
        s = -s;
        r1 = std::fabs(b2c_lit_reel(8));
        r2 = std::fabs(b2c_lit_reel(16));
    }
    int premiere = 1, troisieme = 0;
    if (s >= 100) {
        troisieme = 1;
        s %= 100;
    }
    if (s >= 10) {
        premiere = 0;
        s %= 10;
    }
    const double largeur = e_rlarg(entite(d), premiere, s == 1 ? 1 : 0, r1, r2, troisieme);
    // Cut, not rounded: 0.25 gives 2500, and 0.00019 gives 1.
    return static_cast<int>(largeur * 10000);
}

int EWLARG(int statut)
{
    if (b2c_lg_entree() < 8) return -2;
    const Designation d = b2c_designe(0);
    if (!d.entite()) return -3;
    // Undoes the scaling of ERLARG: 2500 gives 0.25. The divisor must stay a real, or the fraction
    // would be lost.
    const double largeur = statut / 10000.0;
    e_write(entite(d), 42, &largeur);
    return 1;
}

int DECALE(int statut)
{
    const int lg = b2c_lg_entree();
    if (lg < 16) return -2;
    const Designation d = b2c_designe(0);
    if (!d.entite(1)) {
        ut_alerte("NAME Incorrect ", nullptr);
        return -3;
    }
    const double distance = b2c_lit_reel(8), second = lg >= 24 ? b2c_lit_reel(16) : 0;
    double point[3] = {0, 0, 0};
    if (lg >= 40) {
        point[0] = b2c_lit_reel(24);
        point[1] = b2c_lit_reel(32);
    }
    _UENT* resultat = nullptr;
    // Status 23 means mode 3 and a look-ahead of 2. With a negative status both parts are
    // negative.
    const int r = poly_decale(&resultat, entite(d), point, distance, second, statut % 10, statut / 10);
    // A result of 0 is a failure even when a record was made, so that record is freed. The key is
    // written in either case, and the program must test the return.
    if (r == 0 && resultat) e_libere(&resultat);
    b2c_cle_ecrit(resultat, 0);
    return r;
}

int PAJUSTE(int)
{
    if (b2c_lg_entree() < 40) return -1;
    const Designation d = b2c_designe(0);
    if (!d.entite(1)) {
        ut_alerte("NAME Incorrect ", nullptr);
        return -1;
    }
    double point[3];
    b2c_lit_point(8, point);
    const double surface = b2c_lit_reel(32);
    const Designation c = b2c_designe(40);
    // The key at 40 is optional: one that is not of kinds 81 to 84 is ignored and the engine gets
    // null, with no error.
    Couche* couche = c.lue() && c.genre >= 81 && c.genre <= 84 ? static_cast<Couche*>(c.record) : nullptr;
    SlotsAjuste slots;
    if (!poly_ajuste_surface(2, entite(d), point, surface, couche, &slots)) return -1;
    if (auto* r = static_cast<_UENT*>(eh_record(slots.poly)); r && r->genre == 1) {
        // The flags are replaced by 1, the closed bit, and not merged with it; they must be set
        // before e_complete, which then works on a closed polyline.
        r->e.c70[0] = 1;
        e_complete(r);
    }
    unsigned char sortie[36];
    b2c_nom_cle(slots.poly, sortie);
    b2c_nom_cle(slots.cote, sortie + 8);
    b2c_nom_cle(slots.lien, sortie + 16);
    b2c_nom_cle(slots.entite, sortie + 24);
    const int32_t code = static_cast<int32_t>(slots.sommets[0]);
    // The code in the block is put in BASIC byte order, while the return value keeps the host's.
    const uint32_t basic = b2c_swap32(static_cast<uint32_t>(code));
    std::memcpy(sortie + 32, &basic, 4);
    b2c_ecrit_res(sortie, 36, 'b', 0);
    return code;
}

int RSTRETCH(int)
{
    const Designation d = b2c_designe(0);
    cad::ObjectId id;
    if (!entiteDessin(d, id)) return 0;
    cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
    if (!e) return 0;
    std::vector<cad::Point3> points;
    if (e->getStretchPoints(points) != cad::eOk) return 0;
    int n = 0;
    for (const cad::Point3& p : points) {
        const double xyz[3] = {p.x, p.y, p.z};
        // Point n goes at byte 24 n, the third at 48. When the result takes no more, the loop
        // stops and the count covers what was written.
        if (b2c_ecrit_res(xyz, 24, 'b', 24 * n) != 24) break;
        ++n;
    }
    return n;
}

int WSTRETCH(int statut)
{
    if (statut < 1) return 0;
    const Designation d = b2c_designe(0);
    cad::ObjectId id;
    if (!entiteDessin(d, id)) return 0;
    std::vector<double> q(static_cast<size_t>(statut) * 3);
    // All the points announced must be there: status 3 needs 72 bytes from byte 8, an entry of 80.
    // Otherwise the entity is not even opened.
    if (b2c_lit_arg(q.data(), statut * 24, 'b', 8) != statut * 24) return 0;
    auto donne = [&q](int i) { return cad::Point3{q[3 * i], q[3 * i + 1], q[3 * i + 2]}; };
    cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
    if (!e) return 0;
    std::vector<cad::Point3> courants;
    if (e->getStretchPoints(courants) != cad::eOk) return -2;
    if (courants.size() == 1 && statut >= 2) {
        const cad::Point3 p = courants[0], q0 = donne(0), q1 = donne(1);
        // The new frame is taken in plan: the heights of q1 and q2 do not count. Without q2, v is
        // u turned a quarter to the left. The vertical axis takes u's length, so heights scale as
        // the plan does: q0 at 0,0 and q1 at 2,0 give axes of length 2 and an entity twice as
        // large, not turned.
        const cad::Vector3 u{q1.x - q0.x, q1.y - q0.y, 0};
        cad::Vector3 v{-u.y, u.x, 0};
        if (statut >= 3) {
            const cad::Point3 q2 = donne(2);
            v = {q2.x - q0.x, q2.y - q0.y, 0};
        }
        const cad::Vector3 w{0, 0, std::hypot(u.x, u.y)};
        // Applied from right to left: the entity's point p goes to the origin, the frame turns and
        // scales around it, then the origin goes to q0. Another order would displace the entity.
        const cad::Matrix3d m = cad::Matrix3d::translation({q0.x, q0.y, q0.z}) *
                                cad::Matrix3d::alignCoordSys({0, 0, 0}, u, v, w) *
                                cad::Matrix3d::translation({-p.x, -p.y, -p.z});
        // A refused transform leaves the entity as it was.
        return e->transformBy(m) == cad::eOk ? statut : -2;
    }
    const bool cote = cad::objectCast<cad::Dimension>(e.get()) != nullptr;
    bool refus = false;
    for (int i = 0; i < statut && static_cast<size_t>(i) < courants.size(); ++i) {
        std::vector<int> indices = {i};
        if (cote && i == 2) indices.push_back(4);
        // The displacement is the point given less the position read before the loop; positions
        // are not read again between moves.
        if (e->moveStretchPointsAt(indices, diff(donne(i), courants[static_cast<size_t>(i)])) != cad::eOk)
            refus = true;
        // A dimension takes three points at most, as its third also moves point 4.
        if (cote && i == 2) break;
    }
    return refus ? -2 : statut;
}

// ---- Calculation records.

int EECCOPY(int statut)
{
    if (b2c_lg_entree() < 8) return manqueParametres("eeccopy");
    const Designation d = b2c_designe(0);
    if (!d.entite()) {
        b2c_erreur_aide("eeccopy");
        _print("NAME Incorrect ");
        return 0;
    }
    _UENT* cible = nullptr;
    const Designation c = b2c_designe(8);
    // A key at 8 that is not a live calculation record counts as no target, and the engine then
    // makes a new record.
    if (c.entite(4)) cible = entite(c);
    // Noted before the call, since the engine fills cible.
    const bool nouveau = !cible;
    const int r = e_vers_calcul(cible, entite(d), statut * 0.0001);
    if (!cible) return r;
    // Only a record made here is freed on -2; one that the program supplied stays, and its content
    // is still handed back.
    if (r == -2 && nouveau) {
        e_libere(&cible);
        return r;
    }
    resultatCalcul(cible, false);
    return r;
}

int ECALCUL(int statut)
{
    if (b2c_lg_entree() < 8) return manqueParametres("ecalcul");
    const Designation d = b2c_designe(0);
    if (!d.entite(4)) {
        b2c_erreur_aide("ecalcul");
        _print("NAME Incorrect ");
        return 0;
    }
    _UENT* r = entite(d);
    r->c.tag2 = 1;
    // The program's own record is completed in place. The status serves as the mode, so the
    // tolerance is the general one.
    const int n = elem_calcule(r, statut - 1, variables_generales.TOL);
    resultatCalcul(r, false);
    return n;
}

int ECPROX(int statut)
{
    if (b2c_lg_entree() < 24) return manqueParametres("ecprox");
    const Designation d = b2c_designe(0);
    if (!d.entite(4)) {
        b2c_erreur_aide("ecprox");
        _print("NAME Incorrect");
        return 0;
    }
    _UENT* w = travail();
    if (!w) return -1;
    b2c_lit_point(8, w->c.pts[0]);
    elem_references(w, entite(d), nullptr);
    const int code = elem_point_proche(w, statut / 10000.0);
    double* v = w->c.reels;
    // When both values are non-zero and of opposite signs, v[1] takes the sign of v[3]: -2 and 5
    // give 2 and 5. A zero on either side changes nothing.
    if ((v[1] < 0) != (v[3] < 0) && v[1] != 0 && v[3] != 0) v[1] = -v[1];
    resultatCalcul(w, true);
    return code;
}

int EINTERS(int statut)
{
    if (b2c_lg_entree() < 16) {
        _print("\nNombre de paramètres insuffisant...  ");
        return -2;
    }
    const double tolerance = std::abs(statut) * 0.0001;
    std::vector<_UENT*> faits;
    // Frees the records made from vectors on every way out, the error returns included.
    struct Liberation {
        std::vector<_UENT*>& f;
        ~Liberation()
        {
            for (_UENT*& r : f) e_libere(&r);
        }
    } liberation{faits};
    _UENT *a = nullptr, *b = nullptr;
    {
        // The braces keep this guard to the reading of the two elements.
        GardeTolerance garde(tolerance);
        if (const int e = element(0, a, faits, 1)) return e;
        if (const int e = element(8, b, faits, 0)) return e;
    }
    _UENT* w = travail();
    if (!w) return -1;
    // Joining tries the first point of b against a, then its second unless tag1 is '3'. Codes 80
    // and 90 move the first point of a, 85 and 95 its second; other codes move nothing.
    if (statut < 0) {
        std::memcpy(w->c.pts[0], b->c.pts[0], sizeof w->c.pts[0]);
        elem_references(w, a, nullptr);
        int bout = 0;
        int code = elem_point_proche(w, tolerance);
        if (code <= 0 && b->c.tag1 != '3') {
            bout = 1;
            std::memcpy(w->c.pts[0], b->c.pts[1], sizeof w->c.pts[0]);
            code = elem_point_proche(w, tolerance);
        }
        if (code >= 80 && code <= 95) {
            // Both ends meet at the first element's end found (the foot).
            if (code == 80 || code == 90) std::memcpy(a->c.pts[0], w->c.pts[1], sizeof a->c.pts[0]);
            if (code == 85 || code == 95) std::memcpy(a->c.pts[1], w->c.pts[1], sizeof a->c.pts[1]);
            if (code == 80 || code == 90 || code == 85 || code == 95) {
                // Both elements get the same foot, so their ends coincide exactly; their other
                // values are then stale and must be computed again. A calculation record given by
                // key is changed for good, while a vector is not, as its temporary record takes
                // the change.
                std::memcpy(b->c.pts[bout], w->c.pts[1], sizeof b->c.pts[0]);
                recalcule(a, tolerance);
                recalcule(b, tolerance);
            }
        }
    }
    elem_references(w, a, b);
    const int code = elem_intersection(w, tolerance);
    // The work record outlives this call but the records made from vectors do not, so its
    // references are cleared before those are freed.
    elem_references(w, nullptr, nullptr);
    resultatCalcul(w, true);
    return code;
}
