#include "widgal/sort/tri_de_fichier.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/console/console.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "widgal/sort/CTri.h"

int tri_de_fichier(const char* path, int mode, int unique)
try {
    const int m = std::abs(mode);
    const bool texte = m < 3;
    if (m == 2) unique = 1;
    const std::int32_t longueur = m;
    CTri tri;
    tri.SetFunc(texte ? "TEXTE" : "BINAIRE", FonctionsTriGeneral);
    tri.param = &longueur;

    if (!path || DOS::Taille_fichier(path) < 5) {
        mMessageBox(0, nullptr, "fichier non trouvé ou Vide");
        return 1;
    }
    std::string tampon;
    if (!sys::readFile(path, tampon)) return -1;
    const size_t taille = tampon.size();
    tampon.push_back('\0');  // the end of the last line, and the tree points into the buffer
    char* d = tampon.data();

    int compte = 0;
    if (texte) {
        for (size_t p = 0; p <= taille;) {
            size_t f = p;
            while (d[f] != '\n' && d[f] != '\0') ++f;
            d[f] = '\0';
            if (f - p > 2) {
                if (tri.Insert(d + p, unique, 1)) {
                    ++compte;
                } else {
                    const std::string ligne = sys::toUtf8(d + p);
                    std::printf("\nEliminé : %s ", ligne.c_str());
                }
            }
            p = f + 1;
        }
        std::fflush(stdout);
    } else {
        for (size_t p = 0; p + static_cast<size_t>(m) <= taille; p += static_cast<size_t>(m))
            if (tri.Insert(d + p, unique, 1)) ++compte;
    }
    if (compte < 2) return compte;

    std::string sortie;
    sortie.reserve(taille + 1);
    const bool decroissant = mode < 0;
    for (void* r = decroissant ? tri.Back(TRI_FIN) : tri.Next(TRI_DEBUT); r;
         r = decroissant ? tri.Back(nullptr) : tri.Next(nullptr)) {
        const char* c = static_cast<const char*>(r);
        if (texte) {
            sortie.append(c);
            sortie.push_back('\n');
        } else {
            sortie.append(c, static_cast<size_t>(m));
        }
    }
    // The backup is a copy and the rewrite atomic, so that a failure at
    // any step leaves the file whole under its own name.
    const std::string bak = std::string(DOS::GetPName(path, "URN")).substr(0, 250) + ".bak";
    if (!sys::copyFile(path, bak, false) || !sys::replaceFile(path, sortie)) return -1;
    return compte;
} catch (...) {
    return -1;  // no memory for the file or the tree: nothing was changed
}
