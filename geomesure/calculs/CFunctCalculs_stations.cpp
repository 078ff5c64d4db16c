// Orientation unknowns, free heights, radiated points and hidden points.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "fundal/console/console.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "geomesure/calculs/CDataStation.h"
#include "geomesure/calculs/CFunctCalculs.h"
#include "geomesure/calculs/IndexCarnet.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/commun/reglages.h"
#include "geomesure/formats/TopoTrace.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"

namespace {

bool connu(double v) { return v != _RVIDE; }
// A point with an empty type has a zero letter, which belongs to no list.
bool dans(const std::string& lettres, char c) { return c && lettres.find(c) != std::string::npos; }

// Sums of a weighted mean.
struct Moyenne {
    // Raw sums, so the mean itself is swv / sw and is left to the caller, who must first check
    // that sw is not zero.
    int n = 0;
    double sw = 0, swv = 0, swv2 = 0;
    void ajoute(double v, double w)
    {
        ++n;
        sw += w;
        swv += w * v;
        swv2 += w * v * v;
    }
    // Standard error of the weighted mean, which needs n above 1 and a non-zero sw. For the values
    // 1 and 3 with weight 1, sw = 2, swv = 4 and swv2 = 10, so (10 - 8) / 1 / 2 gives 1.
    double sigma() const { return std::sqrt(((swv2 - swv * swv / sw) / (n - 1)) / sw); }
};

double poidsAH(const CDataStation& st)
{
    // Inverse variance, scaled so that a sigma of 0.01 rad weighs 1 and one of 0.001 rad weighs
    // 100. A missing angle or a zero sigma falls back to 1. Callers run UpdateEmq(1) beforehand
    // when there is an angle.
    return (!connu(st.AH) || st.SigAH == 0) ? 1.0 : 0.0001 / (st.SigAH * st.SigAH);
}

// The per-station weighted means of the orientations and free heights
// over the listed lines (every line when null): ouvre(l, i) opens the
// station line at position i (false: its sights are left out),
// visee(l, i, m) adds a sight to the open station's mean, ecrit(l, m)
// writes the station when it closes. The stations whose mean had a weight.
template <class O, class V, class E>
int moyennesParStation(CLinesCarnet* carnet, const std::vector<int>* lignes, O&& ouvre, V&& visee,
                       E&& ecrit)
{
    CLineCarnet* ouverte = nullptr;
    Moyenne m;
    int n = 0;
    // ecrit runs even when no sight counted, so that the station's former result can be cleared;
    // such a station is not in the returned count.
    auto ferme = [&]() {
        if (!ouverte) return;
        if (m.sw != 0) ++n;
        ecrit(ouverte, m);
        ouverte = nullptr;
    };
    bool avecStation = true;
    parcourtLignes(carnet, lignes, [&](int i) {
        CLineCarnet* l = carnet->At(static_cast<unsigned>(i));
        if (!CDataStation::Retenue(l, avecStation)) return;
        if (l->m_Type[0] == 'S') {
            // The previous station must be written before ouvre reads the new one: both go through
            // the same CDataStation, and ecrit still needs the old G0 or Z0. If ouvre refuses,
            // ouverte stays null and the sights that follow are skipped.
            ferme();
            if (!ouvre(l, i)) return;
            m = Moyenne();
            ouverte = l;
        } else if (l->m_Type[0] == 'V' && ouverte) {
            visee(l, i, m);
        }
    });
    // The last station has no successor to close it.
    ferme();
    return n;
}

}  // namespace

// types lists the point type letters accepted as known, "FCA" when null or empty. Bit 1 of flags
// also marks the sights that were used. Returns the number of stations with a result, 0 when the
// tables are not available.
int CFunctCalculs::C_G0(const char* types, int flags)
{
    if (!tables()) return 0;
    const std::string t = types && *types ? types : "FCA";
    TopoTrace("\nRecalcul des Gisements Origines (G0) sur '%s'", t.c_str());
    CDataStation st(pPoints);
    st.TypesXY = t;
    const int n = g0Lignes(st, t, flags, nullptr);
    TopoTrace("\n%d Gisement(s) Origine (G0) Recalculé(s)", n);
    return n;
}

// Averages corrections to a provisional G0 rather than bearings, so that values on both sides of
// the zero direction do not spoil the mean. From 1.0 rad, corrections of 0.002 with weight 1 and
// 0.004 with weight 3 average 0.0035, giving 1.0035.
int CFunctCalculs::g0Lignes(CDataStation& st, const std::string& t, int flags,
                            const std::vector<int>* lignes)
{
    VAdudParams& prm = *pParams;
    auto planConnu = [&](const CLinePoint* p) {
        return p && connu(p->m_Pt.x) && connu(p->m_Pt.y) && dans(t, p->m_Type[0]);
    };
    return moyennesParStation(
        pCarnet, lignes,
        [&](CLineCarnet* l, int i) {
            // A line carrying an mG element is refused here, so neither its G0 nor its spread is
            // rewritten. The test on the point comes first and spares a full read of stations that
            // cannot serve.
            if (!planConnu(st.PointDe(l, i)) || st.ReadLine(l, 3, i) <= 0 ||
                l->TrouveElement(CODE("mG")))
                return false;
            st.G0 = connu(st.G0) ? intervalle_2pi(st.G0) : 0.0;
            st.Flags |= 4;
            return true;
        },
        // Only the horizontal angle is needed.
        [&](CLineCarnet* l, int i, Moyenne& m) {
            CLinePoint* p = st.PointDe(l, i);
            // The full read is a fallback, made when LitAngle does not succeed.
            if (!planConnu(p) || !(st.LitAngle(l, i) || st.ReadLine(l, 11, i) > 0)) return;
            if (!connu(st.GisMes)) return;
            const double beta = st.GisementVers(p);
            // Must come before the weight, which reads SigAH; a sight whose bit 1 is not returned
            // is left out.
            if (!(st.UpdateEmq(1) & 1)) return;
            m.ajoute(GisEcartRD(beta - st.GisMes), poidsAH(st));
            if (flags & 1) st.SetFlagCalcul();
        },
        [&](CLineCarnet* l, const Moyenne& m) {
            // No usable sight: the old orientation is erased and vG gets -1. That differs from an
            // empty vG, which means a single sight and so no spread.
            if (m.sw == 0) {
                l->SetValue(CODE("vG"), "-1");
                l->SetValue(CODE("13"), "");
                return;
            }
            // st.G0 still holds the provisional value the corrections were measured from, so
            // nothing may change it between opening and closing the station.
            st.G0 = intervalle_2pi(st.G0 + m.swv / m.sw);
            l->SetValue(CODE("13"), prm.FormatGisElem(st.G0));
            if (m.n > 1)
                l->SetValue(CODE("vG"), fundal::formatC("%.*f", std::clamp(prm.m_NbDecAngle, 0, 9),
                                                        std::fabs(m.sigma()) / g_UnGrade)
                                            .c_str());
            else
                l->SetValue(CODE("vG"), "");
        });
}

int CFunctCalculs::C_Z0(const char* types, int flags)
{
    if (!tables()) return 0;
    const std::string t = types && *types ? types : "FCA";
    TopoTrace("\nRecalcul des Altitudes Libres (Z0) sur '%s'", t.c_str());
    CDataStation st(pPoints);
    const int n = z0Lignes(st, t, flags, nullptr);
    TopoTrace("\n%d Altitude(s) Libres(s) (Z0) Recalculée(s)", n);
    return n;
}

// Works like g0Lignes, but for heights and from a start of zero. A target at 105.20 with a DZ of
// 5.00 puts the station at 100.20; the sum receives -100.20, and subtracting the mean at the end
// gives Z0 = 100.20.
int CFunctCalculs::z0Lignes(CDataStation& st, const std::string& t, int flags,
                            const std::vector<int>* lignes)
{
    VAdudParams& prm = *pParams;
    return moyennesParStation(
        pCarnet, lignes,
        [&](CLineCarnet* l, int i) {
            CLinePoint* p = st.PointDe(l, i);
            // Only stations whose height letter is X get a free height; the others keep their line
            // unchanged.
            if (!p || p->m_Type[1] != 'X' || st.ReadLine(l, 3, i) <= 0) return false;
            st.Z0 = 0;
            st.Flags |= 8;
            return true;
        },
        [&](CLineCarnet* l, int i, Moyenne& m) {
            CLinePoint* p = st.PointDe(l, i);
            if (!p || !connu(p->m_Pt.z) || !dans(t, p->m_Type[1])) return;
            if (st.ReadLine(l, 11, i) <= 0 || !connu(st.DZ)) return;
            // A sight without horizontal angle counts too, with weight 1.
            if (connu(st.AH) && !(st.UpdateEmq(1) & 1)) return;
            m.ajoute(st.Z0 - (p->m_Pt.z - st.DZ), poidsAH(st));
            if (flags & 1) st.SetFlagCalcul();
        },
        [&](CLineCarnet* l, const Moyenne& m) {
            // Same convention as for G0: an empty Z0 with -1 in vZ when nothing counted, an empty
            // vZ when one sight gave the value.
            if (m.sw == 0) {
                l->SetValue(CODE("Z0"), "");
                l->SetValue(CODE("vZ"), "-1");
                return;
            }
            st.Z0 -= m.swv / m.sw;
            l->SetValue(CODE("Z0"), prm.FormatDist(st.Z0));
            l->SetValue(CODE("vZ"), m.n > 1 ? prm.FormatDist(std::fabs(m.sigma())) : "");
        });
}

namespace {

struct ObsRayonne {
    // Position of the sight in the field book table, shown in the report's Index column.
    int ligne;
    double x, y, z;
};

struct Determinations {
    // Plan and height are counted apart because one sight may supply one without the other; obs
    // gets a single entry for a sight that supplied either.
    int nPlan = 0, nAlti = 0;
    std::vector<ObsRayonne> obs;
};

// "*" k times, k clamped to limite; "/" for none.
std::string etoiles(int k, int limite)
{
    k = std::clamp(k, 0, limite);
    return k ? std::string(static_cast<std::size_t>(k), '*') : "/";
}

}  // namespace

// Computes radiated points as running means written straight into the table, then hidden points
// from rod targets. The result counts sights, so a point sighted three times adds 3, and the
// hidden points are not included.
int CFunctCalculs::C_Rayonnes()
{
    TopoTrace("\ndemande de calcul des points rayonnés");
    if (!tables()) return 0;
    VAdudParams& prm = *pParams;
    static_cast<CRapportHtml&>(*this) =
        CRapportHtml(baseRapport("_Calcul des points rayonnés.HTM", false).c_str(),
                     "Calcul des points rayonnés");
    TopoTrace("\nRecalcul des Points Rayonnés ");
    Titre2("Moyennage des points rayonnés");
    Paragraphe(fundal::formatC("Tolérances de comparaison : XY=%.4fm, Z=%.4fm", prm.m_TolXY,
                               prm.m_TolZ)
                   .c_str());
    // Keyed by the address of the point. The points added at the end of the method come after the
    // last use of this map.
    std::map<CLinePoint*, Determinations> dets;
    for (int i = 0; i < pPoints->GetSize(); ++i) {
        CLinePoint* p = point(i);
        p->m_pTraite = nullptr;
        p->m_NbPbSeg = 0;
        // Clears bits 4 and 16, the handled and error marks set below, so that an earlier run
        // leaves no trace on radiated points.
        if (p->m_Type[0] == 'R' || p->m_Type[1] == 'R') p->m_Flags &= ~20u;
    }
    CDataStation st(pPoints);
    int traitees = 0, erreurs = 0;
    bool avecStation = true;
    for (int i = 0; i < pCarnet->GetSize(); ++i) {
        CLineCarnet* l = ligne(i);
        // ReadLine comes before the test on the type because station lines must be read too: they
        // give the reader the station from which the next sights are computed.
        if (!CDataStation::Retenue(l, avecStation) || st.ReadLine(l, 3) <= 0 || l->m_Type[0] != 'V' || !st.pPtVi) continue;
        CLinePoint* p = st.pPtVi;
        Determinations& d = dets[p];
        int etat = 0;
        bool ecarts = false, ajoutee = false;
        // Runs at most once per sight, although both the plan and the height branch may ask for
        // it. They do so when the sight gives no coordinate but the point already has a
        // determination to compare with.
        auto calculeEcarts = [&]() {
            if (ecarts || !connu(st.GisMes) || !st.pPtSt) return;
            st.UpdateEcarts(&st.pPtSt->m_Pt.x, &p->m_Pt.x);
            ecarts = true;
        };
        if (p->m_Type[0] == 'R') {
            etat = 4;
            if (!connu(st.XYZVi[0]) || !connu(st.XYZVi[1])) {
                if (d.nPlan > 0) calculeEcarts();
            } else {
                p->SetModified(3);
                const double xr = st.XYZVi[0], yr = st.XYZVi[1];
                const int n = d.nPlan;
                if (n > 0) {
                    // Running mean: with two determinations at 100.00, a third at 100.06 moves X
                    // to 100.02.
                    p->m_Pt.x = (n * p->m_Pt.x + xr) / (n + 1);
                    p->m_Pt.y = (n * p->m_Pt.y + yr) / (n + 1);
                } else {
                    p->m_Pt.x = xr;
                    p->m_Pt.y = yr;
                }
                // The gap is taken from the mean that already includes this sight. In the case
                // above it is 0.04, and an EmqXY of 0.01 makes 4, so the sight is marked in error.
                // It stays in the mean all the same, unlike a height.
                const double ecart = std::max(std::fabs(p->m_Pt.x - xr), std::fabs(p->m_Pt.y - yr));
                if (static_cast<long long>(ecart / prm.m_EmqXY) > 2) etat = 20;
                ++d.nPlan;
                ajoutee = true;
            }
        }
        if (p->m_Type[1] == 'R') {
            // Or-ed in, so that an error found in plan is not lost.
            etat |= 4;
            if (!connu(st.Hp)) p->m_Pt.z = st.XYZVi[2] = _RVIDE;
            if (!connu(st.XYZVi[2])) {
                if (d.nAlti > 0) calculeEcarts();
            } else {
                p->SetModified(3);
                const double zr = st.XYZVi[2];
                const int n = d.nAlti;
                const double moy = n > 0 ? (n * p->m_Pt.z + zr) / (n + 1) : zr;
                // The mean is tried first and kept only if the ratio, cut to a whole number, is
                // below 3. With one height at 50.00, a new one at 50.08 gives 50.04; for an EmqZ
                // of 0.01 the ratio is 4, so the height is dropped and neither z nor the count
                // moves.
                if (static_cast<long long>(std::fabs(moy - zr) / prm.m_EmqZ) < 3) {
                    p->m_Pt.z = moy;
                    ++d.nAlti;
                    ajoutee = true;
                } else {
                    etat = 20;
                }
            }
        }
        if (ajoutee) {
            ++p->m_NbPbSeg;
            // The first entry is copied from the point, which has just received the values of this
            // sight; a coordinate that is not radiated appears there with the point's own value.
            if (d.obs.empty())
                d.obs.push_back({i, p->m_Pt.x, p->m_Pt.y, p->m_Pt.z});
            else
                d.obs.push_back({i, st.XYZVi[0], st.XYZVi[1], st.XYZVi[2]});
        }
        if (etat) {
            ++traitees;
            if (etat & 16) ++erreurs;
            // Bit 4 is also what rapportBloc asks of a line before listing it, for the station as
            // for its sights.
            if (st.pLigneSt) st.pLigneSt->m_Flags |= 4;
            p->m_Flags |= static_cast<unsigned>(etat);
            l->m_Flags |= static_cast<unsigned>(etat);
        }
    }
    int moyennes = 0;
    for (int i = 0; i < pPoints->GetSize(); ++i) {
        CLinePoint* p = point(i);
        auto it = dets.find(p);
        // A point seen once has nothing to average and gets no table.
        if (it == dets.end() || it->second.obs.size() < 2 ||
            (p->m_Type[0] != 'R' && p->m_Type[1] != 'R'))
            continue;
        ++moyennes;
        auto xyz = [](double v) { return connu(v) ? fundal::formatC("%.4f", v) : std::string("/"); };
        Titre3(fundal::formatC("Point %s : X=%s, Y=%s, Z=%s", p->m_Nom, xyz(p->m_Pt.x).c_str(),
                               xyz(p->m_Pt.y).c_str(), xyz(p->m_Pt.z).c_str())
                   .c_str());
        const char* tetes[] = {"Index", "X", "Y", "Z", "écart/moy", "Observations"};
        DebutTable(6, tetes, "");
        for (const ObsRayonne& o : it->second.obs) {
            const CPoint3d q(o.x, o.y, o.z);
            // An unknown value or a tolerance of zero counts as no deviation, which also avoids
            // the division. A gap of 0.05 against 0.02 gives 2.
            auto rapport = [](double a, double b, double tol) {
                return connu(a) && connu(b) && tol > 0 ? static_cast<int>(std::fabs(a - b) / tol)
                                                       : 0;
            };
            const int k = std::max({rapport(o.x, p->m_Pt.x, prm.m_TolXY),
                                    rapport(o.y, p->m_Pt.y, prm.m_TolXY),
                                    rapport(o.z, p->m_Pt.z, prm.m_TolZ)});
            AjouteLigne(1, "d.4f.4f.4f.4fs", o.ligne, o.x, o.y, o.z, q.dist3dTo(p->m_Pt),
                        etoiles(k, 7).c_str());
        }
        FinTable();
    }
    TopoTrace("\n%d Points Rayonnés calculés", traitees);
    if (erreurs) mMessageBox(0, "*", "Il y a %d ERREUR(S) ", erreurs);
    if (!moyennes) Paragraphe("Aucun point moyenné");

    // Hidden points measured on a rod.
    TopoTrace("\nCalcul des Mires Points Cachés ");
    Titre2("Calcul des Mires Points Cachés");
    std::vector<double> distances;
    // Only the first key of the section is used, and at most five distances are kept. Target
    // number k takes entry k - 1.
    const std::vector<std::string> cles = geomesure::clesSection("TOPO", "MIRES_PTS_CACHES");
    if (!cles.empty())
        for (const std::string& champ :
             geomesure::decoupe(geomesure::valeurReglage("TOPO", "MIRES_PTS_CACHES", cles[0].c_str()), ';')) {
            double v;
            if (distances.size() < 5 && geomesure::litReel(champ.c_str(), v)) distances.push_back(v);
        }
    double dMin = 0, dMax = 0;
    if (!distances.empty()) {
        dMin = *std::min_element(distances.begin(), distances.end());
        dMax = *std::max_element(distances.begin(), distances.end());
    }
    // Serves below as the sign that a target already belongs to a group.
    for (int i = 0; i < pPoints->GetSize(); ++i) point(i)->m_Marque = 0;
    struct Cache {
        std::string nom;
        CPoint3d xyz;
    };
    std::vector<Cache> caches;
    std::vector<CLinePoint*> mires;
    // "P12&2" gives the prefix "P12" and the number 2. Without an ampersand, or without digits
    // after it, the result is 0 and the callers skip the point.
    auto numero = [](const CLinePoint* p, std::string& prefixe) {
        const char* et = std::strchr(p->m_Nom, '&');
        if (!et) return 0;
        prefixe.assign(p->m_Nom, et);
        return std::atoi(et + 1);
    };
    for (int i = 0; i < pPoints->GetSize(); ++i) {
        CLinePoint* p = point(i);
        std::string prefixe;
        if (!p->EstValide() || p->m_Marque || numero(p, prefixe) < 1) continue;
        std::vector<CLinePoint*> groupe;
        // Starting at i is enough: an earlier valid target with the same prefix would already have
        // taken this one into its group.
        for (int j = i; j < pPoints->GetSize(); ++j) {
            CLinePoint* q = point(j);
            std::string autre;
            if (!q->EstValide() || q->m_Marque || numero(q, autre) < 1 || autre != prefixe) continue;
            q->m_Marque = 1;
            groupe.push_back(q);
            mires.push_back(q);
        }
        // One target gives no direction. It is still in mires and gets the OK value of 0 with the
        // others.
        if (groupe.size() < 2) continue;
        Titre3(fundal::formatC("Calcul du point %s", prefixe.c_str()).c_str());
        const char* tetes[] = {"Point1", "Point2", "distance/mesure", "distance/theo", "ecart",
                               "poids", "X point", "Y point", "Z point"};
        DebutTable(9, tetes, "Calcul de toutes les déterminations");
        CPoint3d somme, sommePond;
        double sw = 0;
        int n = 0;
        for (std::size_t a = 0; a < groupe.size(); ++a)
            for (std::size_t b = a + 1; b < groupe.size(); ++b) {
                std::string ignore;
                const int ka = numero(groupe[a], ignore), kb = numero(groupe[b], ignore);
                // A target number beyond the rod's definition has no distance.
                if (ka > static_cast<int>(distances.size()) || kb > static_cast<int>(distances.size()))
                    continue;
                double d1 = distances[static_cast<std::size_t>(ka - 1)];
                double d2 = distances[static_cast<std::size_t>(kb - 1)];
                const CLinePoint* p1 = groupe[a];
                const CLinePoint* p2 = groupe[b];
                // After the swap P1 is the target farther from the hidden point, so the direction
                // from P1 to P2 leads towards it. Without the swap the point would be placed at
                // the wrong end of the rod.
                if (d2 > d1) {
                    std::swap(d1, d2);
                    std::swap(p1, p2);
                }
                const CPoint3d& P1 = p1->m_Pt;
                const CPoint3d& P2 = p2->m_Pt;
                const double l = std::sqrt((P2.x - P1.x) * (P2.x - P1.x) +
                                           (P2.y - P1.y) * (P2.y - P1.y) +
                                           (P2.z - P1.z) * (P2.z - P1.z));
                // Two targets at the same place give no direction and would divide by zero.
                if (l == 0) continue;
                // From the middle of the two targets, go on by the mean of their distances. With
                // P1 at height 12, P2 at 11 and distances of 2 and 1, the middle is 11.5 and the
                // step 1.5, so the hidden point is at 10.
                const CPoint3d h = (P1 + P2) / 2.0 + (P2 - P1) / l * ((d1 + d2) / 2);
                // Favours a P2 close to the point and a long base between the targets. For
                // distances 1, 2 and 3, the pair (3, 1) weighs 4, (2, 1) weighs 3 and (3, 2)
                // weighs 2. Two targets both at dMax weigh 0.
                const double w = (dMax - dMin) - (d2 - dMin) + (d1 - d2);
                AjouteLigne(1, "ss.6f.6f.6f.6f.4f.4f.4f",
                            std::string(std::strchr(p1->m_Nom, '&') + 1).c_str(),
                            std::string(std::strchr(p2->m_Nom, '&') + 1).c_str(), l, d1 - d2,
                            l - (d1 - d2), w, h.x, h.y, h.z);
                somme += h;
                sommePond += h * w;
                sw += w;
                ++n;
            }
        FinTable();
        // Every pair was skipped, so there is no mean to divide and no point to create.
        if (n == 0) continue;
        const CPoint3d moyenne = somme / n;
        // Weights that cancel out leave the plain mean.
        const CPoint3d ponderee = sw != 0 ? sommePond / sw : moyenne;
        Paragraphe(fundal::formatC("Résultat final : (%.4f, %.4f, %.4f), Résultat final pondéré : "
                                   "(%.4f, %.4f, %.4f)",
                                   moyenne.x, moyenne.y, moyenne.z, ponderee.x, ponderee.y,
                                   ponderee.z)
                       .c_str());
        // The weighted position is the one that becomes the point; the plain mean is just printed.
        // The points are added after the loops, so the table does not grow while it is being
        // walked.
        caches.push_back({prefixe, ponderee});
    }
    for (CLinePoint* m : mires) m->SetValue(CODE("OK"), "0");
    for (const Cache& c : caches) {
        CLinePoint* p = pPoints->Add(c.nom.c_str(), nullptr, nullptr);
        if (!p) continue;
        p->m_Pt = c.xyz;
        // Radiated in plan and height, so a later run treats sights to this point like those to
        // other radiated points. m_Type must have room for the two letters and the final zero.
        std::strcpy(p->m_Type, "RR");
        p->SetModified(3);
    }
    if (caches.empty()) Paragraphe("Aucune Mire Point Caché");
    // The report is written and shown only if a point was averaged or a hidden point found; the
    // coordinates have been changed in either case.
    if (moyennes || !caches.empty()) {
        Ecrire();
        Afficher();
    }
    return traitees;
}
