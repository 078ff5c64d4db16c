// SolveurBloc: the solve of the block adjustment's partitioned normal
// equations by their sparsity, for CFunctCalculs (not exported).
//   Second block (point unknowns): the coupled groups of NormN22 (one per
//   point, up to 3 x 3) are inverted one by one with the full pivot search
//   and tolerance of MatriceSym::Inverse, so a singular system stops at the
//   same step and leaves the same zero diagonals.
//   Reduction: NormN11 -= N12 N22^-1 N12^T and b1 -= N12 N22^-1 b2 are
//   formed from the stations each group touches.
//   First block: LDL^T over a profile, in reverse Cuthill-McKee order; the
//   pivot test is that of Matrice::Inverse (mean diagonal times 2e-13). A
//   pivot below it is left out and its unknown marked; the status is then
//   Matrice::kSingulier + the number of pivots kept (the rank, as the full
//   pivot search reports it).
//   Cofactors: Q11 in full and Q22's diagonal and first off-diagonal, once,
//   from the factors of the last solve.
//   Threads: one at a time.
#pragma once

#include <vector>

#include "fundal/numerics/Matrice.h"
#include "fundal/numerics/MatriceSym.h"

class SolveurBloc {
public:
    // Inverts the groups of n22 in place. 0, or Matrice::kSingulier + the
    // step of the missing pivot (the unpivoted diagonals set to 0), or
    // kSingulier + the first row without storage (nothing changed).
    int inversePoints(MatriceSym& n22);
    // n11 -= N12 N22^-1 N12^T, b1 -= N12 N22^-1 b2 (after inversePoints).
    void reduit(Matrice& n11, MatriceSym& n12, double* b1, const double* b2);
    // Factorises n11 (square, scaled by s). 0; 1 without storage or for a
    // wrong shape; 3 for a NaN tolerance; kSingulier + kept pivots, the
    // left-out diagonals of n11 then set to 0.
    int factorise(Matrice& n11, double s);
    // x := s A^-1 x for the factorised A (s = 0 counts as 1).
    void resout(double* x) const;
    // n11 := s A^-1 in full.
    void inverse(Matrice& n11) const;
    // Adds to n22's diagonal and first upper off-diagonal (holding N22^-1)
    // the term N22^-1 N12^T Q11 N12 N22^-1; q11 in full.
    void completeQ22(MatriceSym& n22, const Matrice& q11) const;

private:
    // Second block: the groups, each with its unknowns, its inverse, the
    // station unknowns it touches and T = N12 N22^-1 over those.
    std::vector<int> gIdx, gDebut;          // unknowns of group g: gIdx[gDebut[g] ..]
    std::vector<double> gInv;               // m x m from gDebutInv[g]
    std::vector<std::size_t> gDebutInv, gDebutS, gDebutT;
    std::vector<int> gS;                    // station unknowns of group g
    std::vector<double> gT;                 // |S| x m
    std::vector<int> groupe, rang;          // group and place of each unknown
    // First block: order (position -> unknown), profile rows of L (first
    // column, offset) and D.
    int n = 0;
    double echelle = 1;
    std::vector<int> ordre, premier;
    std::vector<std::size_t> debut;
    std::vector<double> L, D;
};
