// The field book's index during a run of approximate coordinates (private
// to the engine). Lines are neither added, removed nor devalidated during a
// run and points are not added, so the index holds for the whole run.
//   For each point, the lines its own computation must visit.
//   For each station, its group of lines: its orientation, free height and
//   the counting facts of its sights are recomputed only when a point the
//   group names has changed, or when its last pass still rewrote the
//   station line (the pass starts from the line's own values, so a pass
//   that leaves the line as it was would leave it so again). Counts are
//   rebuilt only for the points of such groups. Every figure is the one the
//   passes over the whole book give.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "geomesure/calculs/CFunctCalculs.h"
#include "geomesure/calculs/CacheLignes.h"
#include "geomesure/tables/CLinesCarnet.h"

// Visits the lines of liste in order, every line of the book when null.
template <class F>
void parcourtLignes(const CLinesCarnet* carnet, const std::vector<int>* liste, F&& f)
{
    if (liste)
        for (int i : *liste) f(i);
    else
        for (int i = 0; i < carnet->GetSize(); ++i) f(i);
}

// Internal to the engine: not exported with it.
struct __attribute__((visibility("hidden"))) CFunctCalculs::IndexCarnet {
    // For each point, the valid lines that can bear on its computation, in
    // book order: every line of its own stations; of a station that sights
    // it, the station line, those sights, and the sights with a remark
    // (they feed the hidden-point targets of their station).
    std::unordered_map<const CLinePoint*, std::vector<int>> lignes;
    std::vector<int> aucune;
    // The sights read during the run.
    mutable CacheLignes lignes_lues;

    static CacheLignes* cache(const IndexCarnet* index)
    {
        return index ? &index->lignes_lues : nullptr;
    }

    // The lines (in book order) a computation of p must visit: its entry,
    // or null (every line) without an index.
    static const std::vector<int>* de(const IndexCarnet* index, const CLinePoint* p)
    {
        if (!index) return nullptr;
        const auto it = index->lignes.find(p);
        return it == index->lignes.end() ? &index->aucune : &it->second;
    }

    // False when an index cannot stand for the passes: stations are
    // matched by name, so names must be unique.
    bool construit(CFunctCalculs& calcul);

    // The orientations (free heights) of the stations, as C_G0 (C_Z0) with
    // the default types and no flags.
    void orientations(CFunctCalculs& calcul);
    void altitudesLibres(CFunctCalculs& calcul);
    // The points' counts, as C_UpdateComptage.
    void comptage(CFunctCalculs& calcul);
    // p's coordinates or letters may have changed.
    void change(const CLinePoint* p);

private:
    // A valid station line and the valid sights up to the next one.
    struct Groupe {
        std::vector<int> lignes;        // the station line first
        std::vector<int> points;        // the points named, by number
        int premiere = 0;               // its first sight in visees
        bool refEmq = false;            // the station has its own G0 RMS
        bool g0 = true, z0 = true;      // orientation, free height to redo
        bool faits = true;              // counting facts to reread
        int nG0 = 0, nZ0 = 0;           // computed by its last pass
    };
    // What one sight gives the counts: its ends and the facts of its
    // reading (bits below).
    struct Visee {
        CLinePoint* st = nullptr;
        CLinePoint* vi = nullptr;
        int nst = -1, nvi = -1;         // their numbers
        int groupe = 0;
        std::uint8_t faits = 0;
    };
    enum : std::uint8_t { kLue = 1, kPlan = 2, kAlti = 4, kG0 = 8, kAH = 16, kDh = 32, kDZ = 64 };
    struct Point {
        CLinePoint* p;
        std::vector<int> groupes;       // the groups naming it
        std::vector<int> visees;        // the sights it is an end of
        bool aCompter = true;
    };

    int numero(CLinePoint* p);
    void relit(CFunctCalculs& calcul, Groupe& g);
    void compte(Point& q) const;
    template <class F>
    void passes(CFunctCalculs& calcul, bool Groupe::*sale, int Groupe::*n, F&& passe);

    std::vector<Groupe> groupes;
    std::vector<Visee> visees;
    std::vector<Point> points;
    std::unordered_map<const CLinePoint*, int> numeros;
    bool compteurs = false;             // the counters were cleared once
    // compte's kinds already counted for each other point (by number),
    // valid where marque holds the current tour.
    mutable std::vector<std::uint8_t> liens;
    mutable std::vector<unsigned> marque;
    mutable unsigned tour = 0;
};
