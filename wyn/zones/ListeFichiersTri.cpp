// The normalisation and the walk of a file list, on the list alone.
#include <algorithm>
#include <optional>
#include <string_view>

#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "wyn/zones/DListFich.h"

namespace {

std::string majuscules(std::string s)
{
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

bool prefixe(const std::string& s, char a, char b) { return s.size() >= 2 && s[0] == a && s[1] == b; }

}  // namespace

void liste_fichiers_normalise(CStringArray& liste)
{
    constexpr char sep = DListFich::kSepCle;
    std::vector<std::string> cles;
    cles.reserve(liste.size());
    // A file before any folder entry lies in the empty folder: its key
    // splits as any other's, and normalising again changes nothing.
    std::string dossier(1, sep);
    for (size_t i = 3; i < liste.size(); ++i) {
        const std::string& e = liste[i];
        if (e.size() < 2) continue;
        if (prefixe(e, 'D', '=')) {
            dossier = majuscules(e.substr(2));
            dossier += sep;
        } else if (prefixe(e, 'F', '=') || prefixe(e, 'f', '=')) {
            std::string cle;
            cle.reserve(dossier.size() + e.size());
            cle += dossier;
            for (size_t k = 2; k < e.size(); ++k)
                cle += static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(e[k])));
            cle.append(e, 0, 2);
            cles.push_back(std::move(cle));
        } else if (prefixe(e, 'X', '=')) {
            const std::string reste = majuscules(e.substr(2));
            // One call at a time: the parts share the library's buffer.
            const std::string d = DOS::GetPName(reste.c_str(), "UR");
            const std::string nom = DOS::GetPName(reste.c_str(), "NE");
            cles.push_back(d + sep + nom + "F=");
        }
    }
    // Sorted by bytes, an equal key kept once: the order that inserting each
    // key before the first greater one gives.
    std::sort(cles.begin(), cles.end());
    cles.erase(std::unique(cles.begin(), cles.end()), cles.end());
    liste.resize(std::min<size_t>(liste.size(), 3));
    while (liste.size() < 3) liste.emplace_back();
    liste.reserve(3 + cles.size() + cles.size() / 8 + 1);
    std::string_view precedent;
    bool premier = true;
    std::optional<std::string_view> ecrit;
    for (const std::string& cle : cles) {
        const std::string_view tout(cle);
        const std::string_view pre = tout.substr(tout.size() - 2), corps = tout.substr(0, tout.size() - 2);
        if (!premier && corps == precedent) continue;
        premier = false;
        precedent = corps;
        const size_t s = corps.find(sep);
        const std::string_view d = s == std::string_view::npos ? std::string_view() : corps.substr(0, s);
        const std::string_view nom = s == std::string_view::npos ? corps : corps.substr(s + 1);
        if (!ecrit || *ecrit != d) {
            std::string x = "D=";
            x += d;
            liste.push_back(std::move(x));
            ecrit = d;
        }
        std::string f(pre);
        f += nom;
        liste.push_back(std::move(f));
    }
}

int liste_fichiers_suivant(const CStringArray& liste, int& index, int& index_rep, std::string& chemin,
                           std::string* texte)
{
    index = std::max(index + 1, 3);
    const int n = static_cast<int>(liste.size());
    while (index < n) {
        const std::string& e = liste[static_cast<size_t>(index)];
        if (prefixe(e, 'D', '=')) {
            index_rep = index;
        } else if (e.size() >= 2 && e[1] == '=' && (e[0] == 'F' || e[0] == 'f')) {
            break;
        }
        ++index;
    }
    if (index >= n) return 0;
    std::string e = liste[static_cast<size_t>(index)];
    const size_t barre = e.find('|');
    if (barre != std::string::npos) {
        if (texte) *texte = e.substr(barre + 1);
        e.resize(barre);
    } else if (texte) {
        texte->clear();
    }
    // A file before any folder entry lies in no folder.
    const std::string dossier = index_rep >= 3 && static_cast<size_t>(index_rep) < liste.size()
                                    ? liste[static_cast<size_t>(index_rep)].substr(2)
                                    : std::string();
    chemin = dossier + e.substr(2);
    return static_cast<unsigned char>(e[0]);
}
