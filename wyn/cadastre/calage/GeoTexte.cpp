// Georeferencing files of scanned cadastral sheets: their reader.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/sys/files.h"
#include "wyn/cadastre/calage/Scalcad.h"

namespace {

// Used for the ".TIF" test alone; the image name itself keeps its case.
std::string majuscules(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool commencePar(const std::string& l, const char* mot)
{
    const size_t n = std::strlen(mot);
    if (l.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(l[i])) != std::tolower(static_cast<unsigned char>(mot[i])))
            return false;
    return true;
}

}  // namespace

void geo_lit_texte(const std::string& texte, const std::string& dossier, GeoCalage& g)
{
    g = GeoCalage{};
    // _RVIDE marks a value the text did not give, so a caller can tell it from a real 0.
    g.X0 = g.Y0 = g.Teta = g.K = _RVIDE;
    std::vector<std::string> lignes;
    size_t i = 0;
    while (i < texte.size()) {
        size_t j = texte.find('\n', i);
        if (j == std::string::npos) j = texte.size();
        std::string l = texte.substr(i, j - i);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lignes.push_back(std::move(l));
        i = j + 1;
    }
    double* suivant = nullptr;  // the value the next line holds
    for (size_t k = 0; k < lignes.size(); ++k) {
        const std::string& l = lignes[k];
        // A label line only notes where its value goes; the whole next line is then taken as the
        // number, whatever it holds. A label on the last line leaves _RVIDE.
        if (suivant) {
            *suivant = fundal::atofC(l.c_str());
            suivant = nullptr;
            continue;
        }
        const size_t p = l.find("Point ", 1);
        // Fixed layout: the bracket must be at index 14, with the coordinates "X,Y" right after
        // it.
        if (p != std::string::npos && l.size() > 15 && l[14] == '(' && g.nCoins < 4) {
            const long n = std::strtol(l.c_str() + p + 6, nullptr, 10);
            // Corners are numbered 1 to 4 or 99996 to 99999, and both map to 0 to 3: 3 and 99998
            // both give index 2. Other numbers are ignored.
            int c = -1;
            if (n >= 1 && n <= 4) c = static_cast<int>(n - 1);
            else if (n >= 99996 && n <= 99999) c = static_cast<int>(n - 99996);
            if (c >= 0) {
                const char* q = l.c_str() + 15;
                char* fin = nullptr;
                g.coins[c][0] = fundal::atofC(q);
                if (const char* v = std::strchr(q, ',')) g.coins[c][1] = fundal::atofC(v + 1);
                if (n == 1 || n == 99996) {
                    // The first corner's line also carries the image size as "width,height" from
                    // index 1; the height is read only if a comma follows the width.
                    g.largeur = static_cast<int>(std::strtol(l.c_str() + 1, &fin, 10));
                    if (fin && *fin == ',') g.hauteur = static_cast<int>(std::strtol(fin + 1, nullptr, 10));
                }
                ++g.nCoins;
            }
            continue;
        }
        // After "TIF=" the name is simply joined to dossier, which must therefore end with its
        // separator. Otherwise a name ending in .TIF counts only within the first three lines, and
        // its own folder is dropped.
        if (commencePar(l, "TIF=")) g.image = dossier + l.substr(4);
        else if (k < 3 && l.size() > 7 && majuscules(l.substr(l.size() - 4)) == ".TIF")
            g.image = dossier + DOS::GetPName(l.c_str(), "NE");
        else if (commencePar(l, "X0 (m)=")) suivant = &g.X0;
        else if (commencePar(l, "Y0 (m)=")) suivant = &g.Y0;
        else if (commencePar(l, "T\xE9ta (G") || commencePar(l, "T\xC9TA (G")) suivant = &g.Teta;
        else if (commencePar(l, "K =")) suivant = &g.K;
    }
}

bool geo_lit(const std::string& chemin, GeoCalage& g)
{
    std::string b;
    // g is left as it was when the file cannot be read; otherwise it is reset before being filled.
    if (!sys::readFile(chemin, b)) return false;
    geo_lit_texte(b, DOS::GetPName(chemin.c_str(), "UR"), g);
    return true;
}

