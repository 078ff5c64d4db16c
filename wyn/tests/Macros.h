// The macros the command feeder takes, kept for the tests: `ecoute`
// empties the list, watches the feeder and starts a command series;
// `prise` reads the n-th macro taken (from 1) once there is one.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "wyn/host/EnvoiMenus.h"

namespace macros {

inline std::mutex m;
inline std::vector<std::string> prises;

inline void ecoute()
{
    {
        std::lock_guard<std::mutex> l(m);
        prises.clear();
    }
    fil_commandes_observe([](int genre, const std::string& t) {
        if (genre != 0) return;
        std::lock_guard<std::mutex> l(m);
        prises.push_back(t);
    });
    serie_commande().store(1);
}

inline size_t nombre()
{
    std::lock_guard<std::mutex> l(m);
    return prises.size();
}

inline bool prise(size_t n, std::string& t)
{
    std::lock_guard<std::mutex> l(m);
    if (prises.size() < n) return false;
    t = prises[n - 1];
    return true;
}

}  // namespace macros
