// The texts of the zone list, apart from the drawing: an entry split into
// its fields and its flags completed, and the state record "VAR_ZONES"
// read into the manager's fields (GestionZone.h tells both formats).
#pragma once

#include <string>

#include "widgal/mfc/afxtypes.h"

struct zone_champs {
    std::string fichier, zone, drapeaux, titre, date;
};
// false when the entry is not valid (fewer than three separators 0x01, or
// the third before index 4); the flags completed to 10 characters.
bool zone_decoupe(const std::string& entree, zone_champs& champs);

struct zones_etat {
    int mode = 255;
    std::string titre, courante, base, options = "1010", filtre = "*";
};
// The strings of "VAR_ZONES" into the fields: fewer than three give mode -1
// and no current zone nor base folder (the title stays); a title without
// "," becomes the project's name followed by ",DOROVEVOR"; the options are
// padded to five characters.
void zones_etat_lit(const CStringArray& v, zones_etat& etat, const std::string& nom_projet);
