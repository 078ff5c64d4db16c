// Boundary-marker numbers: slots, indexes and the two numbering passes.
#include "wyn/cadastre/TressalonBornes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Clamped before narrowing, so an index too large stays at the limit instead of wrapping to a
// negative one.
int16_t borne16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// The integer a text starts with, as atoi reads it (blanks, a sign, at
// most a few digits here: the text is at most 3 characters).
int entier(std::string_view t)
{
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool moins = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) moins = t[i++] == '-';
    int v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9' && v < 100000000; ++i) v = v * 10 + (t[i] - '0');
    return moins ? -v : v;
}

}  // namespace

bool borne_numero_existant(std::string_view texte, int& indice, int& case_no)
{
    if (texte.size() != 7) return false;
    // Skips three digits and the letter: "012A002" gives index 2 and slot 12, "003A001" gives
    // index 1 and slot 1003.
    indice = entier(texte.substr(4));
    int tete = 0;
    for (size_t i = 0; i < texte.size() && texte[i] >= '0' && texte[i] <= '9'; ++i) tete = tete * 10 + (texte[i] - '0');
    // The remainder is compared with 0, not 1, because a negative odd index leaves -1.
    case_no = tete % 1000 + (indice % 2 != 0 ? 1000 : 0);
    return true;
}

int bornes_case(double pk)
{
    // Written as a negated range so that NaN is refused too, before the cast; -0.5 gives -1, not
    // slot 0.
    if (!(pk >= 0 && pk < kBornesCases)) return -1;
    return static_cast<int>(pk);
}

std::string bornes_format(int case_no, char lettre, int indice)
{
    char t[32];
    std::snprintf(t, sizeof t, "%03d%c%03d", case_no % 1000, lettre, indice);
    return t;
}

CPoint3d bornes_position(const CPoint3d& insertion, double gisement)
{
    const double a = gisement + kPi / 2;
    return {insertion.x + 1.6 * std::cos(a), insertion.y + 1.6 * std::sin(a), insertion.z};
}

void bornes_table_lit(int16_t table[kBornesCases], int case_no, int indice)
{
    if (case_no < 0 || case_no >= kBornesCases) return;
    table[case_no] = std::max(table[case_no], borne16(indice));
}

double bornes_sous_ligne(const CPoint3d& point, const CPoint3d& p, double r)
{
    // -2 x the signed area of (point, p, p + direction).
    const double ux = std::cos(r), uy = std::sin(r);
    const double ax = p.x - point.x, ay = p.y - point.y;
    // The direction has length 1, so the cross product is a distance: with p at the origin and r =
    // 0, the point (0, -2) gives +2.
    return -(ax * uy - ay * ux);
}

int bornes_numerote(std::vector<borne_no>& bornes, int16_t table[kBornesCases], char lettre)
{
    // Makes each slot's chainages contiguous for the first pass; stability keeps equal chainages
    // in insertion order, hence their numbers repeatable.
    std::stable_sort(bornes.begin(), bornes.end(), [](const borne_no& a, const borne_no& b) { return a.pk < b.pk; });
    int erreurs = 0, rang = 0;
    // The order matters: the first pass raises the table with the numbers it gives, and the second
    // continues from there.
    for (int passe = 0; passe < 2; ++passe) {
        const borne_no* precedent = nullptr;
        int case_courante = -1;
        int compteur = 0;
        bool i_vu = false;
        for (borne_no& b : bornes) {
            const bool existant = b.drapeaux & (BORNE_NUMERO | BORNE_INDICE_I);
            if (existant != (passe == 0)) continue;
            b.numero.clear();
            b.erreur = false;
            b.ordre = -1;
            const int c = b.case_no;
            if (c < 0 || c >= kBornesCases) {
                b.erreur = true;
                b.ordre = rang++;
                ++erreurs;
                continue;
            }
            if (passe == 0) {
                if (c != case_courante) {
                    case_courante = c;
                    // The step of 2 below makes the first expected index 1 above slot 1000, and 2
                    // otherwise.
                    compteur = c < 1001 ? 0 : -1;
                    i_vu = false;
                }
                compteur += 2;
                if (b.drapeaux & BORNE_INDICE_I) i_vu = true;
                // An index at or above the expected one keeps its number, and the count resumes
                // from it. A lower one is renumbered only once an "i" marker was met in the slot:
                // 012A002, "i", 012A004 leave the first as is, then give 012A004 and 012A006.
                if (b.indice >= compteur) {
                    compteur = b.indice;
                    continue;
                }
                if (!i_vu) continue;
            } else {
                // Continues after the slot's highest index, so gaps are not refilled.
                compteur = table[c] + 2;
            }
            // Restores the side's parity: an empty table entry gives 2, brought down to 1 in slot
            // 1003; an entry of 3 in slot 12 gives 5, raised to 6.
            if (c > 1000 && compteur % 2 == 0) --compteur;
            if (c < 1000 && compteur % 2 != 0) ++compteur;
            compteur = std::clamp(compteur, -32768, 32767);
            table[c] = std::max(table[c], borne16(compteur));
            b.numero = bornes_format(c, lettre, compteur);
            // A renumbered marker keeps the survey letter of its old number; position 3 follows
            // the three slot digits.
            if (b.indice > 0 && b.ancien.size() > 3) b.numero[3] = b.ancien[3];
            // The number is still given, only flagged. precedent is the last marker numbered in
            // this pass, not one that kept its number.
            if ((b.drapeaux & BORNE_HORS_AXE) ||
                (precedent && precedent->position.dist2dTo(b.position) < 0.001 &&
                 std::fabs(precedent->pk - b.pk) < 0.0001))
                b.erreur = true;
            if (b.erreur) ++erreurs;
            b.ordre = rang++;
            precedent = &b;
        }
    }
    return erreurs;
}
