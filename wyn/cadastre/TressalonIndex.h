// The label index of the client-firm module: a grid over the points of the
// integration's label list that gives the labels lying in a box in the
// order the readers walk the list (newest first), so that a search by box
// finds what a walk of the whole list would.
//   Threads: the host's main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct noeud_etiquette;

class IndexEtiquettes {
public:
    // Made again when the list is not the one indexed.
    void prepare(const std::vector<noeud_etiquette>& liste);
    // The indexes into the list of the labels whose point lies in the box
    // (bounds included), from the last of the list to the first.
    void candidats(const double mini[2], const double maxi[2], std::vector<uint32_t>& sortie) const;

private:
    const noeud_etiquette* donnees_ = nullptr;
    size_t nombre_ = 0;
    double x0_ = 0, y0_ = 0, pas_ = 1;
    int64_t nx_ = 0, ny_ = 0;
    std::vector<uint32_t> debuts_;  // per cell, into indexes_ (one more than cells)
    std::vector<uint32_t> indexes_;
};
