/*
 * Matches a text to the nearest object by measuring gaps in the text's own rotated frame. The
 * constructor sorts the objects into a uniform grid, and choisit walks the cells within
 * alti_portee of the text and lets alti_ecart judge each object found there. The index holds a
 * reference to the caller's list and stores places in it, so that list must outlive the index and
 * stay unchanged.
 */
#include "wyn/drafting/AltiRecherche.h"

#include <algorithm>
#include <cmath>

#include "fundal/geometry/CPoint3d.h"

bool alti_ecart(const AltiCible& o, const AltiTexte& t, double distance, bool altitude, double& ecart)
{
    const double dx = o.x - t.x, dy = o.y - t.y;
    if (std::fabs(dx) > 20 * t.h || std::fabs(dy) > 20 * t.h) return false;
    double d = 0;
    const double b = CPoint3d(t.x, t.y, 0).gisTo(CPoint3d(o.x, o.y, 0), &d);
    const double a = b - t.rotation, u = d * std::cos(a), v = d * std::sin(a);
    const double limite = distance * t.h;
    // The gap is signed and is 0 inside the extent: with a width of 10, u = 13 gives 3 and u = -2
    // gives -2.
    const double eu = u <= 0 ? u : u >= t.largeur ? u - t.largeur : 0;
    if (std::fabs(eu) > limite) return false;
    const double ev = v <= 0 ? v : v >= t.haut ? v - t.haut : 0;
    if (std::fabs(ev) > limite) return false;
    double g = std::sqrt(eu * eu + ev * ev);
    // Altitudes more than 0.02 apart reject the object. Under 0.011 the gap is divided by six, so
    // an object 3 away competes as if it were 0.5 away; in between, the gap stands as measured.
    if (altitude && o.z != 0) {
        const double ecart_z = std::fabs(t.altitude - o.z);
        if (ecart_z > 0.02) return false;
        if (ecart_z < 0.011) g /= 6;
    }
    ecart = g;
    return true;
}

// Works on the text's axes, not the drawing's. An object below the baseline gives N and one above
// the height S; one before the start gives E and one past the width O. Below and before the start
// gives "NE", and within the extent the string is empty.
std::string alti_lettres(const AltiCible& o, const AltiTexte& t)
{
    double d = 0;
    const double b = CPoint3d(t.x, t.y, 0).gisTo(CPoint3d(o.x, o.y, 0), &d);
    const double a = b - t.rotation, u = d * std::cos(a), v = d * std::sin(a);
    std::string l;
    if (v < 0) l += 'N';
    else if (v > t.haut) l += 'S';
    if (u < 0) l += 'E';
    else if (u > t.largeur) l += 'O';
    return l;
}

// The diagonal covers the allowed zone whatever the rotation. With h = 2, an extent of 10 by 2 and
// a distance of 1, it is hypot(12, 4), about 12.65, well under the limit of 40.
double alti_portee(const AltiTexte& t, double distance)
{
    const double m = distance * t.h;
    return std::min(20 * t.h, std::hypot(t.largeur + m, t.haut + m));
}

AltiIndex::AltiIndex(const std::vector<AltiCible>& cibles, double cellule) : cibles_(cibles)
{
    if (cibles.empty()) return;
    double x1 = cibles[0].x, y1 = cibles[0].y;
    x0_ = x1, y0_ = y1;
    for (const AltiCible& c : cibles) {
        x0_ = std::min(x0_, c.x), y0_ = std::min(y0_, c.y);
        x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
    }
    pas_ = cellule > 0 && std::isfinite(cellule) ? cellule : 1;
    // At most about four cells per object.
    const double limite = 4.0 * static_cast<double>(cibles.size()) + 16;
    // Doubling the cell shrinks the grid until it fits. 100 objects over 1000 by 1000 allow 416
    // cells: a side of 10 goes to 20, 40, then 80, which gives 13 by 13.
    for (;;) {
        const double nx = std::floor((x1 - x0_) / pas_) + 1, ny = std::floor((y1 - y0_) / pas_) + 1;
        if (nx * ny <= limite) {
            nx_ = static_cast<int64_t>(nx), ny_ = static_cast<int64_t>(ny);
            break;
        }
        pas_ *= 2;
    }
    // A counting sort: counts are stored one place further on, so after the running sum cell c
    // owns places_ from debuts_[c] up to debuts_[c + 1]. Counts of 2, 0, 3 give 0, 2, 2, 5.
    debuts_.assign(static_cast<size_t>(nx_ * ny_) + 1, 0);
    std::vector<uint32_t> cellules(cibles.size());
    for (size_t i = 0; i < cibles.size(); ++i) {
        const int64_t ix = static_cast<int64_t>((cibles[i].x - x0_) / pas_), iy = static_cast<int64_t>((cibles[i].y - y0_) / pas_);
        // The minimum keeps an object on the far edge inside the last cell if the division rounds
        // up.
        cellules[i] = static_cast<uint32_t>(std::min(iy, ny_ - 1) * nx_ + std::min(ix, nx_ - 1));
        ++debuts_[cellules[i] + 1];
    }
    for (size_t k = 1; k < debuts_.size(); ++k) debuts_[k] += debuts_[k - 1];
    places_.resize(cibles.size());
    std::vector<uint32_t> pos(debuts_.begin(), debuts_.end() - 1);
    for (size_t i = 0; i < cibles.size(); ++i) places_[pos[cellules[i]]++] = static_cast<uint32_t>(i);
}

int AltiIndex::choisit(const AltiTexte& t, double distance, bool altitude) const
{
    if (cibles_.empty()) return -1;
    const double q = alti_portee(t, distance);
    // Written as a negation so that NaN is refused along with negative reaches.
    if (!(q >= 0) || !std::isfinite(q)) return -1;
    // The clamp is done on the double, before the conversion, so a far coordinate cannot overflow
    // the integer.
    auto cell = [&](double v, double o, int64_t n) {
        const double c = std::floor((v - o) / pas_);
        return static_cast<int64_t>(std::clamp(c, 0.0, static_cast<double>(n - 1)));
    };
    if (t.x + q < x0_ || t.y + q < y0_ || t.x - q > x0_ + pas_ * static_cast<double>(nx_) ||
        t.y - q > y0_ + pas_ * static_cast<double>(ny_))
        return -1;
    const int64_t ix0 = cell(t.x - q, x0_, nx_), ix1 = cell(t.x + q, x0_, nx_);
    const int64_t iy0 = cell(t.y - q, y0_, ny_), iy1 = cell(t.y + q, y0_, ny_);
    double meilleur = 100000;
    int gagnant = -1;
    for (int64_t iy = iy0; iy <= iy1; ++iy)
        for (int64_t ix = ix0; ix <= ix1; ++ix) {
            const size_t c = static_cast<size_t>(iy * nx_ + ix);
            for (uint32_t k = debuts_[c]; k < debuts_[c + 1]; ++k) {
                const uint32_t i = places_[k];
                double g;
                if (!alti_ecart(cibles_[i], t, distance, altitude, g)) continue;
                // The smallest gap; on equal gaps the first in the list.
                if (g < meilleur || (g == meilleur && gagnant >= 0 && static_cast<int>(i) < gagnant)) {
                    meilleur = g;
                    gagnant = static_cast<int>(i);
                }
            }
        }
    // alti_ecart limits the gap on each axis separately, so a diagonal gap can still exceed the
    // limit; this last test refuses it.
    if (gagnant < 0 || meilleur > distance * t.h) return -1;
    return gagnant;
}

