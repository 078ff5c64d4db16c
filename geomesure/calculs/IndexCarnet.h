// The field book's index during a run of approximate coordinates (private
// to the engine). Lines are neither added, removed nor devalidated during a
// run and points are not added, so the index holds for the whole run.
//   For each point, the lines its own computation must visit.
//   For each station, its group of lines: its orientation, free height and
//   the counting facts of its sights are recomputed only when a point the
//   group names has changed, or when its last pass still rewrote the
//   station line (the pass starts from the line's own values, so a pass
//   that leaves the line as it was would leave it so again).
//   A sight's facts hang on its own reading, on what its station line and
//   station point give it (all but the orientation's value, which only the
//   radiated coordinates use) and on its target's coordinates: they are
//   read again only for the sights whose target or station changed, or for
//   every sight of a group when what its station gives has changed. Sights
//   with a remark (targets and hidden points under a rod) are always read
//   again, in book order. Counts are rebuilt only for the points whose
//   sights' facts, ends' letters or stations' reference changed.
//   The next point is taken from the candidates ordered as the scan of
//   C_FindBestPoint orders them; only the points whose counts were rebuilt
//   and the point last chosen can have moved.
//   Every figure is the one the passes over the whole book give.
#pragma once

#include <compare>
#include <cstdint>
#include <set>
#include <string>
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
    // The next point to compute, as C_FindBestPoint without a list: mode 0
    // planimetry, other heights.
    CLinePoint* meilleur(CFunctCalculs& calcul, int mode);

private:
    // What a station read gives its sights, but the orientation's value
    // (doubles by their bits).
    struct Lecture {
        const CLinePoint* st = nullptr;
        int flags = 0;
        bool g0 = false, ref = false, xyz = false;
        std::uint64_t valeurs[9] = {};  // Hi, Z0, scale, constant, AV correction, KProj, x, y, z
        std::string appareil;
        bool operator==(const Lecture&) const = default;
    };
    // A valid station line and the valid sights up to the next one.
    struct Groupe {
        std::vector<int> lignes;        // the station line first
        std::vector<int> points;        // the points named, by number
        int premiere = 0;               // its first sight in visees
        bool refEmq = false;            // the station has its own G0 RMS
        bool g0 = true, z0 = true;      // orientation, free height to redo
        bool faits = true;              // counting facts to reread
        bool lu = false;                // every sight's facts read once
        Lecture lecture;                // of the last reading of the facts
        std::vector<int> remarques;     // its sights with a remark
        std::vector<int> aRelire;       // its sights with relire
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
        bool remarque = false;          // always read again
        bool relire = false;            // an end changed (in aRelire)
    };
    enum : std::uint8_t { kLue = 1, kPlan = 2, kAlti = 4, kG0 = 8, kAH = 16, kDh = 32, kDZ = 64 };
    struct Point {
        CLinePoint* p;
        std::vector<int> groupes;       // the groups naming it
        std::vector<int> visees;        // the sights it is an end of
        bool aCompter = true;           // an input changed since its counts
        int position = -1;              // in the points table
    };
    // A candidate of meilleur: greater is better.
    struct Cle {
        int a = 0, b = 0, position = -1;
        auto operator<=>(const Cle&) const = default;
    };

    int numero(CLinePoint* p);
    void relit(CFunctCalculs& calcul, Groupe& g);
    void aCompter(const Visee& v);
    void aCompter(int q);
    void compte(Point& q) const;
    void revoit(CFunctCalculs& calcul, int position);
    template <class F>
    void passes(CFunctCalculs& calcul, bool Groupe::*sale, int Groupe::*n, F&& passe);

    std::vector<Groupe> groupes;
    std::vector<Visee> visees;
    std::vector<Point> points;
    std::unordered_map<const CLinePoint*, int> numeros;
    std::vector<int> aCompterListe;     // the points with aCompter
    bool compteurs = false;             // the counters were cleared once
    // meilleur's candidates for modeCandidats, each point's key (position
    // -1: not a candidate) and the points to look at again.
    std::set<Cle> candidats;
    std::vector<Cle> cles;
    std::vector<int> aRevoir;
    int modeCandidats = -1;
    int dernier = -1;                   // the point chosen last
    // compte's kinds already counted for each other point (by number),
    // valid where marque holds the current tour.
    mutable std::vector<std::uint8_t> liens;
    mutable std::vector<unsigned> marque;
    mutable unsigned tour = 0;
};
