#include "wyn/drafting/Zones.h"

std::string zone_nom_separe(const std::string& nom, int mode)
{
    const size_t virgule = nom.find(',');
    if (mode == 1) return virgule != std::string::npos && virgule >= 1 ? nom.substr(0, virgule) : std::string();
    if (mode == 2) return virgule != std::string::npos ? nom.substr(virgule + 1) : std::string();
    if (mode == 3) {
        for (size_t i = 1; i + 1 < nom.size(); ++i)
            if (nom[i] == '$') return nom.substr(i + 1);
        return {};
    }
    const size_t dollar = nom.find('$');
    if (mode == 4)
        return dollar != std::string::npos && dollar + 1 < nom.size() && nom[dollar + 1] == '$' ? nom.substr(dollar + 1)
                                                                                                : nom;
    if (mode == 5) return dollar != std::string::npos ? nom.substr(0, dollar) : std::string();
    if (mode == 6) return dollar != std::string::npos ? nom.substr(dollar + 1) : std::string();
    if (mode == 7) return dollar != std::string::npos ? nom.substr(0, dollar + 1) : std::string();
    return {};
}
