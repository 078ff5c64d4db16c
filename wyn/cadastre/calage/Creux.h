// CalCreux: a sparse symmetric matrix and its LDL' factor, for the normal
// equations of the block compensation (sheet parameters and shared points:
// each row meets a few dozen others).
//   Structure: given once (the pairs that may be non-zero); a minimum-degree
//   order (quotient graph, element absorption, supervariables) is chosen, or,
//   when every unknown has a position on the ground, a nested dissection by
//   those positions if its factor is smaller, and the factor's pattern made
//   from it. Values are then
//   summed in (ajoute), factored (factorise) and solved as many times as
//   needed on that structure.
//   Singularity: the rule of Matrice::Inverse, a pivot below the mean
//   |diagonal| (or its inverse, the smaller) × 2e-13.
//   Memory: the factor's non-zeros and a few vectors of n.
//   Threads: one at a time.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class CalCreux {
public:
    struct Position {
        double x = 0, y = 0;
    };
    // n unknowns; paires: (i, j) that may be non-zero (both orders
    // accepted, the diagonal implied); positions: none, or one for each
    // unknown (where on the ground it acts).
    void structure(int n, const std::vector<std::pair<int, int>>& paires, const std::vector<Position>& positions = {});
    int taille() const { return n_; }
    // Every value to 0.
    void vide();
    // a(i, j) and a(j, i) += v (once for i = j).
    void ajoute(int i, int j, double v);
    double valeur(int i, int j) const;
    // 0 done, 1 singular (the factor is then unusable).
    int factorise();
    // x := a^-1 · b (after factorise), in place.
    void resous(std::vector<double>& b) const;
    // The diagonal of a^-1 (after factorise).
    std::vector<double> diagonaleInverse() const;
    // The values of another matrix of the same structure (to factor the
    // same system again).
    void valeursDe(const CalCreux& a)
    {
        l_ = a.l_;
        d_ = a.d_;
        diagA_ = a.diagA_;
    }
    // Non-zeros of the factor below the diagonal.
    std::size_t nonNuls() const { return lignes_.size(); }

private:
    int position(int i, int j) const;
    int n_ = 0;
    std::vector<int> perm_, inv_;    // perm_[k]: the unknown eliminated k-th
    std::vector<int> debut_;         // column starts (n + 1), by elimination rank
    std::vector<int> lignes_;        // ranks of the rows, ascending per column
    std::vector<double> l_, d_;      // values below the diagonal, diagonal
    std::vector<double> diagA_;      // the diagonal summed in (for the rule)
};
