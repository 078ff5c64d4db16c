// The parser of the field-book codes: a code part turned into an element
// (kind, position, lengths, bearing, options), reading the survey tables
// through the run's source; drawing is left to codif_dessine.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "fundal/geometry/CPoint3d.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/STR.h"
#include "wyn/geocodif/Codif.h"

// Turns one part of a field-book code into a codif_elem. codif_elem_cree starts the element with
// the run's last bearing; codif_interprete picks the kind from the first characters, then calls
// codif_options for the orientation and champs_ligne for a line's "/" fields, and hands a valid
// element to codif_dessine in mode bit 1. All of it works through codif_contexte, whose source and
// current line must be set beforehand. Parts must be read in book order, since ".." changes the
// bearing and each drawn text shifts the next. codif_cherche_ligne re-enters the parser in mode 0.
codif_ctx codif_contexte;

// The last bearing starts at 0, not at the empty value, so codes read before any ".." point along
// +X.
codif_ctx::codif_ctx() : dernier_gisement(0) {}

// Positions, lengths and bearing start at _RVIDE, so pose() can tell a length never given from one
// given as 0.
codif_elem::codif_elem()
    : pos{_RVIDE, _RVIDE, _RVIDE}, long1(_RVIDE), long2(_RVIDE), gisement(_RVIDE), z_cible(_RVIDE), E(0), D(0)
{
}

namespace {

// One grade in radians: 100 grades are a right angle, 400 a full turn.
constexpr double kGrade = M_PI / 200;
// Keypad directions, 8 being straight ahead: a digit's position counts eighths of a turn
// clockwise. The "x" fills position 0, so 9 gives 1 (45 degrees right), 6 gives 2 (right), 4 gives
// 6 (left) and 8 gives a full turn.
const char kPave[] = "x96321478";

bool pose(double v) { return v != _RVIDE; }

// The integer at the start of the text (sign, digits), as atoi reads it;
// trop set when it does not fit 32 bits.
long long entier(const std::string& t, bool* trop = nullptr)
{
    // The flag is reset on entry, so a caller that had already set it must apply its own condition
    // again afterwards.
    if (trop) *trop = false;
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool negatif = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negatif = t[i++] == '-';
    long long v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        v = v * 10 + (t[i] - '0');
        // Holding the value at 2^31 keeps the next multiplication far from overflow however many
        // digits follow. 2^31 itself must pass here, because "-2147483648" is a valid 32-bit
        // number; the range test after the sign rejects the positive one.
        if (v > 0x7FFFFFFFLL + 1) {
            if (trop) *trop = true;
            v = 0x7FFFFFFFLL + 1;
        }
    }
    v = negatif ? -v : v;
    if (v > 0x7FFFFFFFLL || v < -0x7FFFFFFFLL - 1) {
        if (trop) *trop = true;
        return 0;
    }
    return v;
}

// The number at the start of the text, "." as the separator; 0 when none,
// NaN when it does not stay finite.
double reel(const std::string& t)
{
    size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    // from_chars does not accept a leading "+", so it is skipped by hand.
    if (i < t.size() && t[i] == '+') ++i;
    double v = 0;
    // The fixed format reads no exponent: "1E5" gives 1. "INF" and "NAN" are still accepted, which
    // is why callers test the result with isfinite.
    const auto r = std::from_chars(t.data() + i, t.data() + t.size(), v, std::chars_format::fixed);
    if (r.ec == std::errc::result_out_of_range) return std::numeric_limits<double>::quiet_NaN();
    if (r.ec != std::errc() || r.ptr == t.data() + i) return 0;
    return v;
}

const CPoint3d* point_nomme(const char* nom)
{
    const codif_source* s = codif_contexte.source;
    return s && nom && *nom ? s->point(nom) : nullptr;
}

// The index may run past either end of the book: ligne_point then gives null, and so does this.
// Callers therefore use ligne + 1 or ligne - 1 without a bounds test.
const CPoint3d* point_ligne(int i)
{
    const codif_source* s = codif_contexte.source;
    return s ? point_nomme(s->ligne_point(i)) : nullptr;
}

// Radians counter-clockwise from X, between -pi and pi; turning right means subtracting.
double gisement(const double a[3], const CPoint3d& b) { return std::atan2(b.y - a[1], b.x - a[0]); }

double distance(const double a[3], const CPoint3d& b) { return std::hypot(b.x - a[0], b.y - a[1]); }

// The code parts of a column of a line, ":" as "|".
std::vector<std::string> parties(int i, const char* colonne)
{
    std::vector<std::string> r;
    const codif_source* s = codif_contexte.source;
    const char* v = s ? s->ligne_code(i, colonne) : nullptr;
    if (!v || !*v) return r;
    std::string t = v;
    for (char& c : t)
        if (c == ':') c = '|';
    size_t debut = 0;
    while (debut <= t.size()) {
        size_t fin = t.find('|', debut);
        if (fin == std::string::npos) fin = t.size();
        // Empty parts are dropped here: "12::L3." yields "12" and "L3.".
        if (fin > debut) r.push_back(t.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return r;
}

// Towards a point: bearing, length when unset, target altitude.
void vers(codif_elem& e, const CPoint3d* p, bool longueur_toujours)
{
    e.gisement = gisement(e.pos, *p);
    if (longueur_toujours || !pose(e.long1)) e.long1 = distance(e.pos, *p);
    e.z_cible = p->z;
}

// The "/" fields of a line code, from the first "/".
void champs_ligne(codif_elem& e, const std::string& t, int mode)
{
    const size_t barre = t.find('/');
    if (barre == std::string::npos) return;
    size_t debut = barre + 1;
    while (debut <= t.size()) {
        size_t fin = t.find('/', debut);
        if (fin == std::string::npos) fin = t.size();
        const std::string f = t.substr(debut, fin - debut);
        debut = fin + 1;
        if (f.empty()) {
        } else if (f[0] == 'D') {
            std::string v = f.substr(1);
            double d = reel(v);
            // Peels the prefix in order, "S", then a letter A to E, then the number: "DSB2.5" sets
            // d_symbole, d_lettre 2 and D 2.5. A plain "D3" skips both steps.
            if (d == 0 && !v.empty() && v[0] == 'S') {
                e.d_symbole = true;
                v.erase(0, 1);
            }
            if (!v.empty() && v[0] >= 'A' && v[0] <= 'E') {
                e.d_lettre = v[0] - 'A' + 1;
                v.erase(0, 1);
            }
            d = reel(v);
            if (!std::isfinite(d)) e.valide = false;
            else e.D = d;
        } else if (f[0] == 'E') {
            const double v = reel(f.substr(1));
            if (!std::isfinite(v)) e.valide = false;
            else if (v == 0) {
                if (mode & 1) codif_erreur(e, 1);
                else e.valide = false;
            } else e.E = v;
        } else if (f == "FD") {
            e.fd = true;
        } else if (f == "FF") {
            // Mode 0 must not search: codif_cherche_ligne itself parses in mode 0, and resolving
            // "FF" there would start searches within searches.
            if (mode != 0) {
                const int k = codif_cherche_ligne(e.no_ligne_texte, codif_contexte.ligne - 1, -2);
                const CPoint3d* p = k >= 1 ? point_ligne(k) : nullptr;
                if (!p) codif_erreur(e, 2);
                else vers(e, p, true);
            }
        } else if (f[0] == 'F') {
            if (mode != 0) {
                const CPoint3d* p = point_nomme(f.substr(1).c_str());
                if (!p) codif_erreur(e, 3);
                else vers(e, p, true);
            }
        } else {
            const double v = reel(f);
            if (!std::isfinite(v)) e.valide = false;
            else if (v != 0) e.long1 = v;
        }
        if (fin == t.size()) break;
    }
}

}  // namespace

std::vector<std::string> codif_parties(int index, const char* colonne) { return parties(index, colonne); }

codif_elem codif_elem_cree(int index, const char* colonne, const std::string& code)
{
    codif_elem e;
    e.code = code;
    e.index = index;
    const codif_source* s = codif_contexte.source;
    const char* nom = s && index >= 0 ? s->ligne_point(index) : nullptr;
    e.point = nom ? nom : "";
    char t[600];
    // The key is cut at 599 characters; colonne must not be null.
    std::snprintf(t, sizeof t, "%s;%s;%s", e.point.c_str(), colonne, code.c_str());
    e.geocode = t;
    e.gisement = codif_contexte.dernier_gisement;
    return e;
}

void codif_interprete(codif_elem& e, int mode)
{
    std::string t = e.code;
    std::string original = e.code;
    // t is upper-cased for the grammar while original keeps the letter case for drawn texts. Both
    // are cut in step from here on, so a position found in t is also valid in original.
    STR::Majuscules(t.data());
    for (char& c : t)
        if (c == 'W') c = '/';
    for (char& c : original)
        if (c == 'w' || c == 'W') c = '/';
    if (t.empty() || t[0] != 'T') {
        std::string s, o;
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i] != ' ') {
                s += t[i];
                o += original[i];
            }
        t = s;
        original = o;
    }
    if (!t.empty() && t[0] == '-') {
        e.moins = true;
        t.erase(0, 1);
        original.erase(0, 1);
    }
    // Without a known point the element stays kind 0 and nothing is drawn. codif_cherche_ligne
    // therefore passes over line codes whose point has no coordinates.
    const CPoint3d* pt = e.index >= 0 ? point_nomme(e.point.c_str()) : nullptr;
    if (t.empty() || !pt) {
        e.genre = 0;
        return;
    }
    e.pos[0] = pt->x;
    e.pos[1] = pt->y;
    e.pos[2] = pt->z;
    const double sH = codif_contexte.hauteur;

    if (t == "..") {
        if (const CPoint3d* q = point_ligne(codif_contexte.ligne + 1)) {
            e.gisement = gisement(e.pos, *q);
            // Later elements start from this bearing, copied by codif_elem_cree, and the keypad
            // digits in codif_options turn from it.
            codif_contexte.dernier_gisement = e.gisement;
        }
        return;
    }
    if (t[0] == '.' && t.size() > 1 && t.find_first_not_of("0123456789", 1) == std::string::npos) {
        bool trop = false;
        const long long n = entier(t.substr(1), &trop);
        // Only ".0" may mean colour 0. ".00" and ".300" fall through to the test of the first
        // character, which refuses "." with error 4.
        if (!trop && (n != 0 || t == ".0") && n >= 0 && n <= 255) {
            e.genre = 1;
            e.couleur = static_cast<int>(n);
            if (mode & 1) codif_dessine(e);
            return;
        }
    }
    if (t.compare(0, 2, "0.") == 0) {
        bool trop = false;
        const long long n = entier(t.substr(2), &trop);
        if (trop) {
            if (mode & 1) codif_erreur(e, 4);
            e.valide = false;
            return;
        }
        e.genre = 4;
        e.page_croquis = static_cast<int>(n);
        e.long2 = sH;
        if (mode & 1) codif_dessine(e);
        return;
    }
    if (t[0] == 'T') {
        e.genre = 5;
        e.long2 = sH;
        const size_t barre = t.find('/');
        // With a "/", the text after it is kept in its original case: "T1/Oak" gives "Oak".
        // Without one, the whole upper-cased code is the text, "T" included.
        e.texte = barre == std::string::npos ? t : original.substr(barre + 1);
        // 300 grades counter-clockwise is a quarter turn right of the bearing, so successive texts
        // stack below each other, 1.2 heights apart: with height 0.5, the third is moved by 1.2.
        const double g = (pose(e.gisement) ? e.gisement : 0) + 300 * kGrade;
        const double d = codif_contexte.textes * sH * 1.2;
        e.pos[0] += d * std::cos(g);
        e.pos[1] += d * std::sin(g);
        if (mode & 1) {
            // Counted only when drawn, so that a parse without drawing leaves no gap in the stack.
            ++codif_contexte.textes;
            codif_dessine(e);
        }
        return;
    }
    if (t[0] == 'L' || t[0] == 'A') {
        e.genre = 3;
        e.type_ligne = t[0];
        if (e.moins) e.premier_visible = false;
        const size_t sep = t.find_first_of(".*-/", 1);
        e.no_ligne_texte = t.substr(1, sep == std::string::npos ? std::string::npos : sep - 1);
        bool trop = false;
        long long n = entier(e.no_ligne_texte, &trop);
        // A number may begin with a letter: "LA3" gives no_ligne 3, while no_ligne_texte keeps
        // "A3", the form that searches compare.
        if (!trop && n == 0 && e.no_ligne_texte.size() > 1) n = entier(e.no_ligne_texte.substr(1), &trop);
        if (trop) {
            if (mode & 1) codif_erreur(e, 9);
            e.valide = false;
            return;
        }
        e.no_ligne = static_cast<int>(n);
        // A line code needs a separator after its number to be drawn. The kind and number are
        // already set, so a search still finds it.
        if (sep == std::string::npos) e.valide = false;
        else if (mode & 2) {
            const size_t barre = t.find('/', sep);
            codif_options(e, t.substr(sep, barre == std::string::npos ? std::string::npos : barre - sep), mode);
        }
        champs_ligne(e, t, mode);
        if (!pose(e.long1)) {
            // Only keypad directions have a default length, 2.0. The test for 0 is needed because
            // strchr would find the string's terminator.
            if (e.direction && std::strchr("96321478", e.direction)) e.long1 = 2.0;
            else e.valide = false;
        }
        if (mode & 1 && e.valide) codif_dessine(e);
        return;
    }
    if (!std::strchr("0123456789RC", t[0])) {
        if (mode & 1) codif_erreur(e, 4);
        e.valide = false;
        return;
    }
    if (t[0] == 'R' || t[0] == 'C') {
        e.genre = 3;
        e.type_ligne = t[0];
        t.erase(0, 1);
    } else {
        e.genre = 2;
    }
    // "/" beyond the second character of the code (the R or C counted).
    const size_t barre = t.find('/');
    // "12/3/4" gives lengths 3 and 4 and so does "R1/3/4", but the fields of "5/3" are not read.
    if (barre != std::string::npos && barre + (e.genre == 3 ? 1 : 0) >= 2) {
        std::vector<std::string> f;
        size_t debut = 0;
        while (debut <= t.size()) {
            size_t fin = t.find('/', debut);
            if (fin == std::string::npos) fin = t.size();
            f.push_back(t.substr(debut, fin - debut));
            debut = fin + 1;
            if (fin == t.size()) break;
        }
        if (f.size() > 1 && !f[1].empty()) e.long1 = reel(f[1]);
        if (f.size() > 2 && !f[2].empty()) e.long2 = reel(f[2]);
        if ((pose(e.long1) && !std::isfinite(e.long1)) || (pose(e.long2) && !std::isfinite(e.long2))) e.valide = false;
        for (size_t i = 1; i < f.size(); ++i)
            if (!f[i].empty() && f[i][0] == 'A') e.attribut = f[i].substr(1);
    }
    size_t fin_no = t.find_first_of(".*/");
    if (fin_no == std::string::npos) fin_no = t.size();
    // Ten characters hold the largest 32-bit number, 2147483647; a longer one is refused even if
    // its value would fit.
    const std::string no = t.substr(0, std::min<size_t>(fin_no, 10));
    bool trop = fin_no > 10;
    long long n = entier(no, &trop);
    if (!trop && n == 0 && e.genre == 3 && no.size() > 1) n = entier(no.substr(1), &trop);
    // entier has reset the flag, so the length condition is applied again.
    trop = trop || fin_no > 10;
    if (trop) {
        if (mode & 1) codif_erreur(e, e.genre == 2 ? 8 : 9);
        e.valide = false;
        return;
    }
    if (e.genre == 2) e.symbole = static_cast<int>(n);
    else {
        e.no_ligne = static_cast<int>(n);
        e.no_ligne_texte = no;
    }
    // Runs after the "/" lengths are read, unlike for L and A, so ".." and "..." keep a written
    // length and measure only a missing one.
    if ((mode & 2) && fin_no < t.size() && t[fin_no] != '/') {
        const size_t b = t.find('/', fin_no);
        codif_options(e, t.substr(fin_no, b == std::string::npos ? std::string::npos : b - fin_no), mode);
    }
    // The leading "-" is carried by the sign of long2. With no length given, minus infinity
    // carries it; this comes after the finite test, so the element stays valid.
    if (e.genre == 2 && e.moins)
        e.long2 = pose(e.long2) ? -e.long2 : -std::numeric_limits<double>::infinity();
    if ((mode & 1) && e.valide) codif_dessine(e);
}

void codif_deux_points(codif_elem& e, const double p[3])
{
    e.gisement = std::atan2(p[1] - e.pos[1], p[0] - e.pos[0]);
    if (!pose(e.long1)) e.long1 = std::hypot(p[0] - e.pos[0], p[1] - e.pos[1]);
}

void codif_options(codif_elem& e, std::string o, int mode)
{
    codif_ctx& c = codif_contexte;
    e.direction = 0;
    int pas = 1;
    if (e.type_ligne == 'L' || e.type_ligne == 'A') {
        // For L and A, "-" is short for ".-" and "." for "..": "L5-" joins the previous line's
        // point, "L5." the next one's.
        if (!o.empty() && o[0] == '-') o = "." + o;
        if (o.compare(0, 2, ".-") == 0) {
            pas = -1;
            o = ".." + o.substr(2);
        }
        if (o == ".") o = "..";
        if (o == ".0") {
            // ".0" joins the next line of the book bearing the same line number, however far away
            // it is.
            const int k = codif_cherche_ligne(e.no_ligne_texte, c.ligne + pas, pas);
            const CPoint3d* p = k >= 0 ? point_ligne(k) : nullptr;
            if (!p) codif_erreur(e, 5);
            else vers(e, p, true);
            return;
        }
    }
    if (!o.empty() && o[0] == '.' && o.find('*') == std::string::npos) {
        if (o.compare(0, 2, ".-") == 0) {
            pas = -1;
            o = ".." + o.substr(2);
        }
        const CPoint3d* P = point_ligne(c.ligne + pas);
        if (P) {
            e.gisement = gisement(e.pos, *P);
            e.z_cible = P->z;
        }
        if (o.size() < 2 || o[1] != '.') {
            e.direction = o.size() > 1 ? o[1] : 0;
            if (e.direction == 'D') e.gisement = (pose(e.gisement) ? e.gisement : c.dernier_gisement) - 100 * kGrade;
            else if (e.direction == 'G') e.gisement = (pose(e.gisement) ? e.gisement : c.dernier_gisement) - 300 * kGrade;
            else if (e.direction == 'I') e.gisement = (pose(e.gisement) ? e.gisement : c.dernier_gisement) - 200 * kGrade;
            else {
                if (!pose(e.gisement)) e.gisement = c.dernier_gisement;
                const char* k = e.direction ? std::strchr(kPave, e.direction) : nullptr;
                // Digits turn from the last ".." bearing, not from the neighbour's.
                if (k) e.gisement = c.dernier_gisement - (k - kPave) * 50 * kGrade;
            }
            return;
        }
        if (o.compare(0, 3, "...") == 0) {
            e.nb_points = 3;
            if (!P) {
                codif_erreur(e, 6);
                return;
            }
            const double pp[3] = {P->x, P->y, P->z};
            codif_deux_points(e, pp);
            const CPoint3d* Q = point_ligne(c.ligne + 2 * pas);
            const double dx = P->x - e.pos[0], dy = P->y - e.pos[1];
            // The cross product divided by the base gives the signed distance of the third point,
            // positive on the left. From (0,0) with P (4,0) and Q (4,3): 12 / 4 = 3. Zero means
            // the three points are in line, which gives no width.
            const double croix = Q ? dx * (Q->y - e.pos[1]) - dy * (Q->x - e.pos[0]) : 0;
            const double d = std::hypot(dx, dy);
            if (!Q || croix == 0 || d == 0) {
                codif_erreur(e, 7);
                return;
            }
            if (!pose(e.long2)) e.long2 = croix / d;
            return;
        }
        e.nb_points = 2;
        if (!P) {
            codif_erreur(e, 6);
            return;
        }
        const double pp[3] = {P->x, P->y, P->z};
        codif_deux_points(e, pp);
        return;
    }
    if (o.find('*') != std::string::npos) {
        std::vector<std::string> f;
        size_t debut = 0;
        while (debut <= o.size()) {
            size_t fin = o.find('*', debut);
            if (fin == std::string::npos) fin = o.size();
            f.push_back(o.substr(debut, fin - debut));
            debut = fin + 1;
            if (fin == o.size()) break;
        }
        // "*P7*P8" takes bearing and first length towards P7, and the second length from P7 to P8.
        // An unknown name draws no error and leaves the values unchanged.
        const CPoint3d* a = f.size() > 1 && !f[1].empty() ? point_nomme(f[1].c_str()) : nullptr;
        if (a) vers(e, a, true);
        const CPoint3d* b = f.size() > 2 && !f[2].empty() ? point_nomme(f[2].c_str()) : nullptr;
        if (a && b) e.long2 = std::hypot(b->x - a->x, b->y - a->y);
    }
    (void)mode;
}

// Numbers are compared as text, so "05" does not match "5"; L, A, R and C codes all count. A start
// outside the book gives -1 at once.
int codif_cherche_ligne(const std::string& numero, int debut, int direction)
{
    const codif_source* s = codif_contexte.source;
    if (!s) return -1;
    const int pas = direction >= 0 ? 1 : -1;
    const int garde = codif_contexte.ligne;
    const int n = s->nb_lignes();
    for (int i = debut; i >= 0 && i < n; i += pas) {
        if (!s->ligne_valide(i)) continue;
        for (const char* colonne : {"60", "62"})
            for (const std::string& partie : parties(i, colonne)) {
                // The parser looks up neighbours through the context's line, so it is moved to the
                // line examined and put back before any return.
                codif_contexte.ligne = i;
                codif_elem e = codif_elem_cree(i, colonne, partie);
                codif_interprete(e, 0);
                codif_contexte.ligne = garde;
                // Validity is not tested: in mode 0 the options are not read, so a sound line
                // often has no length yet.
                if (e.genre == 3 && e.no_ligne_texte == numero && (direction != -2 || e.fd)) return i;
            }
    }
    return -1;
}
