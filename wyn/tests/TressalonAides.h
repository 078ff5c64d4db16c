// Fixture pieces of the client-firm tests: entities as the JSON that
// wyn/tests/data/tressalon_dessin.py draws with ezdxf.
#pragma once

#include <string>
#include <vector>

#include "wyn/tests/RemembAides.h"

namespace tresstest {

// An attribute and where its text stands.
struct Att {
    std::string tag, texte;
    double x, y;
};

inline std::string bloc(const std::string& nom, double x, double y, const std::vector<Att>& a,
                        const std::string& calque = "0")
{
    using rembtest::json;
    using rembtest::nombre;
    std::string t;
    for (const Att& v : a)
        t += (t.empty() ? "" : ", ") +
             ("[" + json(v.tag) + ", " + json(v.texte) + ", " + nombre(v.x) + ", " + nombre(v.y) + "]");
    return "{\"bloc\": " + json(nom) + ", \"x\": " + nombre(x) + ", \"y\": " + nombre(y) + ", \"calque\": " +
           json(calque) + ", \"attributs\": [" + t + "]}";
}

}  // namespace tresstest
