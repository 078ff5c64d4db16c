#include "widgal/sort/tri_de_fichier.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"

int tri_de_fichier(const char* path, int mode, int unique)
try {
    const int m = std::abs(mode);
    const bool texte = m < 3;
    if (m == 2) unique = 1;

    if (!path || DOS::Taille_fichier(path) < 5) {
        mMessageBox(0, nullptr, "fichier non trouvé ou Vide");
        return 1;
    }
    std::string tampon;
    if (!sys::readFile(path, tampon)) return -1;
    const size_t taille = tampon.size();
    const char* d = tampon.data();

    // The records as views into the buffer, with their place in the file.
    // Text lines compare as unsigned bytes up to their end (a NUL ends one).
    // The first 8 bytes, big-endian and zero-padded, settle most compares
    // without reaching the line (a text line holds no NUL, fixed records
    // have one length: the padding never ties two different records).
    struct Rec {
        std::uint64_t tete;
        const char* p;
        std::uint32_t n;
        std::uint32_t place;
        std::string_view v() const { return {p, n}; }
    };
    auto tete = [](const char* p, std::uint32_t n) {
        std::uint64_t t = 0;
        for (std::uint32_t i = 0; i < 8; ++i) t = t << 8 | (i < n ? static_cast<unsigned char>(p[i]) : 0u);
        return t;
    };
    std::vector<Rec> recs;
    if (texte) {
        recs.reserve(taille / 16 + 1);
        for (size_t p = 0; p <= taille;) {
            // A line ends at LF or at a NUL, whichever comes first.
            const char* lf = static_cast<const char*>(std::memchr(d + p, '\n', taille - p));
            size_t f = lf ? static_cast<size_t>(lf - d) : taille;
            if (const void* z = std::memchr(d + p, '\0', f - p)) f = static_cast<size_t>(static_cast<const char*>(z) - d);
            if (f - p > 2)
                recs.push_back({tete(d + p, static_cast<std::uint32_t>(f - p)), d + p, static_cast<std::uint32_t>(f - p),
                                static_cast<std::uint32_t>(recs.size())});
            p = f + 1;
        }
    } else {
        recs.reserve(taille / static_cast<size_t>(m) + 1);
        for (size_t p = 0; p + static_cast<size_t>(m) <= taille; p += static_cast<size_t>(m))
            recs.push_back({tete(d + p, static_cast<std::uint32_t>(m)), d + p, static_cast<std::uint32_t>(m),
                            static_cast<std::uint32_t>(recs.size())});
    }
    // A stable sort keeps equal records in file order; the first of equal
    // records stays when duplicates are refused. Large files are sorted in
    // slices on several threads, then merged (a merge takes from the earlier
    // slice first, so the order is the one stable sort gives).
    const auto avant = [](const Rec& x, const Rec& y) {
        if (x.tete != y.tete) return x.tete < y.tete;
        return x.v() < y.v();
    };
    // A power of two of slices (at most 8), so that they merge in pairs.
    size_t fils = 1;
    if (recs.size() >= (size_t{1} << 16))
        while (fils * 2 <= std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8)) fils *= 2;
    if (fils < 2) {
        std::stable_sort(recs.begin(), recs.end(), avant);
    } else {
        std::vector<size_t> bornes;
        for (size_t k = 0; k <= fils; ++k) bornes.push_back(recs.size() * k / fils);
        const auto enParallele = [](size_t n, const auto& tache) {
            std::vector<std::thread> t;
            for (size_t k = 1; k < n; ++k) t.emplace_back(tache, k);
            tache(size_t{0});
            for (auto& f : t) f.join();
        };
        enParallele(fils, [&](size_t k) {
            std::stable_sort(recs.begin() + static_cast<std::ptrdiff_t>(bornes[k]),
                             recs.begin() + static_cast<std::ptrdiff_t>(bornes[k + 1]), avant);
        });
        std::vector<Rec> aux(recs.size());
        std::vector<Rec>* de = &recs;
        std::vector<Rec>* vers = &aux;
        while (bornes.size() > 2) {
            const size_t paires = (bornes.size() - 1) / 2;
            enParallele(paires, [&](size_t k) {
                const auto a = de->begin() + static_cast<std::ptrdiff_t>(bornes[2 * k]),
                           milieu = de->begin() + static_cast<std::ptrdiff_t>(bornes[2 * k + 1]),
                           b = de->begin() + static_cast<std::ptrdiff_t>(bornes[2 * k + 2]);
                std::merge(a, milieu, milieu, b, vers->begin() + static_cast<std::ptrdiff_t>(bornes[2 * k]), avant);
            });
            std::vector<size_t> suite;
            for (size_t k = 0; k < bornes.size(); k += 2) suite.push_back(bornes[k]);
            bornes.swap(suite);
            std::swap(de, vers);
        }
        if (de != &recs) recs.swap(*de);
    }
    if (unique) {
        std::vector<Rec> elimines;
        size_t garde = 0;
        for (size_t i = 0; i < recs.size(); ++i) {
            if (garde && recs[garde - 1].v() == recs[i].v()) {
                elimines.push_back(recs[i]);
                continue;
            }
            recs[garde++] = recs[i];
        }
        recs.resize(garde);
        // Told in file order.
        std::sort(elimines.begin(), elimines.end(), [](const Rec& x, const Rec& y) { return x.place < y.place; });
        for (const Rec& r : elimines) {
            const std::string ligne = sys::toUtf8(std::string(r.v()));
            std::printf("\nEliminé : %s ", ligne.c_str());
        }
        std::fflush(stdout);
    }
    const int compte = static_cast<int>(recs.size());
    if (compte < 2) return compte;

    std::string sortie;
    sortie.reserve(taille + 1);
    const bool decroissant = mode < 0;
    for (size_t k = 0; k < recs.size(); ++k) {
        sortie.append(recs[decroissant ? recs.size() - 1 - k : k].v());
        if (texte) sortie.push_back('\n');
    }
    // The backup is a copy and the rewrite atomic, so that a failure at
    // any step leaves the file whole under its own name.
    const std::string bak = std::string(DOS::GetPName(path, "URN")).substr(0, 250) + ".bak";
    if (!sys::copyFile(path, bak, false) || !sys::replaceFile(path, sortie)) return -1;
    return compte;
} catch (...) {
    return -1;  // no memory for the file or the records: nothing was changed
}
