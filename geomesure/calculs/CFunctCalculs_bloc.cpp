// Block least-squares adjustment of the whole network.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "geomesure/calculs/CDataStation.h"
#include "geomesure/calculs/CacheLignes.h"
#include "geomesure/calculs/CFunctCalculs.h"
#include "geomesure/calculs/SolveurBloc.h"
#include "geomesure/calculs/sPtBloc.h"
#include "geomesure/formats/TopoTrace.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"

namespace {

// The empty marker is compared exactly, so a value that has been through arithmetic no longer
// counts as empty.
bool connu(double v) { return v != _RVIDE; }
// A null type letter belongs to no set, whatever the string holds.
bool dans(const std::string& lettres, char c) { return c && lettres.find(c) != std::string::npos; }
// Weights are relative to a sigma of 0.01: 0.01 gives 1, 0.02 gives 0.25, 0.001 gives 100. A sigma
// of 0 would divide by zero, so it falls back to weight 1.
double poids(double sigma) { return sigma == 0 ? 1.0 : 0.0001 / (sigma * sigma); }
// The cast holds only because C_CalculBlock nulls m_pTraite on its points before storing an
// sPtBloc there. A null result means the point takes no part in the adjustment.
sPtBloc* bloc(const CLinePoint* p) { return p ? static_cast<sPtBloc*>(p->m_pTraite) : nullptr; }

// The solver of a run, known to the engine for as long as the run lasts.
struct SolveurDuCalcul {
    // The destructor nulls the engine's pointer on each way out, early returns and exceptions
    // included, so it can't outlive the solver. Copying is disabled because a copy would null a
    // pointer that still refers to the first object's solver.
    SolveurBloc solveur;
    SolveurBloc*& courant;
    explicit SolveurDuCalcul(SolveurBloc*& c) : courant(c) { courant = &solveur; }
    ~SolveurDuCalcul() { courant = nullptr; }
    SolveurDuCalcul(const SolveurDuCalcul&) = delete;
    SolveurDuCalcul& operator=(const SolveurDuCalcul&) = delete;
};

// One class of observations: sums of p v^2, of p, and the count.
struct Classe {
    // C_CalculBlock keeps six of these: 0 for fixed X and Y, 1 for fixed Z, 2 for the eH rows, 3
    // for distances, 4 for the eV rows, 5 for height differences.
    double spv2 = 0, sp = 0;
    int n = 0;
};

}  // namespace

// Adds one weighted observation row to the normal equations: p·aᵀa goes to the matrices and p·aᵀl
// to NormB. The row is read from Coef and IdxInc, which the caller fills first; a negative index
// marks a quantity that is not an unknown. The indices of a row should differ, since each pair is
// visited once.
void CFunctCalculs::MatCumul(double p, double l, int n)
{
    if (l == _RVIDE) mprintf("ECART VIDE : GROS PROBLEME !!!!!!!");
    const int n1 = NbIncStations;
    double* b = NormB.m_pVecteur;
    for (int i = 0; i < n; ++i) {
        if (IdxInc[i] < 0 || Coef[i] == 0) continue;
        // Starting at i visits each pair once, which suits the blocks that hold a pair in one
        // place only.
        for (int j = i; j < n; ++j) {
            if (IdxInc[j] < 0 || Coef[j] == 0) continue;
            // Slots follow the station-then-target order of a sight, not the rank of the unknowns,
            // so the pair is sorted before choosing a block. With NbIncStations = 4, indices 6 and
            // 1 give lo = 1, hi = 6 and land in NormN12 at (1, 2).
            const int lo = std::min(IdxInc[i], IdxInc[j]), hi = std::max(IdxInc[i], IdxInc[j]);
            const double v = p * Coef[i] * Coef[j];
            if (hi < n1) {
                *NormN11.pAt(static_cast<unsigned>(lo), static_cast<unsigned>(hi)) += v;
            } else if (lo < n1) {
                *NormN12.pAt(static_cast<unsigned>(lo), static_cast<unsigned>(hi - n1)) += v;
            } else {
                // NormN22 is kept full, both halves equal. The mirror cell is assigned from the
                // updated one, not added to, so a diagonal term, where a equals c, is not counted
                // twice.
                const unsigned a = static_cast<unsigned>(hi - n1), c = static_cast<unsigned>(lo - n1);
                double* e = NormN22.pAt(a, c);
                *e += v;
                *NormN22.pAt(c, a) = *e;
            }
        }
        // NormB is one vector for both blocks, so the global index is used without subtracting n1.
        b[IdxInc[i]] += p * Coef[i] * l;
    }
}

// Runs the adjustment and returns 1 when it converged, 0 otherwise. Bit 1 of options asks for X
// and Y, bit 2 for Z. It counts what determines each point, numbers the unknowns, then repeats
// build, solve and correct until the corrections are small. Points move in place during the
// iterations, and the closing lambda puts them back if no result is reached. With marked set, only
// points whose m_NbPbSeg is nonzero get unknowns.
int CFunctCalculs::C_CalculBlock(int options, bool marked)
{
    if (!tables()) return 0;
    VAdudParams& prm = *pParams;
    int opt = options;
    // The project's calculation type can only remove a dimension from the request: 1 drops X and
    // Y, 2 drops Z.
    if (prm.m_TypeCalcul == 1) opt &= ~1;
    if (prm.m_TypeCalcul == 2) opt &= ~2;
    TopoTrace("\nCalcul en Block Option :%d", opt);
    CDataStation st(pPoints);
    // Each pass reads every line again: each is parsed once.
    CacheLignes lues;
    st.SetCache(&lues);
    const int nL = pCarnet->GetSize(), nP = pPoints->GetSize();
    int n1 = 0, n2 = 0, resultat = 0;
    pCarnet->InitLastCalcul(pPoints);
    for (int i = 0; i < nP; ++i) {
        CLinePoint* p = point(i);
        // Clearing this first lets bloc() answer null for points that get no unknowns in this run.
        p->m_pTraite = nullptr;
        p->nG0 = p->nAH = p->nDist = p->nDZ = 0;
        p->eM = 0;
    }
    if (opt & 1) C_G0(nullptr, 0);
    if (opt & 2) C_Z0(nullptr, 0);
    const std::string& tXY = st.TypesXY;

    // Determinations of every point.
    {
        bool comptant = false;
        // Counts the directions of the current station. The first one merely fixes its
        // orientation, so nG0 grows from the second on: three directions give 2. If the
        // orientation has its own sigma, counting starts at 1 and the same three give 3.
        int courant = 0;
        bool avecStation = true;
        for (int i = 0; i < nL; ++i) {
            CLineCarnet* l = ligne(i);
            if (!CDataStation::Retenue(l, avecStation)) continue;
            if (l->m_Type[0] == 'S') {
                comptant = false;
                if (st.ReadLine(l, 3, i) <= 0) continue;
                courant = connu(st.EmqG0) ? 1 : 0;
                const CLinePoint* s = st.pPtSt;
                // A station counts if one of its adjustable dimensions is being calculated, or if
                // its height is free (flag 8) and heights are requested.
                comptant = s && (((st.Flags & 1) && (((opt & 1) && dans(tXY, s->m_Type[0])) ||
                                                     ((opt & 2) && dans(tXY, s->m_Type[1])))) ||
                                 ((opt & 2) && (st.Flags & 2) && dans(tXY, s->m_Type[1])) ||
                                 ((opt & 2) && (st.Flags & 8)));
                // Bit 8 marks the point as a station, which later puts its coordinates in the
                // first block of unknowns.
                if (comptant) st.pPtSt->m_Flags |= 8;
            } else if (l->m_Type[0] == 'V' && comptant) {
                if (st.ReadLine(l, 3, i) <= 0 || !st.pPtVi) continue;
                // Only the mask is wanted here, hence the null outputs: bit 1 is a direction, bit
                // 2 a distance, bits 4 and 8 height information.
                const int masque = st.GetPoids(nullptr, nullptr, nullptr, nullptr);
                CLinePoint* s = st.pPtSt;
                CLinePoint* v = st.pPtVi;
                if (dans(tXY, v->m_Type[0])) {
                    if (masque & 1) {
                        ++v->nAH;
                        if (++courant > 1) ++s->nG0;
                    }
                    if (masque & 2) {
                        ++v->nDist;
                        ++s->nDist;
                    }
                }
                // Bits 4 and 8 together still count as one height determination. A target of
                // height type 'X' is counted only from a free-height station with a known DZ.
                if ((masque & 12) && (dans(tXY, v->m_Type[1]) ||
                                      ((st.Flags & 8) && connu(st.DZ) && v->m_Type[1] == 'X'))) {
                    ++v->nDZ;
                    ++s->nDZ;
                }
            }
        }
    }

    // Unknowns of the points.
    for (int i = 0; i < nP; ++i) {
        CLinePoint* p = point(i);
        if (marked && p->m_NbPbSeg == 0) continue;
        p->m_Ellipse = CPoint3d(_RVIDE, _RVIDE, _RVIDE);
        // X and Y are two unknowns, so at least two determinations are required; one is enough for
        // Z. A point failing both tests gets no block, and sights to it are ignored from here on.
        const bool xy = (opt & 1) && p->nG0 + p->nAH + p->nDist >= 2;
        const bool z = (opt & 2) && p->nDZ >= 1 && p->m_Type[1] != 'X';
        if (!xy && !z) continue;
        p->m_Flags |= 4;
        // The point holds this block through m_pTraite until the closing lambda deletes it, so a
        // return after this line must go through that lambda.
        auto* b = new sPtBloc;
        p->m_pTraite = b;
        // Starting coordinates, restored if the run fails.
        b->PtDepart = p->m_Pt;
        // The fixed position is kept apart from m_Pt because m_Pt moves at each iteration, and the
        // constraint must keep pulling towards the same place.
        if (p->m_Type[0] == 'F' || p->m_Type[1] == 'F') {
            b->pPtFixe = new CPoint3d(p->m_Pt);
            p->GetVerifyPtFixe(*b->pPtFixe);
        }
        // Ranks are local to their block for now; the shift to global indices has to wait until
        // the G0 and Z0 unknowns are counted.
        int& rang = (p->m_Flags & 8) ? n1 : n2;
        // A coordinate with a sigma of exactly 0 is held: it gets no index and the solution can't
        // move it.
        if (xy && p->m_Emq.x != 0) b->iX = rang++;
        if (xy && p->m_Emq.y != 0) b->iY = rang++;
        if (z && p->m_Emq.z != 0) b->iZ = rang++;
    }

    // Orientation and free-height unknowns.
    std::vector<CLineCarnet*> listeG0, listeZ0;
    bool orientee = false;
    {
        bool participe = false, orientation = false;
        CLineCarnet* station = nullptr;
        bool avecStation = true;
        for (int i = 0; i < nL; ++i) {
            CLineCarnet* l = ligne(i);
            if (!CDataStation::Retenue(l, avecStation)) continue;
            if (l->m_Type[0] == 'S') {
                // Drops the high bits, among them the 0x10000 orientation mark a previous run may
                // have left; the low 16 bits are kept.
                l->m_Flags &= 0xFFFFu;
                participe = orientation = false;
                station = l;
                if (st.ReadLine(l, 3, i) <= 0) continue;
                const CLinePoint* s = st.pPtSt;
                participe = s && st.Flags != 0 &&
                            (bloc(s) || ((st.Flags & 8) && s->m_Type[1] == 'X' && (opt & 2)));
                if (!participe) continue;
                orientation = (st.Flags & 1) && (opt & 1) && connu(st.G0);
                // An orientation with its own sigma helps to place the network, and the datum test
                // below counts it.
                if (orientation && connu(st.EmqG0)) orientee = true;
                // The order of this list gives the Z0 numbering, and the iterations must meet the
                // stations in the same order.
                if ((st.Flags & 8) && s->m_Type[1] == 'X' && (opt & 2)) listeZ0.push_back(l);
            } else if (l->m_Type[0] == 'V' && participe) {
                if (st.ReadLine(l, 3, i) <= 0 || !bloc(st.pPtVi)) continue;
                l->m_Flags |= 4;
                station->m_Flags |= 4;
                // The orientation unknown is created at the first usable sight, and once per
                // station, so a station with no usable sight adds no undetermined column. A sigma
                // of 0 means the orientation is held, so the station is marked but not listed.
                if (orientation && !(station->m_Flags & 0x10000)) {
                    station->m_Flags |= 0x10000;
                    if (!connu(st.EmqG0) || st.EmqG0 > 0) listeG0.push_back(station);
                }
            }
        }
    }
    const int nG = static_cast<int>(listeG0.size()), nZ = static_cast<int>(listeZ0.size());
    // Final order of unknowns: G0, Z0, station coordinates, then target coordinates. The first
    // three groups form block one, of size n1.
    n1 += nG + nZ;
    const int N = n1 + n2;
    NbIncStations = n1;
    NbIncPoints = n2;
    int fixesXY = 0, fixesZ = 0;
    for (int i = 0; i < nP; ++i) {
        CLinePoint* p = point(i);
        sPtBloc* b = bloc(p);
        if (!b) continue;
        // With 3 G0, 1 Z0 and 4 station coordinates, stations shift by 4 and take 4 to 7; n1 is 8,
        // so other points start at 8.
        const int decalage = (p->m_Flags & 8) ? nG + nZ : n1;
        for (int* k : {&b->iX, &b->iY, &b->iZ})
            if (*k >= 0) *k += decalage;
        if (p->m_Type[0] == 'F') {
            // A coordinate held with sigma 0 has no index but still counts as fixed, which is why
            // the sigma is tested too.
            if (b->iX >= 0 || p->m_Emq.x >= 0) ++fixesXY;
            if (b->iY >= 0 || p->m_Emq.y >= 0) ++fixesXY;
        }
        if (p->m_Type[1] == 'F' && (b->iZ >= 0 || p->m_Emq.z >= 0)) ++fixesZ;
    }

    // Adjusted G0 and Z0 live here between iterations, because each pass reads the station lines
    // again and gets the original values back.
    std::vector<double> g0(static_cast<std::size_t>(nG)), z0(static_cast<std::size_t>(nZ));
    std::vector<unsigned char> marques(static_cast<std::size_t>(std::max(N, 0)));
    Classe classes[6];
    // Common exit once blocks exist. It reads resultat by reference: when still 0, the points
    // return to their starting position before the blocks are deleted. Discrepancies are updated
    // after that, so they use the final coordinates.
    auto fin = [&]() {
        for (int i = 0; i < nP; ++i) {
            CLinePoint* p = point(i);
            sPtBloc* b = bloc(p);
            if (!b) continue;
            if (!resultat) p->m_Pt = b->PtDepart;
            sPtBloc::Delete(p->m_pTraite);
        }
        if (prm.m_NbHorsTolerance != 0)
            mMessageBox(0, "", "Calculs Interrompu à cause d'écart(s) trop Important(s)");
        if (resultat) {
            ++pCarnet->m_Compteur;
            ++pPoints->m_Compteur;
        }
        if (prm.m_NbHorsTolerance != 0 || resultat) C_UpdateEcarts("FCAR");
        TopoTrace("\nCalcul en Bloc Terminé");
        return resultat;
    };
    if (N <= 0) return fin();
    // A plane network needs three constraints, two for position and one for rotation. Two fixed
    // points give 4; one fixed point plus a weighted orientation gives exactly 3.
    if ((opt & 1) && (orientee ? 1 : 0) + fixesXY < 3) {
        mMessageBox(0, "", "Votre réseau est dans le Vide en plani (Manque Points Fixes ou G0)");
        return fin();
    }
    if ((opt & 2) && fixesZ < 1) {
        mMessageBox(0, "", "Votre réseau est dans le Vide en ALTI (Manque Points Fixes en Z)");
        return fin();
    }
    mprintf("\nInconnues du calcul :");
    mprintf("\n    - %d G0", nG);
    mprintf("\n    - %d Z0", nZ);
    mprintf("\n    - %d X, Y ou Z de stations", n1 - nG - nZ);
    mprintf("\n    - %d X, Y ou Z de pts visés", n2);

    // Registers the solver before the first solve, so that blocResoudre uses this instance and its
    // state is still there for the cofactors after the loop.
    SolveurDuCalcul calcul(m_pSolveur);
    // Large enough to enter the loop and to keep the first growth comparison harmless.
    double plusGrande = 1e10;
    int iteration = 0;
    std::vector<double> dx(static_cast<std::size_t>(N));
    while (plusGrande > 0.001) {
        const double precedente = plusGrande;
        // Solving overwrites the matrices and NormB, so they are sized and zeroed again for each
        // linearisation.
        NormB.SetNul(N, 0);
        NormN11.SetNul(n1, n1);
        NormN12.SetNul(n1, n2);
        NormN22.SetNul(n2, n2);
        NormT.SetNul(0, 0);
        // Reset at each pass, so the final statistics describe the last pass only, with residuals
        // taken before its correction.
        for (Classe& c : classes) c = Classe();
        auto diagonale = [&](int i) -> double& {
            return i < n1 ? *NormN11.pAt(static_cast<unsigned>(i), static_cast<unsigned>(i))
                          : *NormN22.pAt(static_cast<unsigned>(i - n1), static_cast<unsigned>(i - n1));
        };
        // Fixed points as weighted constraints.
        for (int i = 0; i < nP; ++i) {
            CLinePoint* p = point(i);
            sPtBloc* b = bloc(p);
            if (!b || !b->pPtFixe) continue;
            const int idx[3] = {b->iX, b->iY, b->iZ};
            for (unsigned c = 0; c < 3; ++c) {
                if (p->m_Type[c < 2 ? 0 : 1] != 'F' || idx[c] < 0) continue;
                // The point's own sigma comes first, the project's value replaces an empty one,
                // and a sigma that is not positive adds no constraint.
                const double sigma = connu(p->m_Emq[c]) ? p->m_Emq[c]
                                                        : (c < 2 ? prm.m_EmqXY : prm.m_EmqZ);
                if (!(sigma > 0)) continue;
                const double pp = 0.0001 / (sigma * sigma);
                // Fixed minus current position: if the point has drifted by +0.002, l is -0.002
                // and pulls it back. The row has a single coefficient of 1, so it is added
                // directly, without MatCumul.
                const double l = (*b->pPtFixe)[c] - p->m_Pt[c];
                NormB.m_pVecteur[idx[c]] += pp * l;
                diagonale(idx[c]) += pp;
                Classe& k = classes[c < 2 ? 0 : 1];
                k.spv2 += pp * l * l;
                k.sp += pp;
                ++k.n;
            }
        }
        // Observations.
        bool active = false;
        // These advance as listed stations are met. The checks against listeG0 and listeZ0 below
        // catch any mismatch with the numbering pass before a wrong unknown is used.
        int kG = 0, kZ = 0;
        CPoint3d pos;
        // Coef and IdxInc must be set before this is called. It feeds the normal equations and the
        // statistics from the same weight and residual.
        auto ligneRow = [&](double p, double l, int n, int classe) {
            MatCumul(p, l, n);
            classes[classe].spv2 += p * l * l;
            classes[classe].sp += p;
            ++classes[classe].n;
        };
        bool avecStation = true;
        for (int i = 0; i < nL; ++i) {
            CLineCarnet* l = ligne(i);
            if (!CDataStation::Retenue(l, avecStation) || !(l->m_Flags & 4)) continue;
            if (l->m_Type[0] == 'S') {
                active = false;
                if (st.ReadLine(l, 3, i) <= 0 || st.Flags == 0 || !st.pPtSt ||
                    !(bloc(st.pPtSt) || ((st.Flags & 8) && (opt & 2))))
                    continue;
                active = true;
                // Slots 0 to 2 are the station's X, Y and Z, 3 to 5 the target's, 6 the
                // orientation. Station slots stay valid for the sights that follow; each sight
                // rewrites 3 to 5.
                std::fill(IdxInc, IdxInc + 7, -1);
                pos = st.pPtSt->m_Pt;
                const sPtBloc* b = bloc(st.pPtSt);
                if ((st.Flags & 1) && (opt & 1)) {
                    if (b) {
                        IdxInc[0] = b->iX;
                        IdxInc[1] = b->iY;
                        IdxInc[2] = b->iZ;
                    }
                    if (((l->m_Flags & 0x10000) && !connu(st.EmqG0)) || st.EmqG0 > 0) {
                        const int k = kG++;
                        if (k >= nG || listeG0[static_cast<std::size_t>(k)] != l) {
                            mMessageBox(0, "", "Probleme de Pointeurs ptrG0 >> Voir Vormanel avec ce Fichier");
                            return fin();
                        }
                        IdxInc[6] = k;
                        // The value read is the starting point at the first pass; afterwards the
                        // adjusted one must replace what ReadLine has just loaded.
                        if (iteration == 0) g0[static_cast<std::size_t>(k)] = st.G0;
                        else st.G0 = g0[static_cast<std::size_t>(k)];
                    }
                }
                if ((st.Flags & 2) && (opt & 2)) {
                    IdxInc[2] = b ? b->iZ : -1;
                    if (st.Flags & 8) {
                        mMessageBox(0, "", "Impossible de calculer un Z0 sur le point '%s' connu en Z",
                                    l->m_Nom);
                        return fin();
                    }
                } else if ((st.Flags & 8) && (opt & 2)) {
                    const int k = kZ++;
                    if (k >= nZ || listeZ0[static_cast<std::size_t>(k)] != l) {
                        mMessageBox(0, "", "Probleme de Pointeurs ptrZ0 >> Voir Morlanc avec ce Fichier");
                        return fin();
                    }
                    // For a free-height station, Z0 takes the slot of the station's Z, so the
                    // height rows below need no special case.
                    IdxInc[2] = nG + k;
                    if (iteration == 0) z0[static_cast<std::size_t>(k)] = st.Z0;
                    else st.Z0 = z0[static_cast<std::size_t>(k)];
                }
                continue;
            }
            if (l->m_Type[0] != 'V' || !active) continue;
            if (st.ReadLine(l, 3, i) <= 0 || !bloc(st.pPtVi)) continue;
            const VAdudParams& q = prm;
            double pAH = 0, pD = 0, pAV = 0, pDZ = 0;
            int masque = 0;
            if (connu(st.AH)) {
                masque = st.UpdateEmq(1);
                pAH = poids(st.SigAH);
            }
            if (connu(st.Dh)) {
                masque |= st.UpdateEmq(2);
                pD = poids(st.SigD);
            }
            const int m = st.UpdateEmq(12);
            // Bit 4 has priority over bit 8 when the weight is prepared.
            if (m & 4) {
                masque |= m;
                pAV = poids(st.SigAV);
            } else if (m & 8) {
                masque |= m;
            }
            // A height row whose sigma came from a distance of 0 takes the
            // project's height-difference sigma.
            if (masque & 8)
                pDZ = poids(connu(st.SigDZ) && (st.DiMes != 0 || !(m & 4)) ? st.SigDZ : q.m_EmqDZ);
            // Must come before DhCalc, D3Calc and the discrepancies are read, as they depend on
            // coordinates that change at each iteration.
            st.UpdateEcarts(&pos.x, &st.pPtVi->m_Pt.x);
            const sPtBloc* bv = bloc(st.pPtVi);
            IdxInc[3] = bv->iX;
            IdxInc[4] = bv->iY;
            IdxInc[5] = bv->iZ;
            const CPoint3d& t = st.pPtVi->m_Pt;
            const double dxp = t.x - pos.x, dyp = t.y - pos.y;
            const double dc = st.DhCalc, d3 = st.D3Calc;
            const bool cibleX = st.pPtVi->m_Type[1] == 'X';
            if ((opt & 1) && (masque & 1) && connu(st.eH) && connu(dc) && dc > 0) {
                const double d2 = dc * dc;
                // Derivatives of the direction, with the orientation in last place. For dxp = 30
                // and dyp = 40, d2 is 2500 and the target gets 0.016 and -0.012. The guard on dc
                // avoids a division by zero.
                const double c[7] = {-dyp / d2, dxp / d2, 0, dyp / d2, -dxp / d2, 0, 1};
                std::copy(c, c + 7, Coef);
                ligneRow(pAH, st.eH, 7, 2);
            }
            if ((opt & 1) && (masque & 2) && connu(st.DiMes) && connu(dc)) {
                double d = dc, c = 0;
                // When heights are adjusted too, a slope distance also depends on Z, so the row
                // uses the 3D length and gains a Z term. A target of height type 'X' keeps the
                // horizontal form.
                if ((opt & 2) && (st.FlagsEcarts & 0x20) && !cibleX) {
                    d = d3;
                    c = st.DZ / d3;
                }
                const double ecart = (!(opt & 2) || cibleX) ? dc - st.Dh : st.eD;
                if (dc < 0) mprintf("???????????????????????");
                // The residual is computed minus observed, so the signs are opposite to the usual
                // derivatives. With dxp = 30, dyp = 40 and d = 50, the station gets 0.6 and 0.8,
                // the target -0.6 and -0.8.
                const double co[6] = {dxp / d, dyp / d, c, -dxp / d, -dyp / d, -c};
                std::copy(co, co + 6, Coef);
                ligneRow(pD, ecart, 6, 3);
            }
            // This row links X, Y and Z, so it needs both dimensions. Otherwise a plain height
            // difference is used; the else keeps one sight from entering twice. For a level sight
            // of 50, the Z coefficients are 0.02 and -0.02.
            if ((opt & 1) && (opt & 2) && (masque & 4) && connu(st.eV)) {
                const double k = 1 / (d3 * d3);
                const double co[6] = {-dxp * k * st.DZ / dc, -dyp * k * st.DZ / dc, k * dc,
                                      dxp * k * st.DZ / dc,  dyp * k * st.DZ / dc,  -k * dc};
                std::copy(co, co + 6, Coef);
                ligneRow(pAV, st.eV, 6, 4);
            } else if ((opt & 2) && (masque & 8) && connu(st.edZ)) {
                const double co[6] = {0, 0, 1, 0, 0, -1};
                std::copy(co, co + 6, Coef);
                ligneRow(pDZ, st.edZ, 6, 5);
            }
        }
        // Stops before solving; the closing lambda shows the message and restores the points.
        if (prm.m_NbHorsTolerance != 0) return fin();

        int statut = 0;
        // Marks share the global index of the unknowns, so the report below can name the G0, Z0 or
        // coordinate concerned.
        std::fill(marques.begin(), marques.end(), 0);
        int r;
        try {
            r = blocResoudre(marques, statut);
        } catch (...) {
            TopoTrace("\nInversion de Matrice Impossible; Calcul Impossible");
            return fin();
        }
        if (r != 0) {
            // Building the report may itself throw; catching it here guarantees that the points
            // are still restored and the blocks deleted.
            try {
                std::string texte = fundal::formatC(
                    "\nProblème Inversion de Matrice :%d ; (Manque des Mesures,Calcul Impossible)",
                    statut & 0xFFFF);
                if (TopoTrace("\n") == 0) mprintf("$G$");
                TopoTrace("%s", texte.c_str());
                // Adds unknowns whose diagonal is zero in the matrices as the solve left them to
                // those blocResoudre has already marked.
                for (int k = 0; k < n1 && NormN11.hasStorage(); ++k)
                    if (NormN11[static_cast<unsigned>(k)][k] == 0) marques[static_cast<std::size_t>(k)] = 1;
                for (int k = 0; k < n2; ++k)
                    if (NormN22[static_cast<unsigned>(k)][static_cast<unsigned>(k)] == 0)
                        marques[static_cast<std::size_t>(n1 + k)] = 1;
                auto ajoute = [&](const std::string& s) {
                    TopoTrace("%s", s.c_str());
                    texte += s;
                };
                for (int k = 0; k < nG; ++k)
                    if (marques[static_cast<std::size_t>(k)])
                        ajoute(fundal::formatC("\nProblème de calcul sur le G0 '%s' , Index=%d",
                                               listeG0[static_cast<std::size_t>(k)]->m_Nom,
                                               listeG0[static_cast<std::size_t>(k)]->m_Index));
                for (int k = 0; k < nZ; ++k)
                    if (marques[static_cast<std::size_t>(nG + k)])
                        ajoute(fundal::formatC("\nProblème de calcul sur le Z0 '%s' , Index=%d",
                                               listeZ0[static_cast<std::size_t>(k)]->m_Nom,
                                               listeZ0[static_cast<std::size_t>(k)]->m_Index));
                for (int i = 0; i < nP; ++i) {
                    const sPtBloc* b = bloc(point(i));
                    if (!b) continue;
                    const int idx[3] = {b->iX, b->iY, b->iZ};
                    for (int c = 0; c < 3; ++c)
                        if (idx[c] >= 0 && marques[static_cast<std::size_t>(idx[c])])
                            ajoute(fundal::formatC("\nProblème de calcul de %c sur le Point :\"%s\" ",
                                                   "XYZ"[c], point(i)->m_Nom));
                }
                mMessageBox(0, "", "%s", texte.c_str());
            } catch (...) {
                TopoTrace("\nInversion de Matrice Impossible; Calcul Impossible");
            }
            return fin();
        }
        // After a successful solve, NormB no longer holds the right-hand side but the corrections,
        // in the order of the unknowns.
        std::copy(NormB.m_pVecteur, NormB.m_pVecteur + N, dx.begin());
        // Only coordinate corrections decide convergence; those of G0 and Z0 are applied but not
        // measured.
        plusGrande = 0;
        for (int i = 0; i < nP; ++i) {
            CLinePoint* p = point(i);
            const sPtBloc* b = bloc(p);
            if (!b) continue;
            const int idx[3] = {b->iX, b->iY, b->iZ};
            for (unsigned c = 0; c < 3; ++c) {
                if (idx[c] < 0) continue;
                const double d = dx[static_cast<std::size_t>(idx[c])];
                p->m_Pt[c] += d;
                // A correction that is not a number must reach the divergence test.
                if (std::isnan(d) || std::fabs(d) > plusGrande) plusGrande = std::fabs(d);
            }
        }
        for (int k = 0; k < nG; ++k) g0[static_cast<std::size_t>(k)] += dx[static_cast<std::size_t>(k)];
        for (int k = 0; k < nZ; ++k)
            z0[static_cast<std::size_t>(k)] += dx[static_cast<std::size_t>(nG + k)];
        ++iteration;
        TopoTrace("\nItération No:%d Correction Maxi=%.4f", iteration, plusGrande);
        // A NaN would make the loop condition false and look like convergence, so it has to be
        // caught here. Growth is judged from the fourth pass: 0.5 followed by 1.6 exceeds the
        // factor of 3. A run that reaches a 21st pass is refused, even if its last correction is
        // small.
        if ((plusGrande > 3.0 * precedente && iteration > 3) || iteration > 20 ||
            !std::isfinite(plusGrande)) {
            mMessageBox(0, "", "Le Calcul moindres Carrés diverge");
            TopoTrace("\nLe Calcul moindres Carrés diverge (%d Iter)", iteration);
            return fin();
        }
    }

    // Cofactors: Q11 in full, the second block's diagonal and first
    // off-diagonal.
    calcul.solveur.cofacteurs(NormN11);
    if (n2 > 0) {
        calcul.solveur.completeQ22(NormN22);
        NormN12.SetNul(0, 0);
        NormT.SetNul(0, 0);
    }
    double rms[6], somme = 0;
    int nObs = 0;
    for (int c = 0; c < 6; ++c) {
        const Classe& k = classes[c];
        // A class without observations stays empty rather than dividing by zero.
        if (!(k.sp > 0)) {
            rms[c] = _RVIDE;
            continue;
        }
        // Weighted root mean square: residuals of 0.003 and 0.004 with equal weights give about
        // 0.00354, stored as 3.54. Classes 2 and 4 are angular and go through g_UnGrade instead.
        const double e = std::sqrt(k.spv2 / k.sp);
        rms[c] = (c == 2 || c == 4) ? e * 10000 / g_UnGrade : e * 1000;
        somme += k.spv2;
        nObs += k.n;
    }
    // Error of unit weight, with the number of rows, constraints included, less the number of
    // unknowns as divisor: 20 rows for 14 unknowns divide by 6. The 0.001 floor avoids dividing by
    // zero when there is no redundancy.
    EmqXY = std::sqrt(somme / std::max(static_cast<double>(nObs - N), 0.001));
    // From here on, the closing lambda keeps the adjusted coordinates.
    resultat = 1;
    for (int k = 0; k < nG; ++k)
        listeG0[static_cast<std::size_t>(k)]->SetValue(CODE("13"), prm.FormatGisElem(g0[static_cast<std::size_t>(k)]));
    for (int k = 0; k < nZ; ++k)
        listeZ0[static_cast<std::size_t>(k)]->SetValue(CODE("Z0"), prm.FormatDist(z0[static_cast<std::size_t>(k)]));
    for (int i = 0; i < nP; ++i) {
        CLinePoint* p = point(i);
        const sPtBloc* b = bloc(p);
        if (!b) continue;
        // One solved coordinate of the pair is enough to turn 'A' into 'C'; other letters, such as
        // 'F', are left alone.
        if ((b->iX >= 0 || b->iY >= 0) && p->m_Type[0] == 'A') p->m_Type[0] = 'C';
        if (b->iZ >= 0 && p->m_Type[1] == 'A') p->m_Type[1] = 'C';
    }
    // Has to run before the closing lambda, which deletes the blocks that tie points to their
    // unknowns.
    rapportBloc(rms, opt, &lues);
    return fin();
}

// Solves the normal equations by eliminating the second block: the reduced first block is solved,
// then the points follow by back-substitution. Returns 0 with the corrections in NormB, or 1 with
// the faulty unknowns in marques and the combined codes in statut. On failure NormB and the
// matrices may already be altered.
int CFunctCalculs::blocResoudre(std::vector<unsigned char>& marques, int& statut)
{
    // Used when no run has registered a solver; it then lasts for this call only, and m_pSolveur
    // is null again on return.
    std::optional<SolveurDuCalcul> propre;
    if (!m_pSolveur) propre.emplace(m_pSolveur);
    SolveurBloc& sb = *m_pSolveur;
    const int n1 = NbIncStations, n2 = NbIncPoints;
    double* b = NormB.m_pVecteur;
    int zeros = 0, st1 = 0, st2 = 0;
    // Must be done before the inversion replaces NormN22. A zero diagonal means that no row
    // involves this unknown.
    for (int r = 0; r < n2; ++r)
        if (NormN22[static_cast<unsigned>(r)][static_cast<unsigned>(r)] == 0) {
            marques[static_cast<std::size_t>(n1 + r)] = 1;
            ++zeros;
        }
    // NormN22 becomes its own inverse here, and the back-substitution below uses it as such.
    if (n2 > 0) st2 = sb.inversePoints(NormN22);
    // The coupling block is passed only if the inverse exists; otherwise the first block is left
    // uncoupled, so that it can still be checked for zeros.
    sb.reduit(NormN11, st2 == 0 && n2 > 0 ? &NormN12 : nullptr, b, b + n1);
    double trace = 0;
    for (int k = 0; k < n1; ++k) {
        const double d = sb.diagonale(k);
        trace += d;
        if (d == 0) {
            marques[static_cast<std::size_t>(k)] = 1;
            ++zeros;
        }
    }
    // Inverse of the mean diagonal, used to scale the factorisation: diagonals 2, 4 and 6 give 3 /
    // 12 = 0.25.
    const double s = n1 / trace;
    NormB.Mprint();
    mprintf("\n\n");
    st1 = sb.factorise(NormN11, s);
    statut = st1 | st2;
    // Tested only after both blocks have been examined, so a failure reports the problems of each
    // one together.
    if (zeros || st1 || st2) return 1;
    std::vector<double> dx1(b, b + n1);
    sb.resout(dx1.data());
    if (n2 > 0) {
        // Removes the effect of the first block's solution from the points' right-hand side, so
        // dx1 must already be solved.
        if (n1 > 0) MatriceSym::SubMulT(b + n1, NormN12, dx1.data());
        // A separate vector is needed because the product still reads b + n1 while the result
        // builds up.
        std::vector<double> dx2(static_cast<std::size_t>(n2), 0.0);
        MatriceSym::AddMul(dx2.data(), NormN22, b + n1, 1.0);
        std::copy(dx2.begin(), dx2.end(), b + n1);
    }
    std::copy(dx1.begin(), dx1.end(), b);
    return 0;
}
