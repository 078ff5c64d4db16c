// MatriceCreuse: the block adjustment's first block (orientations, free
// heights, station coordinates), square and symmetric, stored by its
// non-zero elements: each row keeps the elements of its upper half
// (column >= row), in the order they were first written. Element (i, j)
// and (j, i) are one element.
//   After a converged adjustment it holds the cofactors Q11 instead: a
//   read then answers the cofactor, taken from the factors of the last
//   solve (those on the factors' own pattern once computed, any other on
//   demand); writing an element or SetNul drops them.
//   Threads: one at a time.
#pragma once

#include <memory>
#include <vector>

#include "geomesure/api.h"

class GEOMESURE_API MatriceCreuse {
public:
    // What answers the cofactors of a converged adjustment.
    class Cofacteurs {
    public:
        virtual ~Cofacteurs() = default;
        virtual double cofacteur(unsigned i, unsigned j) const = 0;
    };
    struct Element {
        unsigned col;
        double val;
    };
    // Row i as read by [i][j].
    struct Ligne {
        const MatriceCreuse* m;
        unsigned i;
        double operator[](int j) const { return m->valeur(i, static_cast<unsigned>(j)); }
    };

    MatriceCreuse();
    ~MatriceCreuse();
    MatriceCreuse(const MatriceCreuse&) = delete;
    MatriceCreuse& operator=(const MatriceCreuse&) = delete;

    // n x n without elements (n from the larger of n and m; 0 for none);
    // the rows keep their capacity for the next assembly.
    void SetNul(int n, int m);
    bool hasStorage() const { return m_nLignes > 0; }
    // Address of element (i, j), created at 0; null out of range.
    double* pAt(unsigned i, unsigned j);
    // Element (i, j), 0 when not stored (the cofactor after convergence).
    double valeur(unsigned i, unsigned j) const;
    Ligne operator[](unsigned i) const { return {this, i}; }
    // Upper-half elements of row i.
    const std::vector<Element>& ligne(unsigned i) const { return m_Lignes[i]; }
    // Reads answer the cofactors from q from now on.
    void setCofacteurs(std::shared_ptr<const Cofacteurs> q);

    unsigned m_nLignes = 0;
    unsigned m_nColonnes = 0;

private:
    std::vector<std::vector<Element>> m_Lignes;
    std::shared_ptr<const Cofacteurs> m_pQ;
};
