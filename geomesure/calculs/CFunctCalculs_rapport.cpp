// Report of a converged block adjustment.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "geomesure/calculs/CDataStation.h"
#include "geomesure/calculs/CFunctCalculs.h"
#include "geomesure/calculs/CacheLignes.h"
#include "geomesure/calculs/sPtBloc.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "platform/sys/files.h"

namespace {

// The unknown marker is matched exactly, so a value must be tested before it is scaled: the marker
// divided by 1000 would pass for a measurement.
bool connu(double v) { return v != _RVIDE; }
// The cast is unchecked: m_pTraite must hold an sPtBloc or null while the report is made.
// C_Rayonnes sets it to null for the whole table, after which every point here would count as
// outside the block.
const sPtBloc* bloc(const CLinePoint* p) { return p ? static_cast<sPtBloc*>(p->m_pTraite) : nullptr; }
// k stars, at most limite (at most 7), or "/".
const char* etoiles(int k, int limite)
{
    // The result points into the tail of this static string, so it outlives the call and needs no
    // freeing: k = 3 gives kEtoiles + 4, which reads "***". A negative k gives "/"; limite itself
    // must not be negative, since clamp needs ordered bounds.
    static const char kEtoiles[] = "*******";
    k = std::clamp(k, 0, std::min(limite, 7));
    return k ? kEtoiles + (7 - k) : "/";
}
// A residual against its sigma: no colour below 1, then MistyRose, Red from 2.7.
const char* couleur(double e, double sigma)
{
    // Both arguments must be in the same unit. With a sigma of 0.002, a residual of 0.004 gives 2
    // and MistyRose, and one of 0.006 gives 3 and Red.
    if (!connu(e) || !connu(sigma) || sigma == 0) return "";
    const double r = std::fabs(e / sigma);
    return r < 1.0 ? "" : r < 2.7 ? "MistyRose" : "Red";
}

}  // namespace

// Needs the state the adjustment leaves behind: the sPtBloc records on the points, NormN11 and
// NormN22 as cofactors, and EmqXY to scale them. Bit 1 of opt opens the angle and distance
// columns, bit 2 the height ones, and either of them the AV. Besides writing the report it fills
// m_Ellipse of the adjusted points.
void CFunctCalculs::rapportBloc(const double rms[6], int opt, CacheLignes* lues)
{
    VAdudParams& prm = *pParams;
    const double s0 = EmqXY;
    const int n1 = NbIncStations;
    std::string base;
    // base is a prefix shared by the backup and the report. In the fallback it ends with a
    // backslash, so the files are simply called _PTS.BAK and _BLOC.HTM.
    if (!pCarnet->m_NomFichier.empty()) {
        base = DOS::GetPName(pCarnet->m_NomFichier.c_str(), "URN");
    } else {
        base = "C:\\TEMP\\LastTopoFile\\";
        sys::createDirectories(base);
    }
    // A backup copy: the table keeps the name of its own file.
    const CString nomPoints = pPoints->m_NomFichier;
    pPoints->SaveToFile((base + "_PTS.BAK").c_str(), 3);
    pPoints->m_NomFichier = nomPoints;
    const char* kind = prm.m_TypeCalcul == 1 ? "Z" : prm.m_TypeCalcul == 2 ? "XY" : "XYZ";
    // Only the CRapportHtml part of the object is replaced; the matrices and parameters read below
    // stay as they are.
    static_cast<CRapportHtml&>(*this) = CRapportHtml(
        (base + "_BLOC.HTM").c_str(),
        fundal::formatC("Compensation %s selon les moindres carrés", kind).c_str());
    // A large network's report is tens of megabytes: written as it is made.
    EcrireAuFil();
    Paragraphe(("Fichier Points : " + pPoints->m_NomFichier + "\nFichier Carnet : " +
                pCarnet->m_NomFichier)
                   .c_str());
    Titre3("Paramètres du calcul");
    std::string p = fundal::formatC("Systeme de Projection : \"%s\", Z Moyen = %.6f\n",
                                    prm.m_Projection.c_str(), prm.m_ZMoyen);
    p += fundal::formatC("Ecart-types par défaut:  XY = %.6fm, Z = %.6fm \n", prm.m_EmqXY, prm.m_EmqZ);
    p += fundal::formatC("  AH = %.6fg, AV = %.6fg, Di = %.6fm, DZ = %.6fm\n", prm.m_EmqAH,
                         prm.m_EmqAV, prm.m_EmqDi, prm.m_EmqDZ);
    p += fundal::formatC("Ecart-type Pointés = %.6f, calcul de DZ à partir de XY et AV (si Di=0) : %s \n",
                         prm.m_EmqPointe, prm.m_DZparXYAV == 1 ? "oui" : "non");
    Paragraphe(p.c_str());
    Titre3("Résultats de la compensation");
    {
        const char* tetes[] = {"Emq XY (mm)", "Emq Z (mm)", "Emq AH (dmgd)",
                               "Emq Di (mm)", "Emq AV (dmgd)", "Emq DZ (mm)"};
        DebutTable(6, tetes, "Emq moyens des résultats");
        DebutLigne();
        for (int c = 0; c < 6; ++c) AjouteCelluleCouleur(".2f", &rms[c], "");
        FinLigne();
        FinTable();
    }

    // Covariance element of two unknowns of one point.
    auto q = [&](int i, int j) -> double {
        // Unknowns below n1 live in NormN11, the others in NormN22, which is read in its upper
        // triangle, hence the min and max. With n1 = 12, the pair (20, 17) reads NormN22[5][8].
        // Both indices must be on the same side of n1, or the smaller one goes negative before its
        // conversion to unsigned.
        if (i < n1 && j < n1) return NormN11[static_cast<unsigned>(i)][j];
        return NormN22[static_cast<unsigned>(std::min(i, j) - n1)][static_cast<unsigned>(std::max(i, j) - n1)];
    };
    // A negative index means that the coordinate is not an unknown, so it has no sigma. The fabs
    // keeps the square root real if a diagonal term is slightly negative.
    auto sigma = [&](int i) { return i < 0 ? _RVIDE : std::sqrt(std::fabs(q(i, i))) * s0; };
    // Held to one digit so that the pieces glued into the format strings stay well formed: 4 gives
    // ".4f".
    const int nc = std::clamp(prm.m_NbDecXYZ, 0, 9);
    const std::string f = "." + std::to_string(nc) + "f";
    // The final coordinates' standard deviations and ellipses first: their
    // maxima come before their table.
    struct Ligne {
        CLinePoint* pt;
        double e[3], g;
    };
    std::vector<Ligne> lignes;
    double maxi[4] = {0, 0, 0, 0};
    const int nP = pPoints->GetSize();
    for (int i = 0; i < nP; ++i) {
        CLinePoint* pt = point(i);
        const sPtBloc* b = bloc(pt);
        if (!b) continue;
        Ligne l{pt, {sigma(b->iX), sigma(b->iY), sigma(b->iZ)}, _RVIDE};
        // An ellipse needs both plan unknowns. Without them g stays unknown and the point adds
        // nothing to the fourth maximum.
        if (b->iX >= 0 && b->iY >= 0) {
            const double qxx = q(b->iX, b->iX), qyy = q(b->iY, b->iY), qxy = q(b->iX, b->iY);
            // m + w and m - w are the eigenvalues of the 2x2 plan matrix, and phi is the direction
            // of the larger one from the X axis. With qxx = 4, qyy = 1 and qxy = 0, w = 1.5 and m
            // = 2.5, giving 4 and 1 with phi = 0; an s0 of 0.01 makes semi-axes of 0.02 and 0.01.
            const double d = qyy - qxx, w = std::sqrt(d * d / 4 + qxy * qxy), m = (qxx + qyy) / 2;
            const double phi = 0.5 * std::atan2(2 * qxy, qxx - qyy);
            // The point's triple is reused: x holds phi in radians, y the major and z the minor
            // semi-axis. The max with 0 absorbs a rounding that leaves m - w just below zero.
            pt->m_Ellipse = CPoint3d(phi, std::sqrt(std::max(m + w, 0.0)) * s0,
                                     std::sqrt(std::max(m - w, 0.0)) * s0);
            l.g = VAdudParams::GisGrades(phi);
            maxi[3] = std::max(maxi[3], pt->m_Ellipse.y);
        }
        for (int c = 0; c < 3; ++c)
            if (connu(l.e[c])) maxi[c] = std::max(maxi[c], l.e[c]);
        lignes.push_back(l);
    }
    {
        const char* tetes[] = {"Emq X (mm)", "Emq Y (mm)", "Emq Z (mm)", "A (mm)"};
        DebutTable(4, tetes, "Emq Maximums");
        AjouteLigne(1, ".2f.2f.2f.2f", maxi[0] * 1000, maxi[1] * 1000, maxi[2] * 1000, maxi[3] * 1000);
        FinTable();
    }
    {
        const char* tetes[] = {"Point", "X Pt Calcul", "Y Pt Calcul", "Z Pt Calcul", "Emq X",
                               "Emq Y", "Emq Z", "G.Elli.", "A.Elli.", "B.Elli."};
        DebutTable(10, tetes, "Coordonnées finales des Points Calculés");
        // Ten codes for the ten headings; a change to one list must be made in the other.
        const std::string format = "s" + f + f + f + ".5f.5f.5f.2f.5f.5f";
        for (const Ligne& l : lignes)
            AjouteRangee(1, format.c_str(), l.pt->m_Nom, l.pt->m_Pt.x, l.pt->m_Pt.y, l.pt->m_Pt.z, l.e[0],
                         l.e[1], l.e[2], l.g, l.pt->m_Ellipse.y, l.pt->m_Ellipse.z);
        FinTable();
    }

    {
        const char* tetes[] = {"Point",     "X Point (m)", "Y Point (m)", "Z Point (m)",
                               "E-T X (m)", "E-T Y (m)",   "E-T Z (m)",   "Ect.X (m)",
                               "Ect.Y (m)", "Ect.Z (m)",   "Observation"};
        DebutTable(11, tetes, "Coordonnées des Points Fixes");
        for (int i = 0; i < nP; ++i) {
            CLinePoint* pt = point(i);
            const sPtBloc* b = bloc(pt);
            // One fixed letter is enough to be listed: the first covers X and Y, the second Z. The
            // coordinates that are not fixed stay unknown in the row.
            if (!b || (pt->m_Type[0] != 'F' && pt->m_Type[1] != 'F')) continue;
            DebutLigne();
            double ref[3], sig[3], ecart[3];
            const char* col[3] = {"", "", ""};
            int rapport = 0;
            for (unsigned c = 0; c < 3; ++c) {
                ref[c] = sig[c] = ecart[c] = _RVIDE;
                const char lettre = pt->m_Type[c < 2 ? 0 : 1];
                if (lettre != 'F' || !b->pPtFixe || !connu((*b->pPtFixe)[c])) continue;
                ref[c] = (*b->pPtFixe)[c];
                const double emq = pt->m_Emq[c];
                // The point's own sigma wins when it is known and not negative, otherwise the
                // default for plan or height is used. The floor of 1e-7 keeps the division below
                // finite for a sigma of zero. A stored -1 leaves the sigma cell unknown, though
                // the ratio still uses the default.
                double s = c < 2 ? prm.m_EmqXY : prm.m_EmqZ;
                if (connu(emq) && emq >= 0) s = emq;
                if (s < 1e-7) s = 1e-7;
                sig[c] = emq == -1 ? _RVIDE : s;
                ecart[c] = ref[c] - pt->m_Pt[c];
                // The whole part of the ratio gives the stars: 0.012 m off with a sigma of 0.005
                // is 2.4, so two stars and a coloured cell. The cap at 1e9 comes before the cast
                // because a larger double would overflow the int.
                const int r = static_cast<int>(std::min(std::fabs(ecart[c]) / s, 1e9));
                if (r > 0) col[c] = "MistyRose";
                rapport = std::max(rapport, r);
            }
            const char* marque = etoiles(rapport, 5);
            const Cellule cellules[] = {{"s", pt->m_Nom, ""},       {f.c_str(), &ref[0], ""},
                                        {f.c_str(), &ref[1], ""},   {f.c_str(), &ref[2], ""},
                                        {".4f", &sig[0], ""},       {".4f", &sig[1], ""},
                                        {".4f", &sig[2], ""},       {".4f", &ecart[0], col[0]},
                                        {".4f", &ecart[1], col[1]}, {".4f", &ecart[2], col[2]},
                                        {"s", marque, ""}};
            AjouteCellulesCouleur(cellules, 11);
            FinLigne();
        }
        FinTable();
    }

    Titre3("Ecarts sur toutes les visées");
    CDataStation st(pPoints);
    st.SetCache(lues);
    bool ouverte = false, stationOk = false, ajuste = false;
    CPoint3d pos;
    const double ug = g_UnGrade;
    bool avecStation = true;
    for (int i = 0; i < pCarnet->GetSize(); ++i) {
        CLineCarnet* l = ligne(i);
        if (!CDataStation::Retenue(l, avecStation) || !(l->m_Flags & 4)) continue;
        if (l->m_Type[0] == 'S') {
            // A refused station closes no table but bars its sights through stationOk. The table
            // already open is closed by the next accepted station or after the loop.
            stationOk = st.ReadLine(l, 3, i) > 0 && bloc(st.pPtSt) && (st.Flags & 3);
            if (!stationOk) continue;
            if (ouverte) FinTable();
            ouverte = true;
            pos = st.pPtSt->m_Pt;
            ajuste = connu(st.G0) && (l->m_Flags & 0x10000);
            std::string titre = fundal::formatC("\n\nStation %s (Index %d) G0 = ", l->m_Nom, l->m_Index);
            titre += connu(st.G0) ? fundal::formatC("%.5f gd", VAdudParams::GisGrades(st.G0)) : "/ gd";
            if (connu(st.EmqG0)) {
                titre += fundal::formatC(" +-%.5f", st.EmqG0 / ug);
                titre += fundal::formatC(", Emq G0=%.5f gd", st.EmqG0 / ug);
            }
            if (connu(st.Z0)) titre += fundal::formatC(", Z.Libre=%.5f m", st.Z0);
            if (st.KProj != 1) titre += fundal::formatC(", K.Projection/Z=%.6f", st.KProj);
            const char* tetes[] = {"Index",      "Point visé", "AH (g)",     "AV (g)",    "Di (m)",
                                   "DZ (m)",     "3D",         "Di3D (m)",   "E-T AH (g)", "E-T AV (g)",
                                   "E-T Di (m)", "E-T DZ (m)", "eAH (mgd)",  "eAH (mm)",  "eAV (mgd)",
                                   "eAV (mm)",   "eDi (mm)",   "eDZ (mm)",   "Observation"};
            DebutTable(19, tetes, titre.c_str());
            continue;
        }
        if (l->m_Type[0] != 'V' || !stationOk) continue;
        // The radiated coordinates are not reported (8).
        if (st.ReadLine(l, 11, i) <= 0 || !bloc(st.pPtVi)) continue;
        // The residuals work the sigmas out: only their bits are needed first.
        const int masque = st.MasqueEmq();
        st.UpdateEcarts(&pos.x, &st.pPtVi->m_Pt.x);
        const double V = _RVIDE;
        double ah = V, av = V, di = V, dz = V, di3 = V, sAH = V, sAV = V, sD = V, sDZ = V;
        double eAHg = V, eAHmm = V, eAVg = V, eAVmm = V, eDi = V, eDZ = V;
        const char* trois = "/";
        // The millimetre column is the angle times the computed distance, so that distance must be
        // positive. A residual of 0.0000157 rad is 1 mgd, and 1.57 mm at 100 m.
        if ((opt & 1) && ajuste && (masque & 1) && connu(st.eH) && st.DhCalc > 0) {
            ah = intervalle_400(st.AH * radian_en_grade);
            if (connu(st.SigAH)) sAH = st.SigAH / ug;
            eAHg = st.eH * 1000 / ug;
            eAHmm = st.eH * 1000 * st.DhCalc;
        }
        if ((opt & 1) && (masque & 2) && connu(st.DiMes)) {
            di = st.Di;
            di3 = st.Dh;
            if ((opt & 2) && (st.FlagsEcarts & 0x20)) {
                di3 = st.D3Mes;
                trois = "*";
            }
            if (connu(st.SigD)) sD = st.SigD;
            if (connu(st.eD)) eDi = st.eD * 1000;
        }
        // The vertical angle itself is shown even when it took no part; its residual also needs
        // bit 4 of the mask.
        if ((opt & 3) && connu(st.AV)) {
            av = VAdudParams::GisGrades(st.AV);
            if (connu(st.SigAV)) sAV = st.SigAV / ug;
            if ((masque & 4) && connu(st.eV)) {
                eAVg = st.eV * 1000 / ug;
                eAVmm = st.eV * 1000 * st.D3Calc;
            }
        }
        if ((opt & 2) && (masque & 8) && connu(st.edZ)) {
            dz = st.DZ;
            if (connu(st.SigDZ)) sDZ = st.SigDZ;
            eDZ = st.edZ * 1000;
        }
        DebutLigne();
        // The first argument is 0 because the row is already open: these twelve cells and the
        // seven coloured ones below fill the nineteen headings.
        AjouteRangee(0, "ds.5f.5f.5f.5fs.5f.5f.5f.5f.5f", l->m_Index, l->m_Nom, ah, av, di, dz,
                     trois, di3, sAH, sAV, sD, sDZ);
        // Back from thousandths to grads, the unit of the sigmas, or the colours would be a
        // thousand times too severe. 3 mgd against 0.0015 g gives a ratio of 2.
        const double mg = connu(eAHg) ? eAHg / 1000 : V, vg = connu(eAVg) ? eAVg / 1000 : V;
        const char* marque = etoiles(st.RapportMax, 7);
        const Cellule ecarts[] = {{".1f", &eAHg, couleur(mg, sAH)},
                                  {".2f", &eAHmm, couleur(mg, sAH)},
                                  {".2f", &eAVg, couleur(vg, sAV)},
                                  {".1f", &eAVmm, couleur(vg, sAV)},
                                  {".2f", &eDi, couleur(connu(eDi) ? eDi / 1000 : V, sD)},
                                  {".1f", &eDZ, couleur(connu(eDZ) ? eDZ / 1000 : V, sDZ)},
                                  {"s", marque, ""}};
        AjouteCellulesCouleur(ecarts, 7);
        FinLigne();
    }
    // No later station line closes the last table, so it is done here, if one was opened at all.
    if (ouverte) FinTable();
    Ecrire();
    Afficher();
    Vider();
}
