// VAdudListsCodes: the code groups. The first two are always "(Tout)"
// (every code) and "Terrain" (every code whose text is a positive whole
// number), then the groups of the settings "TOPO", section
// [GROUPES_DE_CODES] (stores L then R), in their order: a key names a
// group, its value lists its codes separated by ";" (at most 99 are kept).
// The global instance g_VAdudListsCodes is loaded on first use.
//   Threads: one thread.
#pragma once

#include <string>
#include <vector>

#include "geomesure/api.h"

class GEOMESURE_API VAdudListsCodes {
public:
    struct Groupe {
        std::string nom;
        std::vector<int> codes;  // packed, at most 99
        // Whether the group takes the code (by rule for the first two).
        bool Contient(int code) const;
    };

    // Reads the groups when still empty; their count.
    int Load();
    void Reset() { m_Groupes.clear(); }
    int GetSize() const { return static_cast<int>(m_Groupes.size()); }
    const Groupe* GetAt(int i) const;
    // The group of that name, or null (an empty name finds nothing).
    const Groupe* Find(const char* name) const;

private:
    std::vector<Groupe> m_Groupes;
};

extern GEOMESURE_API VAdudListsCodes g_VAdudListsCodes;
