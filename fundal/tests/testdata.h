// Rows of the reference files of fundal/tests/data: each line is a tag
// followed by numbers; '#' lines are comments.
#pragma once

#include <charconv>
#include <map>
#include <string>
#include <vector>

#include "testsupport/child.h"

namespace tavik::test {

struct Ligne {
    std::string tag;
    std::vector<double> v;
};

inline std::vector<Ligne> lireDonnees(const std::string& nom)
{
    const std::string texte =
        readHostFile(std::string(TAVIK_SOURCE_DIR) + "/fundal/tests/data/" + nom);
    std::vector<Ligne> lignes;
    size_t pos = 0;
    while (pos < texte.size()) {
        size_t fin = texte.find('\n', pos);
        if (fin == std::string::npos) fin = texte.size();
        const std::string l = texte.substr(pos, fin - pos);
        pos = fin + 1;
        if (l.empty() || l[0] == '#') continue;
        Ligne r;
        size_t i = l.find(' ');
        r.tag = l.substr(0, i);
        while (i != std::string::npos && i < l.size()) {
            const size_t j = l.find(' ', i + 1);
            const std::string mot = l.substr(i + 1, (j == std::string::npos ? l.size() : j) - i - 1);
            double d = 0;
            std::from_chars(mot.data(), mot.data() + mot.size(), d);
            r.v.push_back(d);
            i = j;
        }
        lignes.push_back(std::move(r));
    }
    return lignes;
}

}  // namespace tavik::test
