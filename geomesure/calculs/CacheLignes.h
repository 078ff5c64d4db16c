// The station and sight lines a run has read, with what reading their
// text gave, so a run that reads the same lines again and again parses
// each one once (and again only when its text changed). Internal to the
// library.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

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
    };
    // What a station line's text gives it.
    struct Station {
        std::string texte;
        CLinePoint* pPtSt;
        std::string Appareil, CodeSt;
        bool mG;
        double G0, EmqG0, Z0, Hi, EchelleDi, ConstDi, CorrAV;
    };
    // The entry of line, null when absent or when its text changed.
    const Visee* trouve(const CLineCarnet* line) const { return cherche(visees, line); }
    Visee* trouve(const CLineCarnet* line) { return const_cast<Visee*>(cherche(visees, line)); }
    const Station* trouveStation(const CLineCarnet* line) const { return cherche(stations, line); }
    Visee& garde(const CLineCarnet* line)
    {
        Visee& v = range(visees, line);
        v.reduite = false;
        return v;
    }
    // The point a line names (names and the table do not change during a
    // run).
    CLinePoint* point(const CLineCarnet* line, CLinesPoints* table)
    {
        const auto [it, nouveau] = points.try_emplace(line, nullptr);
        if (nouveau) it->second = table ? table->Find(line->m_Nom) : nullptr;
        return it->second;
    }
    Station& gardeStation(const CLineCarnet* line) { return range(stations, line); }

private:
    static std::string_view texte(const CLineCarnet* line)
    {
        return {line->m_Buf ? line->m_Buf : "", static_cast<std::size_t>(line->m_Long)};
    }
    template <class T>
    static const T* cherche(const std::unordered_map<const CLineCarnet*, T>& m, const CLineCarnet* line)
    {
        const auto it = m.find(line);
        return it != m.end() && it->second.texte == texte(line) ? &it->second : nullptr;
    }
    template <class T>
    static T& range(std::unordered_map<const CLineCarnet*, T>& m, const CLineCarnet* line)
    {
        T& v = m[line];
        v.texte = texte(line);
        return v;
    }

    std::unordered_map<const CLineCarnet*, Visee> visees;
    std::unordered_map<const CLineCarnet*, Station> stations;
    std::unordered_map<const CLineCarnet*, CLinePoint*> points;
};
