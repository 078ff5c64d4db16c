// The suite's matrices as Eigen's, for the tests that take Eigen as the
// reference.
#pragma once

#include <Eigen/Dense>

#include "fundal/numerics/Matrice.h"
#include "fundal/numerics/MatriceSym.h"

template <class M>
Eigen::MatrixXd versEigen(M& m)
{
    Eigen::MatrixXd e(m.m_nLignes, m.m_nColonnes);
    for (unsigned i = 0; i < m.m_nLignes; ++i)
        for (unsigned j = 0; j < m.m_nColonnes; ++j) e(i, j) = m[i][j];
    return e;
}
