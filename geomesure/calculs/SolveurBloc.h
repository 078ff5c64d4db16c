// SolveurBloc: the solve of the block adjustment's partitioned normal
// equations by their sparsity, for CFunctCalculs (not exported).
//   Second block (point unknowns): the coupled groups of NormN22 (one per
//   point, up to 3 x 3) are inverted one by one with the full pivot search
//   and tolerance of MatriceSym::Inverse, so a singular system stops at the
//   same step and leaves the same zero diagonals.
//   Reduction: N11 - N12 N22^-1 N12^T and b1 - N12 N22^-1 b2, formed from
//   the stations each group touches into the solver's own sparse copy of
//   the first block (the engine's NormN11 keeps the assembled one).
//   First block: supernodal LDL^T in minimum-degree order (unknowns with
//   the same neighbours taken together), so a network's fill stays near
//   linear; the order is kept while the pattern does not change. The pivot
//   test is that of Matrice::Inverse (mean diagonal times 2e-13). When a
//   pivot falls below it, the block is factorised again as the earlier
//   dense path did (a profile in reverse Cuthill-McKee order, a pivot
//   below the test left out), which names the same unknowns and step:
//   Matrice::kSingulier + the pivots kept (the rank).
//   Cofactors, after convergence: Q11 on the factors' pattern by the
//   recurrence of the inverse (others on demand, from two sparse
//   triangular solves), and Q22's diagonal and first off-diagonal.
//   Threads: one at a time.
#pragma once

#include <memory>
#include <vector>

#include "fundal/numerics/Matrice.h"
#include "fundal/numerics/MatriceSym.h"
#include "geomesure/calculs/MatriceCreuse.h"

class SolveurBloc {
public:
    // Inverts the groups of n22 in place. 0, or Matrice::kSingulier + the
    // step of the missing pivot (the unpivoted diagonals set to 0), or
    // kSingulier + the first row without storage (nothing changed).
    int inversePoints(MatriceSym& n22);
    // The reduced first block from n11 (left as it is) and, after
    // inversePoints, n12: N11 - N12 N22^-1 N12^T, and b1 -= N12 N22^-1 b2.
    // Without n12, the first block as it is.
    void reduit(const MatriceCreuse& n11, MatriceSym* n12, double* b1, const double* b2);
    // Diagonal element k of the reduced block.
    double diagonale(int k) const;
    // Scales the reduced block by s and factorises it. 0; 1 for an empty
    // block; 3 for a NaN tolerance; kSingulier + kept pivots, n11's
    // diagonal then holding the scaled reduced one with the left-out
    // pivots at 0.
    int factorise(MatriceCreuse& n11, double s);
    // x := s A^-1 x for the factorised A (s = 0 counts as 1).
    void resout(double* x) const;
    // n11 answers s A^-1 (Q11) from now on.
    void cofacteurs(MatriceCreuse& n11);
    // Adds to n22's diagonal and first upper off-diagonal (holding N22^-1)
    // the term N22^-1 N12^T Q11 N12 N22^-1 (after cofacteurs).
    void completeQ22(MatriceSym& n22) const;

    struct Facteurs;
    class Inverse;

private:
    // Second block: the groups, each with its unknowns, its inverse, the
    // station unknowns it touches and B = its columns of N12 over those.
    std::vector<int> gIdx, gDebut;          // unknowns of group g: gIdx[gDebut[g] ..]
    std::vector<double> gInv;               // m x m from gDebutInv[g]
    std::vector<std::size_t> gDebutInv, gDebutS, gDebutB;
    std::vector<int> gS;                    // station unknowns of group g
    std::vector<double> gB;                 // |S| x m
    std::vector<int> groupe, rang;          // group and place of each unknown
    bool reduite = false;
    // Row a of group g's T = B N22^-1 (m values).
    void ligneT(std::size_t g, int a, double* t) const;
    // The reduced first block: rows' upper halves, sorted, diagonal first.
    int n = 0;
    double echelle = 1;
    std::vector<std::size_t> aDebut;
    std::vector<int> aCol;
    std::vector<double> aVal;
    std::shared_ptr<Facteurs> F;
    std::shared_ptr<const Inverse> Q;
};
