/*
 * Selects the outlines of a text that touch a box, and turns a region of doubles into such a box.
 * FilterMinMaxObj cuts the text at each '}' and passes the bounds of one object to objetTouche,
 * which reads its points in one pass and tests each against Boite as it comes. Both work on a view
 * of the caller's string, so the kept objects gather in a second string that replaces it only at
 * the end.
 */
#include "tavikgen/office/FiltreObjets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

// Low enough that a first point plus an offset, at most 2e15, stays far inside 64 bits.
constexpr std::int64_t kLimite = 1'000'000'000'000'000;  // 1e15

// A whole number at p (blanks, a sign, digits); 0 when none. p is left
// after what was read.
std::int64_t litEntier(std::string_view t, size_t& p)
{
    const char* c = t.data() + p;
    const char* const e = t.data() + t.size();
    while (c < e && (*c == ' ' || *c == '\t')) ++c;
    bool negatif = false;
    if (c < e && (*c == '-' || *c == '+')) negatif = *c++ == '-';
    std::int64_t v = 0;
    // Characters below '0' wrap to large unsigned values, so one comparison tests for a digit.
    // Digits past the limit are still consumed, which leaves p after the whole number.
    for (unsigned d; c < e && (d = static_cast<unsigned char>(*c) - '0') < 10; ++c)
        if (v < kLimite) v = v * 10 + d;
    p = static_cast<size_t>(c - t.data());
    v = std::min(v, kLimite);
    return negatif ? -v : v;
}

struct Boite {
    std::int64_t xmin, ymin, xmax, ymax;
    bool contient(std::int64_t x, std::int64_t y) const
    {
        return xmin <= x && x <= xmax && ymin <= y && y <= ymax;
    }
    // The segment crosses the box from below to above.
    bool traverse(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) const
    {
        // The ranges are compared, not the line itself. For a box from 0 to 10, the segment (5,-5)
        // to (5,15) passes and (-5,5) to (15,5) does not.
        return std::min(ax, bx) < xmax && std::max(ax, bx) > xmin && std::min(ay, by) < ymin &&
               std::max(ay, by) > ymax;
    }
};

constexpr size_t kNon = std::string_view::npos;

// A mark counts only at position 11 or later.
bool marqueValide(size_t pos) { return pos != kNon && pos > 10; }

bool objetTouche(std::string_view t, size_t debut, size_t fin, const Boite& b)
{
    size_t pv = t.find(';', debut);
    if (pv == kNon) return false;
    size_t p = pv + 1;
    std::int64_t x0 = 0, y0 = 0, px = 0, py = 0, dx = 0, dy = 0;
    int n = 0;
    for (;;) {
        // One pass: the numbers hold no '!', so the mark ends them when it
        // follows at once; else it is searched from there.
        size_t c = p;
        std::int64_t x = litEntier(t, c);
        std::int64_t y = 0;
        if (c < t.size() && t[c] == ',') {
            ++c;
            y = litEntier(t, c);
        }
        const size_t q = c < t.size() && t[c] == '!' ? c : t.find('!', c);
        if (!marqueValide(q) || q >= fin) break;
        if (n == 0) {
            x0 = x;
            y0 = y;
        } else {
            // Offsets count from the first point, not the previous one: "100,200!10,0!10,10!"
            // gives 110,200 then 110,210.
            x += x0;
            y += y0;
        }
        if (b.contient(x, y)) return true;
        if (n > 0 && b.traverse(px, py, x, y)) return true;
        px = x;
        py = y;
        dx = x;
        dy = y;
        ++n;
        p = q + 1;
    }
    return n >= 2 && b.traverse(x0, y0, dx, dy);
}

}  // namespace

int FilterMinMaxObj(std::string& objet, const long* boite, int garder)
{
    if (!boite) return 1;
    Boite b{boite[0], boite[1], boite[2], boite[3]};
    const std::string_view t(objet);
    std::string garde;
    int compte = 0;
    size_t debut = 0;
    while (debut < t.size()) {
        size_t fin = t.find('}', debut);
        if (!marqueValide(fin)) {
            fin = t.size();
            if (t.size() <= debut + 10) break;
        }
        if (objetTouche(t, debut, fin, b)) {
            ++compte;
            if (garder) garde.append(t.substr(debut, fin - debut + 1));
        }
        debut = fin + 1;
    }
    // With no object touching, the text becomes empty.
    if (garder) objet = std::move(garde);
    return compte;
}

bool BoiteRegion(const double* box, long out[4])
{
    if (!box) return false;
    long v[4];
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(box[i])) return false;
        v[i] = static_cast<long>(std::trunc(std::clamp(box[i], -1e15, 1e15)));
    }
    // Corners 10,20,0,5 become 0,5,10,20.
    out[0] = std::min(v[0], v[2]);
    out[1] = std::min(v[1], v[3]);
    out[2] = std::max(v[0], v[2]);
    out[3] = std::max(v[1], v[3]);
    return true;
}
