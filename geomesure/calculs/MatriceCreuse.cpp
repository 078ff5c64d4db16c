#include "geomesure/calculs/MatriceCreuse.h"

#include <algorithm>
#include <utility>

MatriceCreuse::MatriceCreuse() = default;

MatriceCreuse::~MatriceCreuse() = default;

void MatriceCreuse::SetNul(int n, int m)
{
    const int t = std::max(n, m);
    m_pQ.reset();
    m_nLignes = m_nColonnes = t > 0 ? static_cast<unsigned>(t) : 0;
    if (m_Lignes.size() > m_nLignes) m_Lignes.resize(m_nLignes);
    for (auto& l : m_Lignes) l.clear();
    m_Lignes.resize(m_nLignes);
}

double* MatriceCreuse::pAt(unsigned i, unsigned j)
{
    if (i >= m_nLignes || j >= m_nLignes) return nullptr;
    m_pQ.reset();
    if (j < i) std::swap(i, j);
    std::vector<Element>& l = m_Lignes[i];
    // The latest elements are the likeliest: an observation row writes
    // its unknowns' elements together.
    for (auto e = l.rbegin(); e != l.rend(); ++e)
        if (e->col == j) return &e->val;
    l.push_back({j, 0.0});
    return &l.back().val;
}

double MatriceCreuse::valeur(unsigned i, unsigned j) const
{
    if (i >= m_nLignes || j >= m_nLignes) return 0;
    if (m_pQ) return m_pQ->cofacteur(i, j);
    if (j < i) std::swap(i, j);
    for (const Element& e : m_Lignes[i])
        if (e.col == j) return e.val;
    return 0;
}

void MatriceCreuse::setCofacteurs(std::shared_ptr<const Cofacteurs> q) { m_pQ = std::move(q); }
