// Scan-line hatching of closed rings: crossings kept in fixed blocks,
// sorted once, paired in one pass.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "fundal/geometry/CArc3d.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/styles/hachures.h"

namespace {

constexpr double kDemiPi = 1.57079632679489661923;
constexpr std::size_t kParBloc = 100;
constexpr std::size_t kBlocsTropSerres = 1000;

double trunc4(double x) { return std::floor(x * 10000) * 0.0001; }

// The crossing store: blocks of 100 points that never move once written,
// so that the index can point into them.
class Reserve {
public:
    explicit Reserve(hachures_calcul& c) : c_(c) {}
    // false once the cap is reached.
    bool ajoute(double X, double Y, double z)
    {
        if (c_.croisements >= c_.plafond) {
            c_.plafonne = true;
            return false;
        }
        if (n_ == kParBloc || blocs_.empty()) {
            blocs_.push_back(std::make_unique<std::array<hachure_croisement, kParBloc>>());
            n_ = 0;
            ++c_.blocs;
            if (c_.blocs == kBlocsTropSerres)
                dpri("\nProbleme de hachures trop serrées sur Tligne:%s", c_.nom_ligne ? c_.nom_ligne : "");
        }
        hachure_croisement& h = (*blocs_.back())[n_++];
        h = {X, Y, z};
        index_.push_back(&h);
        ++c_.croisements;
        return true;
    }
    // Ascending X, then ascending Y, two coordinates within 5e-5 counting
    // as equal; equal points keep their order of arrival.
    const std::vector<const hachure_croisement*>& trie()
    {
        std::stable_sort(index_.begin(), index_.end(), [](const hachure_croisement* a, const hachure_croisement* b) {
            if (a->X < b->X - 5e-5) return true;
            if (a->X > b->X + 5e-5) return false;
            return a->Y < b->Y - 5e-5;
        });
        return index_;
    }

private:
    hachures_calcul& c_;
    std::vector<std::unique_ptr<std::array<hachure_croisement, kParBloc>>> blocs_;
    std::size_t n_ = 0;
    std::vector<const hachure_croisement*> index_;
};

bool calcule(const std::vector<const CPolyArc3D*>& anneaux, hachures_calcul& c, Reserve& reserve)
{
    c.croisements = c.blocs = 0;
    c.plafonne = false;
    const double pas = c.espacement;
    if (!(pas > 0) || !std::isfinite(pas)) return true;
    // A phase of a whole spacing or more (or below 0) would leave out the
    // first lines of some segments and not of others: the same lines with
    // the phase brought into [0, spacing).
    double phase = std::isfinite(c.phase) ? std::fmod(c.phase, pas) : 0;
    if (phase < 0) phase += pas;
    const double phi = kDemiPi - c.angle, s = std::sin(phi), co = std::cos(phi);
    c.x0 = c.y0 = 0;
    if (!anneaux.empty() && anneaux[0] && anneaux[0]->head()) {
        const CPoint3d& p = anneaux[0]->head()->m_Pt;
        if (std::fabs(p.x - c.x0) > 10000) {
            c.x0 = std::floor(p.x / 10000 + 0.5) * 10000;
            c.y0 = std::floor(p.y / 10000 + 0.5) * 10000;
        }
    }
    const double x0 = c.x0, y0 = c.y0;
    auto tourne = [&](const CPoint3d& p) {
        return CPoint3d((p.x - x0) * co - (p.y - y0) * s, (p.y - y0) * co + (p.x - x0) * s, p.z);
    };
    for (const CPolyArc3D* a : anneaux) {
        if (!a || a->nbVertex() < 2) continue;
        const CPolyVertex* v = a->head();
        for (int i = 0; i < a->nbVertex() && v; ++i) {
            const CPolyVertex* w = v->next() ? v->next() : a->head();
            const CPoint3d p1 = tourne(v->m_Pt), p2 = tourne(w->m_Pt);
            const double xmin = std::min(p1.x, p2.x), xmax = std::max(p1.x, p2.x);
            const CPolyVertex* suivant = v->next();
            // An arc reaches beyond its chord by up to its sagitta: an arc
            // whose chord runs along the hatch lines still crosses them.
            const double f = v->m_Bulge != 0 ? std::fabs(v->m_Bulge) * std::hypot(p2.x - p1.x, p2.y - p1.y) / 2 : 0;
            if (xmax - xmin + 2 * f < 0.0001 || (xmax - xmin + 2 * f) / pas > 100000) {
                v = suivant;
                continue;
            }
            bool droit = v->m_Bulge == 0;
            CArc3d arc;
            if (!droit) {
                arc.set(p1, p2, v->m_Bulge);
                droit = arc.m_Bulge == 0;
            }
            if (droit) {
                for (double k = std::floor(xmin / pas);; k += 1) {
                    const double X = k * pas + phase;
                    if (!(X < xmax)) break;
                    if (X < xmin) continue;
                    const double t = (X - p1.x) / (p2.x - p1.x);
                    if (!reserve.ajoute(trunc4(X), p1.y + t * (p2.y - p1.y), p1.z + t * (p2.z - p1.z))) return false;
                }
            } else {
                const double fl = arc.fleche(), cx = arc.m_Centre.x, cy = arc.m_Centre.y, r = arc.m_Rayon;
                const double alpha = arc.acentre(), beta0 = arc.m_GisDebut;
                const double lo = std::max(cx - r + 1e-6, xmin - fl), hi = std::min(cx + r - 1e-6, xmax + fl);
                for (double k = std::floor(lo / pas);; k += 1) {
                    const double X = k * pas + phase;
                    if (!(X < hi)) break;
                    if (!(X > lo)) continue;
                    const double t = std::acos(std::clamp((X - cx) / r, -1.0, 1.0));
                    for (const double ang : {t, -t}) {
                        double beta = arc.m_Bulge > 0 ? ang + kDemiPi : ang - kDemiPi;
                        if (!arc.gis_sur_arc(beta, 0)) continue;
                        const double z = p1.z + (beta - beta0) * (p2.z - p1.z) / alpha;
                        if (!reserve.ajoute(trunc4(X), cy + r * std::sin(ang), z)) return false;
                    }
                }
            }
            v = suivant;
        }
    }
    return true;
}

}  // namespace

bool hachures_croisements(const std::vector<const CPolyArc3D*>& anneaux, hachures_calcul& c,
                          std::vector<hachure_croisement>& croisements)
{
    croisements.clear();
    Reserve reserve(c);
    if (!calcule(anneaux, c, reserve)) return false;
    for (const hachure_croisement* h : reserve.trie()) croisements.push_back(*h);
    return true;
}

bool hachures_segments(const std::vector<const CPolyArc3D*>& anneaux, hachures_calcul& c,
                       std::vector<hachure_segment>& segments)
{
    segments.clear();
    Reserve reserve(c);
    if (!calcule(anneaux, c, reserve)) {
        dpri("\nHachures abandonnées : plus de %zu intersections sur Tligne:%s", c.plafond,
             c.nom_ligne ? c.nom_ligne : "");
        return false;
    }
    const auto& index = reserve.trie();
    const double phi = kDemiPi - c.angle, s = std::sin(phi), co = std::cos(phi);
    auto plan = [&](double X, double Y, double z) { return CPoint3d(s * Y + co * X + c.x0, co * Y - s * X + c.y0, z); };
    for (std::size_t i = 0; i + 1 < index.size();) {
        const hachure_croisement &p = *index[i], &q = *index[i + 1];
        if (std::fabs(q.X - p.X) > 1e-5) {
            ++i;  // p has no partner on its line
            continue;
        }
        const double yp = p.Y + c.retrait, yq = q.Y - c.retrait;
        // A reversed pair (a place narrower than twice the retreat) and a
        // piece under 0.001 draw nothing.
        if (yq - yp >= 0.001) segments.push_back({plan(p.X, yp, p.z), plan(q.X, yq, q.z)});
        i += 2;
    }
    return true;
}
