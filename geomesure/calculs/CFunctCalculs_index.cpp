// The field book's index of a run of approximate coordinates and the
// recomputations it limits to the stations where something changed.
#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_set>

#include "geomesure/calculs/CDataStation.h"
#include "geomesure/calculs/IndexCarnet.h"
#include "geomesure/formats/TopoTrace.h"
#include "geomesure/tables/CLinesPoints.h"

namespace {

bool connu(double v) { return v != _RVIDE; }
// The letters of the counts, without a string search.
bool fca(char c) { return c == 'F' || c == 'C' || c == 'A'; }
// Adds the letter I, which is also the one revoit requires of a candidate, to the three letters a
// reference may have.
bool fcai(char c) { return fca(c) || c == 'I'; }

// Copies exactly m_Long characters, so that a line can be compared with itself before and after a
// pass.
std::string texte(const CLineCarnet* l) { return std::string(l->m_Buf, static_cast<std::size_t>(l->m_Long)); }

// Comparing bit patterns makes each change of a value count, even from 0 to -0, while an unchanged
// NaN still equals itself.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

}  // namespace

// Gives a point its number at the first request, equal to its place in points. Numbers do not
// change afterwards, so groups and sights can store them instead of pointers. A new point starts
// out marked for counting and without a table position.
int CFunctCalculs::IndexCarnet::numero(CLinePoint* p)
{
    const auto [it, nouveau] = numeros.try_emplace(p, static_cast<int>(points.size()));
    if (nouveau) points.push_back({p, {}, {}, true, -1});
    return it->second;
}

// Goes through the book once to link points, station groups and sights, so that later passes touch
// only what a change affects. A group is a station line followed by its sights. Returns false,
// with nothing built, when two points share a name.
bool CFunctCalculs::IndexCarnet::construit(CFunctCalculs& calcul)
{
    CLinesCarnet* carnet = calcul.pCarnet;
    std::unordered_set<std::string> noms;
    for (int i = 0; i < calcul.pPoints->GetSize(); ++i)
        if (!noms.insert(calcul.point(i)->m_Nom).second) return false;
    CDataStation st(calcul.pPoints);
    // The lines read here go into lignes_lues, which the later passes also hand to their readers.
    st.SetCache(&lignes_lues);
    int s = -1;
    const CLinePoint* station = nullptr;
    std::vector<int> remarques;
    std::unordered_map<const CLinePoint*, std::vector<int>> vues;
    std::vector<const CLinePoint*> ordre;
    // Closes a station by adding to each of its targets the station line, then the target's own
    // sights merged with the lines bearing a remark. Both lists are filled in book order, as
    // set_union requires. A station at 10, sights at 11 and 14 and a remark at 12 give 10, 11, 12,
    // 14.
    auto ferme = [&]() {
        for (const CLinePoint* q : ordre) {
            std::vector<int>& l = lignes[q];
            l.push_back(s);
            const std::vector<int>& v = vues[q];
            std::set_union(v.begin(), v.end(), remarques.begin(), remarques.end(),
                           std::back_inserter(l));
        }
        remarques.clear();
        vues.clear();
        ordre.clear();
    };
    // A point named twice by one group is listed once.
    auto nomme = [&](CLinePoint* q) {
        if (!q) return;
        const int k = numero(q);
        const int g = static_cast<int>(groupes.size()) - 1;
        std::vector<int>& de = points[static_cast<std::size_t>(k)].groupes;
        // Groups are built one after another, so looking at the last entry is enough to see
        // whether this point is already in the current group.
        if (de.empty() || de.back() != g) {
            de.push_back(g);
            groupes.back().points.push_back(k);
        }
    };
    bool avecStation = true;
    for (int i = 0; i < carnet->GetSize(); ++i) {
        CLineCarnet* l = calcul.ligne(i);
        if (!CDataStation::Retenue(l, avecStation) || (l->m_Type[0] != 'S' && l->m_Type[0] != 'V')) continue;
        if (l->m_Type[0] == 'S') {
            // Must run before s changes, since ferme still writes the line number of the station
            // that is ending.
            ferme();
            st.ReadLine(l, 1, i);
            s = i;
            station = st.pPtSt;
            // A station point receives every line of its group, here and again for each sight
            // below.
            if (station) lignes[station].push_back(i);
            groupes.emplace_back();
            groupes.back().lignes.push_back(i);
            // The sights of a group are contiguous in visees, from premiere on, and each matches
            // one entry of lignes after the station line. relit relies on this, so a sight is
            // stored even when its points were not found.
            groupes.back().premiere = static_cast<int>(visees.size());
            nomme(st.pPtSt);
            continue;
        }
        if (s < 0) continue;
        if (station) lignes[station].push_back(i);
        st.ReadLine(l, 1, i);
        groupes.back().lignes.push_back(i);
        nomme(st.pPtVi);
        Visee v;
        v.st = st.pPtSt;
        v.vi = st.pPtVi;
        v.groupe = static_cast<int>(groupes.size()) - 1;
        v.remarque = !st.Remarque.empty();
        if (v.remarque) groupes.back().remarques.push_back(static_cast<int>(visees.size()));
        // Only a sight with both points known takes part in the counts. nomme has already numbered
        // both ends, so these lookups find existing entries.
        if (v.st && v.vi) {
            const int k = static_cast<int>(visees.size());
            v.nst = numeros[v.st];
            v.nvi = numeros[v.vi];
            points[static_cast<std::size_t>(v.nst)].visees.push_back(k);
            // A station that sights itself is attached to its point once, or compte would go
            // through the same sight twice.
            if (v.vi != v.st) points[static_cast<std::size_t>(v.nvi)].visees.push_back(k);
        }
        visees.push_back(v);
        if (!st.Remarque.empty()) remarques.push_back(i);
        const CLinePoint* q = st.pPtVi;
        // The station's own list already holds this line, so a sight on itself is not entered
        // again as a target.
        if (!q || q == station) continue;
        std::vector<int>& vu = vues[q];
        if (vu.empty()) ordre.push_back(q);
        vu.push_back(i);
    }
    ferme();
    // Matches the mark that numero sets on new points: the first count has to cover them all.
    for (std::size_t k = 0; k < points.size(); ++k) aCompterListe.push_back(static_cast<int>(k));
    for (int i = 0; i < calcul.pPoints->GetSize(); ++i)
        if (const auto it = numeros.find(calcul.point(i)); it != numeros.end())
            points[static_cast<std::size_t>(it->second)].position = i;
    return true;
}

template <class F>
void CFunctCalculs::IndexCarnet::passes(CFunctCalculs& calcul, bool Groupe::*sale, int Groupe::*n,
                                        F&& passe)
{
    // Runs a pass on the marked groups only. A group whose station line comes out unchanged is
    // cleared for this pass. If the text changed, the group is marked for both passes and for
    // reading its facts again, so it stays pending until a pass leaves it as it was.
    for (Groupe& g : groupes) {
        if (!(g.*sale)) continue;
        const CLineCarnet* station = calcul.ligne(g.lignes.front());
        const std::string avant = texte(station);
        // The result is kept per group, so a group that is skipped later still adds its last count
        // to the total.
        g.*n = passe(g.lignes);
        if (texte(station) == avant) {
            g.*sale = false;
        } else {
            g.g0 = g.z0 = g.faits = true;
        }
    }
}

void CFunctCalculs::IndexCarnet::orientations(CFunctCalculs& calcul)
{
    const std::string types = "FCA";
    TopoTrace("\nRecalcul des Gisements Origines (G0) sur '%s'", types.c_str());
    CDataStation st(calcul.pPoints);
    st.SetCache(&lignes_lues);
    st.TypesXY = types;
    passes(calcul, &Groupe::g0, &Groupe::nG0,
           [&](const std::vector<int>& l) { return calcul.g0Lignes(st, types, 0, &l); });
    // The total covers all groups, including those not recomputed this time, so the trace shows
    // the figure for the whole book.
    int n = 0;
    for (const Groupe& g : groupes) n += g.nG0;
    TopoTrace("\n%d Gisement(s) Origine (G0) Recalculé(s)", n);
}

void CFunctCalculs::IndexCarnet::altitudesLibres(CFunctCalculs& calcul)
{
    const std::string types = "FCA";
    TopoTrace("\nRecalcul des Altitudes Libres (Z0) sur '%s'", types.c_str());
    CDataStation st(calcul.pPoints);
    st.SetCache(&lignes_lues);
    passes(calcul, &Groupe::z0, &Groupe::nZ0, [&](const std::vector<int>& l) {
        // The pass opens only a station on a point of free height: any
        // other is left as it is.
        const CLinePoint* s = st.PointDe(calcul.ligne(l.front()), l.front());
        // Returning 0 leaves the station line untouched, so passes clears the mark and the group
        // is not tried again until something changes.
        if (!s || s->m_Type[1] != 'X') return 0;
        return calcul.z0Lignes(st, types, 0, &l);
    });
    int n = 0;
    for (const Groupe& g : groupes) n += g.nZ0;
    TopoTrace("\n%d Altitude(s) Libres(s) (Z0) Recalculée(s)", n);
}

// To be called when the coordinates or type letters of p have changed. It only sets marks; the
// work is done by the next passes and the next comptage. A point that the book does not use is
// ignored.
void CFunctCalculs::IndexCarnet::change(const CLinePoint* p)
{
    const auto it = numeros.find(p);
    if (it == numeros.end()) return;
    const Point& q = points[static_cast<std::size_t>(it->second)];
    for (int k : q.groupes) {
        Groupe& g = groupes[static_cast<std::size_t>(k)];
        g.g0 = g.z0 = g.faits = true;
    }
    // Its sights read its coordinates, its ends' counts its letters.
    for (int k : q.visees) {
        Visee& v = visees[static_cast<std::size_t>(k)];
        // The flag keeps a sight from entering aRelire twice when both of its ends change.
        if (!v.relire) {
            v.relire = true;
            groupes[static_cast<std::size_t>(v.groupe)].aRelire.push_back(k);
        }
        aCompter(v);
    }
}

void CFunctCalculs::IndexCarnet::aCompter(int q)
{
    Point& p = points[static_cast<std::size_t>(q)];
    // The flag mirrors presence in the list, so a point is queued once however many of its sights
    // change.
    if (p.aCompter) return;
    p.aCompter = true;
    aCompterListe.push_back(q);
}

void CFunctCalculs::IndexCarnet::aCompter(const Visee& v)
{
    // An end without a number belongs to a sight whose points were not both found, and has nothing
    // to count.
    if (v.nst >= 0) aCompter(v.nst);
    if (v.nvi >= 0) aCompter(v.nvi);
}

// The facts of a group's sights, read as the whole-book count reads them:
// the station line, then the sights in turn (rod targets feed the hidden
// point after them). A sight whose inputs are all as at its last reading
// keeps its facts.
void CFunctCalculs::IndexCarnet::relit(CFunctCalculs& calcul, Groupe& g)
{
    CDataStation st(calcul.pPoints);
    st.SetCache(&lignes_lues);
    const int s = g.lignes.front();
    st.ReadLine(calcul.ligne(s), 3, s);
    Lecture lu;
    lu.st = st.pPtSt;
    lu.flags = st.Flags;
    lu.g0 = connu(st.G0);
    lu.ref = st.pRefG0 != nullptr;
    lu.xyz = st.pXYZSt != nullptr;
    // The station values that its sights depend on. Missing coordinates are stored as 0, and
    // lu.xyz tells them apart from a station really placed at 0, 0, 0.
    const double valeurs[9] = {st.Hi, st.Z0, st.EchelleDi, st.ConstDi, st.CorrAV, st.KProj,
                               lu.xyz ? st.pXYZSt[0] : 0, lu.xyz ? st.pXYZSt[1] : 0, lu.xyz ? st.pXYZSt[2] : 0};
    for (int c = 0; c < 9; ++c) lu.valeurs[c] = bits(valeurs[c]);
    lu.appareil = st.Appareil;
    // If the station reads differently from last time, or was not read yet, the facts of all its
    // sights may have changed and each one is read again.
    const bool tout = !g.lu || !(lu == g.lecture);
    // compte uses refEmq directly to choose its reference, so both ends of each sight need a new
    // count even if no fact changes.
    if (g.refEmq != lu.ref) {
        g.refEmq = lu.ref;
        for (std::size_t j = 1; j < g.lignes.size(); ++j)
            aCompter(visees[static_cast<std::size_t>(g.premiere) + j - 1]);
    }
    auto lit = [&](int k) {
        Visee& v = visees[static_cast<std::size_t>(k)];
        // Entry 0 of lignes is the station, hence the + 1. With premiere at 40, sight 42 is found
        // in lignes[3].
        const int i = g.lignes[static_cast<std::size_t>(k - g.premiere) + 1];
        // The facts do not need the radiated coordinates.
        const int lue = st.ReadLine(calcul.ligne(i), 11, i);
        std::uint8_t faits = 0;
        // A line that fails or lacks one of its points keeps 0, without kLue, and compte passes
        // over it. Flags & 10 is true when either of the bits 2 and 8 is set.
        if (lue > 0 && st.pPtSt && st.pPtVi)
            faits = static_cast<std::uint8_t>(
                kLue | (st.Flags & 1 ? kPlan : 0) | (st.Flags & 10 ? kAlti : 0) | (connu(st.G0) ? kG0 : 0) |
                (connu(st.AH) ? kAH : 0) | (connu(st.Dh) ? kDh : 0) | (connu(st.DZ) ? kDZ : 0));
        // Only a real change of facts queues the two ends, which keeps the recount small.
        if (faits != v.faits) {
            v.faits = faits;
            aCompter(v);
        }
    };
    if (tout) {
        for (std::size_t j = 1; j < g.lignes.size(); ++j) lit(g.premiere + static_cast<int>(j) - 1);
    } else {
        // In book order: the remarks feed the hidden points after them.
        std::vector<int> a = g.remarques;
        a.insert(a.end(), g.aRelire.begin(), g.aRelire.end());
        std::sort(a.begin(), a.end());
        // A sight with a remark can also be marked for reading, and would otherwise be read twice.
        a.erase(std::unique(a.begin(), a.end()), a.end());
        for (int k : a) lit(k);
    }
    for (int k : g.aRelire) visees[static_cast<std::size_t>(k)].relire = false;
    g.aRelire.clear();
    g.lecture = std::move(lu);
    g.lu = true;
}

// q's counters from the sights it is an end of, in book order: each kind
// of determination once per pair of points, the first oriented target of
// each of its stations (without its own G0 RMS) being the reference that
// does not count.
void CFunctCalculs::IndexCarnet::compte(Point& q) const
{
    CLinePoint* const p = q.p;
    int nG0 = 0, nAH = 0, nDist = 0, nDZ = 0;
    // Work arrays with one entry per point, sized here on first use and shared by the calls that
    // follow.
    if (marque.size() != points.size()) {
        marque.assign(points.size(), 0);
        liens.assign(points.size(), 0);
        tour = 0;
    }
    // A new round number makes the previous links stale without clearing the arrays for each
    // point. When the counter wraps to 0, the marks are wiped, since old ones could match again.
    if (++tour == 0) {
        std::fill(marque.begin(), marque.end(), 0);
        tour = 1;
    }
    // Gives the bits already counted between q and another point, emptied at their first use in
    // this round. Bits 2 and 4, distance and height, are shared by both directions, so a line
    // measured from each end counts once. Bits 1 and 8 keep the two kinds of angle apart.
    auto lien = [this](int autre) -> std::uint8_t& {
        const std::size_t a = static_cast<std::size_t>(autre);
        if (marque[a] != tour) {
            marque[a] = tour;
            liens[a] = 0;
        }
        return liens[a];
    };
    int groupe = -1;
    const void* ref = nullptr;
    for (int k : q.visees) {
        const Visee& v = visees[static_cast<std::size_t>(k)];
        if (!(v.faits & kLue)) continue;
        // The reference starts again with each station group. If a lone set-up has three oriented
        // targets, the first serves as reference and nG0 is 2; with refEmq the marker takes that
        // role and nG0 is 3.
        if (v.groupe != groupe) {
            groupe = v.groupe;
            ref = groupes[static_cast<std::size_t>(groupe)].refEmq ? CDataStation::kRefG0Emq : nullptr;
        }
        if (!fcai(v.vi->m_Type[0]) && !fcai(v.vi->m_Type[1]) && !fcai(v.st->m_Type[0]) &&
            !fcai(v.st->m_Type[1]))
            continue;
        const auto f = [&v](std::uint8_t bit) { return (v.faits & bit) != 0; };
        if (v.vi == p) {
            std::uint8_t& l = lien(v.nst);
            if (f(kPlan)) {
                if (f(kG0) && f(kAH) && !(l & 8)) {
                    l |= 8;
                    ++nAH;
                }
                if (f(kDh) && !(l & 2)) {
                    l |= 2;
                    ++nDist;
                }
            }
            if (f(kAlti) && f(kDZ) && !(l & 4)) {
                l |= 4;
                ++nDZ;
            }
        }
        // Not an else: a sight whose two ends are the same point passes both tests, and the shared
        // bits keep its distance from counting twice.
        if (v.st == p) {
            std::uint8_t& l = lien(v.nvi);
            if (fca(v.vi->m_Type[0])) {
                if (f(kAH) && !(l & 1)) {
                    l |= 1;
                    if (ref && ref != v.vi)
                        ++nG0;
                    else if (!ref)
                        ref = v.vi;
                }
                if (f(kDh) && !(l & 2)) {
                    l |= 2;
                    ++nDist;
                }
            }
            if (fca(v.vi->m_Type[1]) && f(kDZ) && !(l & 4)) {
                l |= 4;
                ++nDZ;
            }
        }
    }
    // The totals replace the old ones instead of adding to them, so a point can be counted again
    // as often as needed.
    p->nG0 = nG0;
    p->nAH = nAH;
    p->nDist = nDist;
    p->nDZ = nDZ;
}

void CFunctCalculs::IndexCarnet::comptage(CFunctCalculs& calcul)
{
    TopoTrace("\nUpdateComptage ");
    // Done once only. Later rounds rewrite the counters of the queued points, and the others must
    // keep theirs.
    if (!compteurs) {
        calcul.pPoints->InitCompteur();
        calcul.pPoints->EraseTraitePtr(nullptr);
        compteurs = true;
    }
    // The readings come before the counts, because relit can still add points to the list that the
    // next loop goes through.
    for (Groupe& g : groupes)
        if (g.faits) {
            relit(calcul, g);
            g.faits = false;
        }
    for (int k : aCompterListe) {
        Point& q = points[static_cast<std::size_t>(k)];
        compte(q);
        q.aCompter = false;
        // Before the first call of meilleur there is no candidate set to update, and that call
        // builds it from the whole table.
        if (q.position >= 0 && modeCandidats >= 0) aRevoir.push_back(q.position);
    }
    aCompterListe.clear();
}

void CFunctCalculs::IndexCarnet::revoit(CFunctCalculs& calcul, int position)
{
    Cle& cle = cles[static_cast<std::size_t>(position)];
    // The old key must leave the set before it is altered, because the set finds it by its
    // content. A position of -1 means that the point is not in the set.
    if (cle.position >= 0) candidats.erase(cle);
    cle.position = -1;
    const CLinePoint* p = calcul.point(position);
    if (!p || !p->EstValide() || p->m_Marque || p->m_Type[modeCandidats] != 'I') return;
    // The scan keeps the last of the best: position breaks the ties.
    if (modeCandidats == 0)
        cle = {p->nDist, p->nG0 + p->nAH, position};
    else
        cle = {p->nDZ, 0, position};
    candidats.insert(cle);
}

// Returns the best candidate for the mode, or null when there is none. Any mode other than 0 is
// taken as 1. A change of mode rebuilds the set, while the same mode only updates the points
// counted since the last call.
CLinePoint* CFunctCalculs::IndexCarnet::meilleur(CFunctCalculs& calcul, int mode)
{
    mode = mode == 0 ? 0 : 1;
    if (mode != modeCandidats) {
        modeCandidats = mode;
        candidats.clear();
        cles.assign(static_cast<std::size_t>(calcul.pPoints->GetSize()), Cle{});
        for (int i = 0; i < calcul.pPoints->GetSize(); ++i) revoit(calcul, i);
    } else {
        for (int i : aRevoir) revoit(calcul, i);
        // The caller may have marked the last point returned or changed its letters without a new
        // count. Looking at it again keeps it from being offered once it no longer qualifies.
        if (dernier >= 0) revoit(calcul, dernier);
    }
    // Emptied in both cases, since a full rebuild has already covered these positions.
    aRevoir.clear();
    dernier = -1;
    if (candidats.empty()) return nullptr;
    dernier = candidats.rbegin()->position;
    return calcul.point(dernier);
}
