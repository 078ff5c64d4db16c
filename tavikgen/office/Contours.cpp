/*
 * Converts between texts and the geometry of outlines and page layouts. LitListeMiseEnPage splits
 * a list into lines and has LitLigneMiseEnPage read each layout; CoinsMiseEnPage turns a layout
 * into four corners, and ContourMiseEnPage writes them in the "header;x,y;" form that
 * ConstruitContour reads. That header carries the mark _TL_, which ConstruitContour replaces with
 * the line type it is given. The functions share no state.
 */
#include "tavikgen/office/Contours.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tavikgen/frame/Textes.h"

namespace {

using textes::sansBlancs;

// An integer as sscanf's %d reads it (blanks skipped, optional sign), kept
// in 32 bits; false when none.
bool entier(std::string_view s, std::size_t& i, long& v)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    bool moins = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) moins = s[i++] == '-';
    const std::size_t debut = i;
    long long n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // n stops growing before it can overflow, but the remaining digits are still consumed, so
        // i ends after the number. "-9999999999" gives -2147483647.
        if (n < 100000000000LL) n = n * 10 + (s[i] - '0');
        ++i;
    }
    if (i == debut) return false;
    if (n > 2147483647LL) n = 2147483647LL;
    v = static_cast<long>(moins ? -n : n);
    return true;
}

// A number in the C form at s[i] (blanks first), whatever the locale;
// false when none.
bool reel(std::string_view s, std::size_t& i, double& v)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t j = i;
    // from_chars does not accept a leading '+'.
    if (j < s.size() && s[j] == '+') ++j;
    const auto r = std::from_chars(s.data() + j, s.data() + s.size(), v);
    if (r.ec != std::errc()) return false;
    i = static_cast<std::size_t>(r.ptr - s.data());
    return true;
}

}  // namespace

std::string TypeLigneContour(std::string_view combo)
{
    if (combo.empty()) return "SG_AUTRE";
    const std::size_t barre = combo.find('|');
    // "ABC|text" gives "ABC"; a text that starts with the bar is kept whole.
    if (barre != std::string_view::npos && barre > 0) combo = combo.substr(0, barre);
    return std::string(combo);
}

// Appends to out and returns the number of points. The first point is written as it is, the others
// as offsets from that first one, not from their predecessor: "H;100,200;110,205;" gives
// "H;100,200!10,5!" and 2. Without a ';' nothing is appended; with a header but no points, the
// header alone is.
int ConstruitContour(std::string_view input, std::string_view typeLigne, long box[4], std::string& out)
{
    const std::size_t pv = input.find(';');
    if (pv == std::string_view::npos) return 0;
    std::string entete(input.substr(0, pv + 1));
    // Stepping over the inserted text keeps a line type that itself contains _TL_ from being
    // replaced endlessly.
    for (std::size_t k = 0; (k = entete.find("_TL_", k)) != std::string::npos; k += typeLigne.size())
        entete.replace(k, 4, typeLigne);
    std::string points;
    int n = 0;
    long x0 = 0, y0 = 0;
    std::size_t i = pv + 1;
    for (;;) {
        long x = 0, y = 0;
        std::size_t j = i;
        // A point that does not read ends the outline; those before it are kept.
        if (!entier(input, j, x) || j >= input.size() || input[j] != ',') break;
        ++j;
        if (!entier(input, j, y)) break;
        if (n == 0) x0 = x, y0 = y;
        char buf[48];
        std::snprintf(buf, sizeof buf, "%ld,%ld!", n ? x - x0 : x, n ? y - y0 : y);
        points += buf;
        // Two zeros mark a box not yet set; otherwise the box (xmin, ymin, xmax, ymax) is widened,
        // so one box can span several calls.
        if (box[0] == 0 && box[1] == 0) {
            box[0] = box[2] = x;
            box[1] = box[3] = y;
        } else {
            if (x < box[0]) box[0] = x;
            if (y < box[1]) box[1] = y;
            if (x > box[2]) box[2] = x;
            if (y > box[3]) box[3] = y;
        }
        ++n;
        // The next point follows the ';' that ends this one.
        while (j < input.size() && input[j] != ';') ++j;
        if (j >= input.size()) break;
        i = j + 1;
    }
    out += entete + points;
    return n;
}

// "ABCD500;Plan:INS,10,20,100,21,29.7" gives scale 500, name "Plan", position 10,20, angle 100,
// width 21 and height 29.7. out is reset early, so a false result may leave it partly filled.
bool LitLigneMiseEnPage(std::string_view ligne, MiseEnPage& out)
{
    if (ligne.size() < 10) return false;
    out = MiseEnPage{};
    std::size_t i = 4;
    if (!reel(ligne, i, out.echelle)) out.echelle = 0;
    const std::size_t pv = ligne.find(';');
    if (pv != std::string_view::npos) {
        const std::size_t dp = ligne.find(':', pv + 1);
        out.nom = std::string(ligne.substr(pv + 1, dp == std::string_view::npos ? std::string_view::npos : dp - pv - 1));
    }
    const std::size_t ins = ligne.find("INS,");
    if (ins == std::string_view::npos) return false;
    double* const champs[] = {&out.x, &out.y, &out.angle, &out.largeur, &out.hauteur};
    i = ins + 4;
    for (int k = 0; k < 5; ++k) {
        // "INS," already ends with the comma before the first number.
        if (k && (i >= ligne.size() || ligne[i++] != ',')) return false;
        if (!reel(ligne, i, *champs[k])) return false;
    }
    return out.hauteur > 0;
}

ListeMiseEnPage LitListeMiseEnPage(std::string_view texte)
{
    ListeMiseEnPage r;
    std::string t(texte);
    t += "\r\n";
    for (std::size_t a = 0; a < t.size();) {
        std::size_t b = t.find('\n', a);
        if (b == std::string::npos) b = t.size();
        std::string_view ligne(t.data() + a, b - a);
        a = b + 1;
        if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
        // The first empty line ends the list, whatever follows; lines that are not layouts are
        // skipped.
        if (ligne.empty()) break;
        if (ligne.size() >= 11) {
            std::string tete(ligne.substr(0, 11));
            for (char& c : tete) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (tete == "PROJECTION=") {
                r.projectionDonnee = true;
                r.projection = std::string(sansBlancs(ligne.substr(11)));
                continue;
            }
        }
        MiseEnPage m;
        if (LitLigneMiseEnPage(ligne, m)) r.pages.push_back(m);
    }
    return r;
}

std::string LigneMiseEnPage(const std::string& nom, const std::string& a, const std::string& b, const std::string& c)
{
    // c comes first, so that nom lies between ';' and ':', where LitLigneMiseEnPage looks for it.
    return c + ";" + nom + ":" + a + "\t" + b + "\r\n";
}

std::string TexteMiseEnPages(const std::string& projection, const std::vector<std::string>& champs)
{
    std::string texte = "PROJECTION=" + projection + "\r\n";
    // A single layout is listed too.
    for (std::size_t k = 0; k + 5 <= champs.size(); k += 5)
        if (champs[k + 1] != "DER$") texte += LigneMiseEnPage(champs[k + 1], champs[k + 2], champs[k + 3], champs[k + 4]);
    return texte;
}

void CoinsMiseEnPage(const MiseEnPage& m, const double p1[2], double coins[4][2])
{
    // Angles are in grads, 400 to a turn, and 100 lays the width along X. With scale 500, width
    // 20, height 30 and p1 at 1000,2000, the factor is 5 and the corners are 1000,2000, then
    // 1000,2150, 1100,2150 and 1100,2000: in order round the rectangle.
    const double a = (m.angle - 100.0) * M_PI / 200.0;
    const double s = std::sin(a) * m.echelle / 100.0, c = std::cos(a) * m.echelle / 100.0;
    coins[0][0] = p1[0];
    coins[0][1] = p1[1];
    coins[1][0] = p1[0] - s * m.hauteur;
    coins[1][1] = p1[1] + c * m.hauteur;
    coins[2][0] = coins[1][0] + c * m.largeur;
    coins[2][1] = coins[1][1] + s * m.largeur;
    coins[3][0] = p1[0] + c * m.largeur;
    coins[3][1] = p1[1] + s * m.largeur;
}

std::string ContourMiseEnPage(const std::string& nom, const double coins[4][2])
{
    std::string r = "M,_TL_,0," + nom + ";";
    for (int k = 0; k < 4; ++k) {
        char buf[96];
        // Rounded to whole numbers because ConstruitContour stops at a decimal point.
        std::snprintf(buf, sizeof buf, "%.0f,%.0f;", coins[k][0], coins[k][1]);
        r += buf;
    }
    return r;
}

double TailleZoom(long xmin, long ymin, long xmax, long ymax)
{
    // Converting to double before subtracting avoids integer overflow. An extent of 100 by 40
    // gives 150; one under 30 gives 0.
    const double e = std::fmax(std::fabs(static_cast<double>(xmax) - xmin), std::fabs(static_cast<double>(ymax) - ymin));
    return e < 30 ? 0 : 1.5 * e;
}
