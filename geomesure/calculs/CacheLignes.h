// The station and sight lines a run has read, with what reading their
// text gave, so a run that reads the same lines again and again parses
// each one once (and again only when its text changed). A caller that
// knows a line's position in the book gives it: the line's entry is then
// reached by that position, without a look-up by address. Internal to the
// library.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "geomesure/calculs/CDataStation.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinesPoints.h"

class __attribute__((visibility("hidden"))) CacheLignes {
public:
    // What a sight line's text gives the station object.
    struct Visee {
        std::string texte;
        CLinePoint* pPtVi;
        std::string prisme, CodeVi, Remarque;
        bool corD;
        double AH, EmqAH, AV, EmqAV, Di, EmqDi, Hp, EmqDZ, DZ, DecalDi;
        double DcXp, DcYp, DcZp, DcXm, DcYm, DcZm;
        // The reduction of the reading (angles, eccentricities, calibration,
        // distances) and the station values it was made with.
        bool reduite = false;
        double CorrAV, EchelleDi, ConstDi;
        std::string Appareil;
        double AVr, AHr, DiR, Dh, DiMes, tanAVr;
        // The last bearing from the station point to the target and the
        // plan coordinates (by their bits) it was computed from.
        bool gisement = false;
        std::uint64_t gisCle[4];
        double gis;
    };
    // What a station line's text gives it.
    struct Station {
        std::string texte;
        CLinePoint* pPtSt;
        std::string Appareil, CodeSt;
        bool mG;
        double G0, EmqG0, Z0, Hi, EchelleDi, ConstDi, CorrAV;
    };
    // The entry of line (position: its place in the book, -1 unknown), null
    // when absent or when its text changed.
    Visee* trouve(const CLineCarnet* line, int position = -1)
    {
        Place* p = place(line, position, false);
        return p && p->visee >= 0 && actuel(visees[static_cast<std::size_t>(p->visee)], line)
                   ? &visees[static_cast<std::size_t>(p->visee)]
                   : nullptr;
    }
    const Station* trouveStation(const CLineCarnet* line, int position = -1)
    {
        Place* p = place(line, position, false);
        return p && p->station >= 0 && actuel(stations[static_cast<std::size_t>(p->station)], line)
                   ? &stations[static_cast<std::size_t>(p->station)]
                   : nullptr;
    }
    // The entry of line, its text taken (entries do not move).
    Visee& garde(const CLineCarnet* line, int position = -1)
    {
        Visee& v = range(visees, place(line, position, true)->visee, line);
        v.reduite = false;
        return v;
    }
    Station& gardeStation(const CLineCarnet* line, int position = -1)
    {
        return range(stations, place(line, position, true)->station, line);
    }
    // a.gisTo(b), kept with the entry of line (when it has one) while the
    // coordinates stay.
    double gisement(const CLineCarnet* line, int position, const CPoint3d& a, const CPoint3d& b)
    {
        Place* p = place(line, position, false);
        if (!p || p->visee < 0) return a.gisTo(b);
        Visee& v = visees[static_cast<std::size_t>(p->visee)];
        const std::uint64_t cle[4] = {std::bit_cast<std::uint64_t>(a.x), std::bit_cast<std::uint64_t>(a.y),
                                      std::bit_cast<std::uint64_t>(b.x), std::bit_cast<std::uint64_t>(b.y)};
        if (!v.gisement || std::memcmp(v.gisCle, cle, sizeof cle) != 0) {
            v.gis = a.gisTo(b);
            std::memcpy(v.gisCle, cle, sizeof cle);
            v.gisement = true;
        }
        return v.gis;
    }
    // The point a line names (names and the table do not change during a
    // run).
    CLinePoint* point(const CLineCarnet* line, CLinesPoints* table, int position = -1)
    {
        Place* p = place(line, position, true);
        if (!p->pointLu) {
            p->point = table ? table->Find(line->m_Nom) : nullptr;
            p->pointLu = true;
        }
        return p->point;
    }

private:
    // One line met: its entries and the point it names.
    struct Place {
        const CLineCarnet* ligne = nullptr;
        CLinePoint* point = nullptr;
        int visee = -1, station = -1;
        bool pointLu = false;
    };

    static std::string_view texte(const CLineCarnet* line)
    {
        return {line->m_Buf ? line->m_Buf : "", static_cast<std::size_t>(line->m_Long)};
    }
    template <class T>
    static bool actuel(const T& entree, const CLineCarnet* line)
    {
        return entree.texte == texte(line);
    }
    template <class T>
    static T& range(std::deque<T>& entrees, int& k, const CLineCarnet* line)
    {
        if (k < 0) {
            k = static_cast<int>(entrees.size());
            entrees.emplace_back();
        }
        T& v = entrees[static_cast<std::size_t>(k)];
        v.texte = texte(line);
        return v;
    }
    // line's place: by its position when that is where it was met, else by
    // its address; created when asked.
    Place* place(const CLineCarnet* line, int position, bool cree)
    {
        const std::size_t pos = static_cast<std::size_t>(position);
        if (position >= 0 && pos < parPosition.size() && parPosition[pos] >= 0) {
            Place& p = places[static_cast<std::size_t>(parPosition[pos])];
            if (p.ligne == line) return &p;
        }
        return cherche(line, position, cree);
    }
    __attribute__((noinline)) Place* cherche(const CLineCarnet* line, int position, bool cree)
    {
        const std::size_t pos = static_cast<std::size_t>(position);
        int k;
        if (const auto it = parLigne.find(line); it != parLigne.end()) {
            k = it->second;
        } else {
            if (!cree) return nullptr;
            k = static_cast<int>(places.size());
            places.push_back({line});
            parLigne.emplace(line, k);
        }
        if (position >= 0) {
            if (pos >= parPosition.size()) parPosition.resize(pos + 1, -1);
            parPosition[pos] = k;
        }
        return &places[static_cast<std::size_t>(k)];
    }

    std::deque<Visee> visees;
    std::deque<Station> stations;
    std::vector<Place> places;
    std::vector<int> parPosition;
    std::unordered_map<const CLineCarnet*, int> parLigne;
};
