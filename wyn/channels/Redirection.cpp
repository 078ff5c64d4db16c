// The redirection of the outputs of entity records.
#include <string>

#include "wyn/channels/Canaux.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

uint8_t io_table[110] = {};

int io_std()
{
    for (uint8_t& d : io_table) d = 0;
    return 1;
}

int io_redir(int origine, int destination)
{
    if ((destination > 101 && destination != 255) || destination < 0) return 0;
    if (origine < 1 || origine > 101) return 0;
    if (origine == 101 && destination != 0 && destination != 255) return 0;
    if (destination == origine || destination == 0) {
        io_table[origine] = 0;
        return 1;
    }
    if (destination != 255) {
        // The table holds no loop, so the walk ends within its size.
        int x = destination;
        for (int pas = 0; pas < 110; ++pas) {
            if (x == origine) return 0;
            const int suivant = io_table[x];
            if (suivant == 0 || suivant == 255) break;
            x = suivant;
        }
    }
    io_table[origine] = static_cast<uint8_t>(destination);
    return 1;
}

int io_liste()
{
    int n = 0;
    for (int origine = 1; origine < 110; ++origine) {
        if (!io_table[origine]) continue;
        ++n;
        std::string ligne = "\n";
        char t[40];
        if (origine <= 50) {
            snprintf_c(t, sizeof t, "sortie DXF n°%3d", origine);
            ligne += t;
        } else if (origine == 100) {
            ligne += "sortie AutoCAD   ";
        } else if (origine == 101) {
            ligne += "sortie écran     ";
        }
        int x = io_table[origine];
        for (int pas = 0; x != 0 && pas < 110; ++pas) {
            if (x >= 1 && x <= 50) {
                snprintf_c(t, sizeof t, " -> DXF n°%3d", x);
                ligne += t;
            } else if (x == 100) {
                ligne += " -> AutoCAD   ";
            } else if (x == 101) {
                ligne += " -> écran     ";
            } else if (x == 255) {
                ligne += " -> inhibée";
                break;
            }
            if (x >= 110) break;
            x = io_table[x];
        }
        _print("%s", ligne.c_str());
    }
    _print("\n");
    return n;
}

int io_renvoi(int destination, _UENT* r)
{
    if (destination >= 1 && destination <= 50) return d_putes(r, destination);
    if (destination == 100) return e_make(r, db_courante(0));
    if (destination == 101) return ed_entite(r);
    return 0;
}
