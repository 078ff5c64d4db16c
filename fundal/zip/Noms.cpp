#include "fundal/zip/Noms.h"

namespace fundal::zip {

bool remonte(const std::string& nom)
{
    size_t i = 0;
    while (i <= nom.size()) {
        size_t j = nom.find_first_of("\\/", i);
        if (j == std::string::npos) j = nom.size();
        if (nom.compare(i, j - i, "..") == 0) return true;
        i = j + 1;
    }
    return false;
}

std::string nomDeFichier(const std::string& chemin)
{
    const size_t sep = chemin.find_last_of("\\/");
    return sep == std::string::npos ? chemin : chemin.substr(sep + 1);
}

}  // namespace fundal::zip
