// VAdudCodes: the user's code table, read once from the settings "TOPO",
// section [CODES] (stores L then R): one key per code of 2 to 4
// characters, its value "type;width;label[;title]" (at least three fields;
// other keys are skipped). Type letters: N point name, R real, A angle,
// D distance, C coordinate, I integer, T text, B check box, Y yes/no.
// The global instance g_VAdudCodes is loaded on first use and kept until
// the library unloads.
//   Threads: one thread.
#pragma once

#include <vector>

#include "geomesure/api.h"

class GEOMESURE_API VAdudCodes {
public:
    struct Entree {
        int code = 0;          // packed (CodeChamp.h)
        char type = 0;         // data type letter, 0 when none
        short largeur = 0;     // default column width
        char libelle[30] = {};
        char titre[61] = {};
    };

    // Reads the table when it is still empty; its size.
    int Load();
    // Forgets the table, so that the next Load reads the settings again.
    void Reset() { m_Entrees.clear(); m_Charge = false; }
    int GetSize() const { return static_cast<int>(m_Entrees.size()); }
    // Entry i's fields; 0, 0 or null outside the table.
    int GetCode(int i) const;
    char GetType(int i) const;
    short GetWidth(int i) const;
    const char* GetLibel(int i) const;
    const char* GetTitre(int i) const;
    // Index of the code (a text is packed first), or -1.
    int Find(int code) const;
    int Find(const char* text) const;

private:
    std::vector<Entree> m_Entrees;
    bool m_Charge = false;
};

extern GEOMESURE_API VAdudCodes g_VAdudCodes;
