// Small text and path helpers shared by the EDIGEO reader and import.
#pragma once

#include <cctype>
#include <string>

namespace edigeo {

inline std::string majuscules(std::string t)
{
    // The cast matters: toupper takes values in the range of unsigned char, and a plain char above
    // 0x7F may be negative.
    for (char& c : t) c = (char)std::toupper((unsigned char)c);
    return t;
}

inline std::string rogne(const std::string& t)
{
    // Cuts bytes up to 0x20 at both ends, control characters included; a text made only of such
    // bytes gives "".
    size_t d = 0, f = t.size();
    while (d < f && (unsigned char)t[d] <= ' ') ++d;
    while (f > d && (unsigned char)t[f - 1] <= ' ') --f;
    return t.substr(d, f - d);
}

inline bool chiffre(char c) { return c >= '0' && c <= '9'; }

inline size_t chiffres_en_tete(const std::string& t)
{
    size_t n = 0;
    while (n < t.size() && chiffre(t[n])) ++n;
    return n;
}

// Folder of a path with its final separator ("" without one).
inline std::string dossier(const std::string& chemin)
{
    const size_t s = chemin.find_last_of("/\\");
    return s == std::string::npos ? std::string() : chemin.substr(0, s + 1);
}

inline std::string nom_fichier(const std::string& chemin)
{
    const size_t s = chemin.find_last_of("/\\");
    return s == std::string::npos ? chemin : chemin.substr(s + 1);
}

inline std::string sans_extension(const std::string& chemin)
{
    const size_t s = chemin.find_last_of("/\\");
    // A dot before the last separator belongs to a folder name: "a.b/c" stays whole, while
    // "a.b/c.txt" gives "a.b/c".
    const size_t p = chemin.rfind('.');
    return p == std::string::npos || (s != std::string::npos && p < s) ? chemin : chemin.substr(0, p);
}

}  // namespace edigeo
