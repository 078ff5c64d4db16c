// The memorised semi points: SMEMO reads the point numbers of the drawing,
// S_SEMINUM, S_SEMIPLUS and S_SEMIMOINS answer a pending point prompt with
// them, SZOOM centres the view on one.
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <forward_list>
#include <string>
#include <vector>

#include "fundal/geometry/angles.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Object.h"
#include "platform/cad/Selection.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/drafting/Vues.h"
#include "wyn/geocodif/Geocodif.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"

namespace {

// The name stays the text read from the drawing, because lookups compare text: "007" and "7" are
// two different points.
struct NoeudSemi {
    std::string nom;
    double xyz[3];
};

// The last memorised first; absent until the first SMEMO that selects.
std::forward_list<NoeudSemi>* semi_memoire = nullptr;
// The number the step commands count from and SZOOM offers as its default. A range answered to
// S_SEMINUM leaves its upper bound here, a single item its leading number.
int numero_courant = 0;
// The highest name memorised as an exact "%d" number: where a range stops.
int plus_haut_exact = 0;

// The value is written back and compared, so just the form std::to_string gives passes: "12" sets
// n to 12, while "012", "+12" and "12a" are refused and leave n untouched.
bool est_entier_exact(const std::string& t, int& n)
{
    if (t.empty()) return false;
    int v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    if (std::to_string(v) != t) return false;
    n = v;
    return true;
}

// The points sent as command input, in order, once the answer is read.
using Envois = std::vector<cad::Point3>;
void envoie(Envois& envois, const double p[3]) { envois.push_back({p[0], p[1], p[2]}); }

void pousse(const Envois& envois)
{
    for (const cad::Point3& p : envois) cad::queuePointInput(p);
}

// The ids of every entity the filter selects.
std::vector<cad::ObjectId> selection_x(const char* filtre)
{
    std::vector<cad::ObjectId> ids;
    cad::AdsName ss = {0, 0};
    if (ss_get_filtre(filtre, ss, 0) <= 0) return ids;
    // The ids are copied out before the set is freed, so callers hold no selection set.
    cad::ssIds(ss, ids);
    cad::ssFree(ss);
    return ids;
}

}  // namespace

// Puts back the state that precedes the first SMEMO, counters included. A second call does no
// harm, since deleting null does nothing.
void semi_memoire_libere()
{
    delete semi_memoire;
    semi_memoire = nullptr;
    numero_courant = 0;
    plus_haut_exact = 0;
}

// Walks from the head, where SMEMO inserts, so of two points with the same name the one read last
// is found. xyz may be null for a mere existence test and is left alone when 0 is returned.
int semi_cherche(const char* nom, double xyz[3])
{
    if (!semi_memoire || !nom) return 0;
    for (const NoeudSemi& n : *semi_memoire)
        if (n.nom == nom) {
            if (xyz) std::memcpy(xyz, n.xyz, sizeof n.xyz);
            return 1;
        }
    return 0;
}

int semi_cherche_no(int n, double xyz[3]) { return semi_cherche(std::to_string(n).c_str(), xyz); }

// Replaces the whole memory with what the drawing holds now. An empty selection returns before the
// delete, so the earlier points then stay in use.
void SMEMO()
{
    // Group 8 is the layer name; the $NOSEMI pattern takes in the name texts that DrawPt draws.
    const std::vector<cad::ObjectId> ids = selection_x("X;8=*$PTSEMI,*$NOSEMI,*$NUMPT*,PTSEMI,NOSEMI");
    if (ids.empty()) return;
    delete semi_memoire;
    semi_memoire = new std::forward_list<NoeudSemi>;
    plus_haut_exact = 0;
    int nombre = 0, bas = 1000000000, haut = 0;
    _UENT* e = nullptr;
    for (const cad::ObjectId& id : ids) {
        cad::Object* o = nullptr;
        if (cad::openObject(o, id, cad::OpenMode::Read) != cad::eOk) continue;
        const int lu = c_entget(o, &e, 1);
        o->close();
        if (!lu || !e) continue;
        NoeudSemi n;
        if (e->type == T_TEXT && e->e.texte && *e->e.texte) {
            n.nom = e->e.texte;
            // _RVIDE marks an unset coordinate: the text's second point is used when it is set,
            // else the first.
            const int i = e->e.pts[1][0] == _RVIDE ? 0 : 1;
            std::memcpy(n.xyz, e->e.pts[i], sizeof n.xyz);
            char* fin = nullptr;
            const long v = std::strtol(n.nom.c_str(), &fin, 10);
            // These bounds serve the closing message and accept leading digits, so "12A" counts as
            // 12 here though it is no exact number. The strict limits also leave out the INT_MAX
            // or INT_MIN that strtol gives on overflow where long has 32 bits.
            if (fin != n.nom.c_str() && v != 0 && v > INT_MIN && v < INT_MAX) {
                if (v < bas) bas = static_cast<int>(v);
                if (v > haut) haut = static_cast<int>(v);
            }
        } else if (e->type == T_INSERT) {
            // An insert takes its name from the attribute that directly follows it in the list,
            // and its position from its own insertion point, not from the attribute's.
            const _UENT* a = e->suivant;
            if (!a || a->marque != MARQUE_VIVANT || a->genre != 1 || a->type != T_ATTRIB || !a->e.texte ||
                !*a->e.texte)
                continue;
            n.nom = a->e.texte;
            std::memcpy(n.xyz, e->e.pts[0], sizeof n.xyz);
        } else {
            continue;
        }
        // An unset height becomes 0, so that the marker value never reaches a prompt or the zoom
        // as a coordinate.
        if (n.xyz[2] == _RVIDE) n.xyz[2] = 0;
        int exact = 0;
        if (est_entier_exact(n.nom, exact) && exact > plus_haut_exact) plus_haut_exact = exact;
        semi_memoire->push_front(std::move(n));
        ++nombre;
    }
    e_libere(&e);
    _print("Nombre de Points de Semi enregistré = %d\nNuméro inférieur = %d\nNumero supérieur = %d", nombre, bas, haut);
}

// Gathers the points of the whole answer first, then queues them together. With 8 as the highest
// exact number, "1,3à10" looks up 1, then 3 to 8, and leaves numero_courant at 10.
int S_SEMINUM()
{
    if (!semi_memoire) return cad::retNil();
    std::u16string reponse;
    if (cad::getString(false, u"Numéro du/des point(s) sur lequel s'accrocher (format: '1,3à10,14'...)", reponse,
                       100) != cad::RTNORM)
        return cad::retNil();
    const std::string texte = sys::fromUtf16(reponse);
    Envois entree;
    double p[3];
    size_t debut = 0;
    while (debut <= texte.size()) {
        size_t fin = texte.find(',', debut);
        if (fin == std::string::npos) fin = texte.size();
        const std::string item = texte.substr(debut, fin - debut);
        debut = fin + 1;
        // "à" is the single byte E0 in code page 1252, so the upper bound starts at a + 1.
        const size_t a = item.find('\xE0');  // "à"
        long de = 0, a_ = 0;
        bool plage = false;
        if (a != std::string::npos) {
            de = std::strtol(item.substr(0, a).c_str(), nullptr, 10);
            a_ = std::strtol(item.substr(a + 1).c_str(), nullptr, 10);
            // An item that fails this test, such as "10à3", is looked up whole as a name, and its
            // leading 10 becomes the current number.
            plage = de > 0 && a_ >= 1 && de < a_ && a_ <= INT_MAX;
        }
        if (plage) {
            // Names beyond the highest exact number cannot match.
            const long dernier = a_ < plus_haut_exact ? a_ : plus_haut_exact;
            for (long n = de; n <= dernier; ++n)
                if (semi_cherche_no(static_cast<int>(n), p)) envoie(entree, p);
            numero_courant = static_cast<int>(a_);
        } else {
            if (semi_cherche(item.c_str(), p)) envoie(entree, p);
            const long v = std::strtol(item.c_str(), nullptr, 10);
            numero_courant = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
        }
        if (fin == texte.size()) break;
    }
    pousse(entree);
    return cad::retNil();
}

namespace {

// The number moves even when no point bears it, so repeated steps cross gaps: from 7 with 8
// missing, the first step sends nothing and the next one tries 9.
int semi_pas(int pas)
{
    if (!semi_memoire) return cad::retNil();
    double p[3];
    Envois entree;
    if (semi_cherche_no(numero_courant + pas, p)) envoie(entree, p);
    numero_courant += pas;
    pousse(entree);
    return cad::retNil();
}

}  // namespace

int S_SEMIPLUS() { return semi_pas(1); }

int S_SEMIMOINS() { return semi_pas(-1); }

void SZOOM()
{
    int n = numero_courant;
    const int r = get_int_defaut(u"Numéro du point sur lequel zoomer", n);
    if (r != 5100 && r != cad::RTNONE) return;
    // Set before the lookup, so S_SEMIPLUS and S_SEMIMOINS go on from the number typed even if it
    // has no point.
    numero_courant = n;
    double p[3];
    if (!semi_cherche_no(n, p)) {
        _print("Le Point n'existe pas");
        return;
    }
    ut_zoom_point(p, nullptr, 0);
}
