// Attributes, texts and memory zones of entity records (records only; the
// drawing side is in AttributsAcad.cpp).
#include "wyn/channels/Attributs.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/script/B2cListes.h"

namespace {

// Edits entity records in memory: it finds and fills attributes, rewrites the numbers inside
// labels, turns attributes into texts and texts into multiline texts, and loads a record from a
// flat zone. Attributes are reached by walking the chain of records from the one given up to the
// principal record's proprio, which is itself examined before the walk stops. Surface labels pass
// through the number replacement, so the wording around the number survives. Nothing here writes
// to the drawing; a caller that wants the change there must pass the record on.
constexpr double pi = 3.14159265358979323846;

// A record counts as live only with both the mark and a nonzero genre; the public functions test
// this before touching other fields.
bool vivant(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT && r->genre != 0;
}

// _RVIDE is a stored marker, not a computed value, so exact comparison is right.
bool vide(double v)
{
    return v == _RVIDE;
}

// Formatting with the C rules whatever the process locale.
std::string format(const char* f, double v)
{
    return fundal::formatC(f, v);
}

// Halves go away from zero. For 12.346 and n = 2: 1234.6 becomes 1235, giving 12.35.
double arrondi(double v, int n)
{
    const double f = std::pow(10.0, n);
    return std::round(v * f) / f;
}

}  // namespace

// The tag is compared without regard to case, and the search starts at r itself, so attributes
// placed before r in the chain are not seen. Null comes back for a dead record, a null tag or no
// match.
_UENT* e_attrib_cherche(_UENT* r, const char* tag)
{
    if (!vivant(r) || !tag) return nullptr;
    _UENT* m = e_principal(r);
    for (_UENT* s = r; s && vivant(s); s = s->suivant) {
        if (s->genre == 1 && s->type == T_ATTRIB && strcasecmp(s->e.bloc, tag) == 0) return s;
        if (s == m->proprio) break;
    }
    return nullptr;
}

_UENT* e_ajoute_attrib(_UENT* insert, const char* tag, const char* valeur, const double p[3], double hauteur,
                       double rotation, int horizontal, const char* style)
{
    if (!vivant(insert) || insert->genre != 1 || insert->type != T_INSERT) return nullptr;
    _UENT* a = e_ajoute(1, insert);
    if (!a) return nullptr;
    a->type = T_ATTRIB;
    // The writers trim names in place: copies.
    std::string t = tag ? tag : "", s = style ? style : "", v = valeur ? valeur : "";
    e_write(a, 2, t.data());
    if (!s.empty()) e_write(a, 7, s.data());
    e_write(a, 1, v.data());
    // Both points get the same position, because a justified text is placed by its second point
    // and a plain one by its first.
    for (int i = 0; i < 3; ++i) a->e.pts[0][i] = a->e.pts[1][i] = p[i];
    a->e.reels[2] = hauteur;
    a->e.reels[3] = 0.8;
    a->e.angles[0] = rotation;
    a->e.c70[2] = static_cast<int16_t>(horizontal);
    // This flag announces that attributes follow the insert; e_majalti passes over a record where
    // it is zero.
    insert->e.c66 = 1;
    return a;
}

// With n = -1, "Z=-3.20" and 1.5 give "Z=1.50": the sign belongs to the number and the two
// decimals are kept. A text without a digit gets the value appended, so "S = " becomes "S = 12"
// for 12 with n = 0.
int texte_nombre_maj(char* t, double v, int n, char separateur)
{
    if (!t || n > 256) return 0;
    const size_t longueur = strnlen(t, 256);
    size_t debut = 0;
    while (debut < longueur && !std::isdigit(static_cast<unsigned char>(t[debut]))) ++debut;
    size_t fin = debut;
    bool point = false;
    int anciennes = 0;
    while (fin < longueur) {
        const char c = t[fin];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (point) ++anciennes;
            // A separator is taken only once and only with a digit after it, so the full stop in
            // "lot 12." stays outside the number. When a separator is given, '.' is no longer
            // accepted in its place.
            ++fin;
        } else if (c && ((separateur && c == separateur) || (!point && c == '.' && !separateur)) &&
                   fin + 1 < longueur && std::isdigit(static_cast<unsigned char>(t[fin + 1])) && !point) {
            point = true;
            ++fin;
        } else {
            break;
        }
    }
    if (debut > 0 && debut < longueur && t[debut - 1] == '-') --debut;
    if (n == -1) n = point ? anciennes : 0;
    std::string nombre;
    // Fixed notation would need over 200 digits here, hence the exponent form.
    if (v >= 1e200) {
        nombre = format("%.2E", v);
    } else {
        char f[16];
        std::snprintf(f, sizeof f, "%%.%df", n);
        nombre = format(f, v);
    }
    // The C formatting yields a '.', so the separator asked for is put in afterwards.
    if (separateur && separateur != '.')
        for (char& c : nombre)
            if (c == '.') c = separateur;
    const std::string ancien(t + debut, fin - debut);
    // Callers take 0 to mean there is nothing to write back, so an identical number leaves the
    // text untouched.
    if (ancien == nombre) return 0;
    std::string nouveau(t, debut);
    nouveau += nombre;
    nouveau.append(t + fin, longueur - fin);
    // The caller's buffer has room for 256 characters; the cut at 255 leaves a place for the
    // terminator copied below.
    if (nouveau.size() > 255) nouveau.resize(255);
    std::memcpy(t, nouveau.c_str(), nouveau.size() + 1);
    return 1;
}

void texte_surface(char* t, size_t taille, const char* ancien, double s)
{
    if (!ancien || !*ancien) {
        std::snprintf(t, taille, "%s", format("S = %.0f", s).c_str());
        return;
    }
    // The number is replaced in a working copy, since texte_nombre_maj needs room for 256
    // characters whatever taille is. "S = 12.50 m2" with 130.256 becomes "S = 130.26 m2".
    char travail[300];
    std::snprintf(travail, sizeof travail, "%s", ancien);
    texte_nombre_maj(travail, s, -1, 0);
    std::snprintf(t, taille, "%s", travail);
}

// A quantity of 0 means "not supplied" and leaves its attributes alone. The result mixes a count
// in the low bits with the sur3D flags, so mask it before using it as a number.
int e_slv_attributs(_UENT* r, double surface, double longueur, double valeur, double surface_3d)
{
    if (!vivant(r)) return 0;
    _UENT* m = e_principal(r);
    int resultat = 0;
    for (_UENT* s = r; s && vivant(s); s = s->suivant) {
        if (s->genre == 1 && s->type == T_ATTRIB) {
            const char* tag = s->e.bloc;
            const char* ancien = s->e.texte ? s->e.texte : "";
            std::string nouveau;
            bool change = false;
            auto cm = [&](size_t n) { return strncasecmp(tag + n, "cm", 2) == 0; };
            char t[300];
            // This prefix must be tested before "sur", which would match it as well. The flags are
            // raised even when surface_3d is 0, so the caller learns that such an attribute
            // exists.
            if (strncasecmp(tag, "sur3D", 5) == 0) {
                resultat |= 0x100;
                if (cm(5)) resultat |= 0x200;
                if (surface_3d != 0) {
                    texte_surface(t, sizeof t, ancien, surface_3d);
                    nouveau = t;
                    change = true;
                }
            } else if (strncasecmp(tag, "sur", 3) == 0 && surface != 0) {
                // A "cm" tag scales lengths by 0.01 and surfaces by its square: 2500000 becomes
                // 250.
                const double f = cm(3) ? 0.01 : 1;
                texte_surface(t, sizeof t, ancien, surface * f * f);
                nouveau = t;
                change = true;
            } else if (strncasecmp(tag, "lon", 3) == 0 && longueur != 0) {
                const double f = cm(3) ? 0.01 : 1;
                // The whole text is replaced here, unlike a surface label: 1234.6 under a "cm" tag
                // gives "L = 12.35".
                nouveau = format("L = %.2f", arrondi(longueur * f, 2));
                change = true;
            } else if (strncasecmp(tag, "val", 3) == 0 && valeur != 0) {
                const double f = cm(3) ? 0.01 : 1;
                nouveau = format("V = %.0f", arrondi(valeur * f * f, 0));
                change = true;
            }
            if (change && std::strncmp(nouveau.c_str(), ancien, 100) != 0) {
                e_write(s, 1, nouveau.c_str());
                ++resultat;
            }
        }
        if (s == m->proprio) break;
    }
    return resultat;
}

// The nine attachments run row by row from top left, 1 to 3 being the top row and 7 to 9 the
// bottom. Thus (2, 3) gives 3, top right, and (1, 0) gives 8, bottom centre. A horizontal mode
// outside the known ones counts as left.
int texte_attachement(int h, int v)
{
    if (h == 4) return 5;
    if (h == 3 || h == 5) return 8;
    const int hh = h < 0 || h > 2 ? 0 : h;
    return v == 0 ? hh + 7 : v == 3 ? hh + 1 : hh + 4;
}

// With no target a new record is made; with the source as target the change is done in place. Both
// must be live TEXT or ATTRIB records, otherwise null is returned and nothing changes.
_UENT* e_vers_texte(_UENT* cible, _UENT* source)
{
    auto texte = [](const _UENT* r) {
        return vivant(r) && r->genre == 1 && (r->type == T_TEXT || r->type == T_ATTRIB);
    };
    if (!texte(source) || (cible && !texte(cible))) return nullptr;
    if (!cible) cible = e_copie(nullptr, source, 3);
    else if (cible != source) e_copie(cible, source, 3);
    if (!cible) return nullptr;
    // An ATTRIB keeps its vertical justification under code 74 and a TEXT under 73, so the value
    // moves down one slot; the attribute flags under 70 have no meaning in a TEXT.
    cible->e.c70[3] = cible->e.c70[4];
    cible->e.c70[4] = 0;
    cible->e.c70[0] = 0;
    cible->type = T_TEXT;
    return cible;
}

int e_texte_mtexte(_UENT* r, int drapeaux)
{
    if (!vivant(r) || r->genre != 1 || (r->type != T_TEXT && r->type != T_ATTRIB)) return 0;
    r->type = T_MTEXT;
    // The justification has to be read first, because the same slots are given their MTEXT meaning
    // further down.
    const int h = r->e.c70[2], v = r->e.c70[3];
    const bool a11 = !vide(r->e.pts[1][0]);
    double milieu[3];
    // The midpoint is taken before pts[0] is overwritten; computed later, it would collapse onto
    // the second point.
    for (int i = 0; i < 3; ++i) milieu[i] = a11 ? (r->e.pts[0][i] + r->e.pts[1][i]) / 2 : r->e.pts[0][i];
    if ((h > 0 || v > 0) && a11)
        for (int i = 0; i < 3; ++i) r->e.pts[0][i] = r->e.pts[1][i];
    // Aligned and fit texts span their two points, so they are anchored at the middle, replacing
    // the point chosen just above.
    if (h == 3 || h == 5)
        for (int i = 0; i < 3; ++i) r->e.pts[0][i] = milieu[i];
    r->e.c70[1] = static_cast<int16_t>(texte_attachement(h, v));
    // In an MTEXT, code 72 is the writing direction, and 5 takes it from the text style.
    r->e.c70[2] = 5;
    r->e.c70[3] = 0;
    std::string devant;
    if (drapeaux & 1) {
        const double w = r->e.reels[3], o = r->e.angles[1];
        if (!vide(o) && o != 0) devant += format("\\Q%.2f;", o);
        if (!vide(w) && w != 1) devant += format("\\W%.2f;", w);
    }
    r->e.angles[1] = 0;
    // Code 41 is a width factor in a TEXT but the frame width in an MTEXT; 0 means no line
    // wrapping. The old factor has already been read for the prefix: 0.8 gives "\W0.80;".
    r->e.reels[3] = 0;
    const std::string texte = devant + (r->e.texte ? r->e.texte : "");
    e_write(r, 1, texte.c_str());
    return 1;
}

namespace {

// On null, etat tells why: -1 when the fixed bytes show this is not a zone, -2 when the key leads
// to no live entity record.
_UENT* zoneRecord(const e_zone* z, int& etat)
{
    etat = 0;
    if (z->marque != 255 || std::memcmp(z->zero, "\0\0\0\0\0", 5) != 0) {
        etat = -1;
        return nullptr;
    }
    int64_t nom[2];
    if (b2c_ent_charge(z->cle, nom) != 1) {
        etat = -2;
        return nullptr;
    }
    auto* r = static_cast<_UENT*>(eh_record(nom));
    if (!vivant(r) || r->genre != 1) {
        etat = -2;
        return nullptr;
    }
    return r;
}

// The fields are padded with blanks and need not end in a zero, so copying stops at a blank, a
// zero or 8 characters: "MUR     " gives "MUR".
void nomZone(_UENT* r, int code, const char (&champ)[8])
{
    char t[9];
    size_t n = 0;
    while (n < 8 && champ[n] && champ[n] != ' ') {
        t[n] = champ[n];
        ++n;
    }
    t[n] = 0;
    e_write(r, code, t);
}

}  // namespace

int e_vers_zone(e_zone* z)
{
    if (!z) return -2;
    int64_t nom[2];
    b2c_ent_charge(z->cle, nom);
    return -2;
}

int e_depuis_zone(const e_zone* z)
{
    if (!z) return -1;
    int etat = 0;
    _UENT* r = zoneRecord(z, etat);
    if (!r) return etat;
    // An out-of-range type leaves the record's own type in place.
    if ((z->type >= 1 && z->type < nb_ent_types) || z->type == T_AUTRE) r->type = static_cast<int8_t>(z->type);
    r->e.c62 = z->couleur;
    nomZone(r, 8, z->calque);
    nomZone(r, 7, z->style);
    nomZone(r, 2, z->bloc);
    nomZone(r, 6, z->ltype);
    r->e.c66 = z->c66;
    r->e.c70[1] = z->c71;
    r->e.c70[2] = z->c72;
    r->e.c70[0] = z->c70;
    r->e.c70[3] = z->c73;
    r->e.c70[4] = z->c74;
    for (int i = 0; i < 3; ++i) {
        r->e.pts[0][i] = z->p10[i];
        r->e.pts[1][i] = z->p11[i];
    }
    for (int i = 0; i < 4; ++i) r->e.reels[2 + i] = z->reels[i];
    // Grads clockwise from north become radians counterclockwise from east: 0 gives pi/2, 100
    // gives 0. The result is not normalised, so 300 gives -pi.
    r->e.angles[0] = (100 - z->orientation) * pi / 200;
    r->e.angles[1] = z->c51 * pi / 200;
    r->e.reels[0] = z->c38;
    r->e.reels[1] = z->c39;
    return 1;
}
