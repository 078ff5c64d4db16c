// The translation grids of Ellipsoide: the GR3D text format and the .MNT
// node list.
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "fundal/console/console.h"
#include "fundal/geodesy/Ellipsoide.h"
#include "fundal/geodesy/GrilleTranslation.h"
#include "fundal/geodesy/LectureTexte.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"

namespace fundal::geodesie {

namespace {

constexpr int kIconeErreur = 16;
// At three shorts of 2 bytes a node, this caps a grid at 300 MB.
constexpr long kNoeudsMax = 50'000'000;

void nonConforme(const std::string& fichier, int ligne)
{
    mprintf("\nFichier:%s ligne %d Non Conforme", fichier.c_str(), ligne);
}

// A new grid of zeros; false (no grid) when it cannot be had.
bool alloue(Ellipsoide& e, long nbLon, long nbLat)
{
    // The old grid goes first, so a failure leaves the ellipsoid with none. nbLat must not be 0,
    // as the size test divides by it.
    delete[] e.m_pGrille;
    e.m_pGrille = nullptr;
    // Dividing the limit avoids the overflow that nbLon * nbLat could meet: 1000 rows allow up to
    // 50000 columns.
    if (nbLon > kNoeudsMax / nbLat) return false;
    // The parentheses zero the values, so a node the file does not give means the constants alone.
    e.m_pGrille = new (std::nothrow) short[3 * nbLon * nbLat]();
    if (!e.m_pGrille) return false;
    e.m_NbLon = static_cast<int>(nbLon);
    e.m_NbLat = static_cast<int>(nbLat);
    return true;
}

// Stores a node's translation as millimetres from the constants, rounded to
// the nearest; false, nothing stored, when a difference does not fit.
bool stocke(Ellipsoide& e, long noeud, const double* t)
{
    const double constantes[3] = {e.m_Tx, e.m_Ty, e.m_Tz};
    short mm[3];
    for (int c = 0; c < 3; ++c) {
        // With a constant of -168, a translation of -168.123 is stored as -123.
        const double v = std::round((t[c] - constantes[c]) * 1000);
        // A difference may reach 32.767 m either way; the negated test also refuses NaN. Nothing
        // is copied until all three have passed, so a node is not half written.
        if (!(std::fabs(v) <= 32767)) return false;
        mm[c] = static_cast<short>(v);
    }
    std::memcpy(e.m_pGrille + 3 * noeud, mm, sizeof mm);
    return true;
}

// Tells a damaged node line, which begins with a five-digit number, from a header line. A short
// line stops the test at its null.
bool numeroDeNoeud(const char* ligne)
{
    for (int i = 0; i < 5; ++i)
        if (ligne[i] < '0' || ligne[i] > '9') return false;
    return true;
}

// The GR3D1 line sizes the grid, then each node line is placed by its own coordinates, so the
// nodes may come in any order.
int lireGR3D(Ellipsoide& e, TexteLu& f, const std::string& chemin)
{
    char ligne[1001];
    double lonMin = 0, latMin = 0, pasLon = 0, pasLat = 0;
    while (f.ligne(ligne, sizeof ligne)) {
        STR::Espace(ligne);
        if (std::strncmp(ligne, "GR3D1", 5) == 0) {
            double lonMax = 0, latMax = 0;
            if (lireC(ligne + 5, "%lf %lf %lf %lf %lf %lf", &lonMin, &lonMax, &latMin, &latMax,
                      &pasLon, &pasLat) < 6) {
                nonConforme(chemin, f.numero());
                continue;
            }
            if (pasLat == 0) return 1;
            // One more node than steps, and a half to round: from -5.5 to 10 by 0.1 gives 155 +
            // 1.5, cut to 156. A zero longitude step gives -1 and the header is refused.
            const long nbLon = compteNoeuds((lonMax - lonMin) / pasLon + 1.5);
            const long nbLat = compteNoeuds((latMax - latMin) / pasLat + 1.5);
            if (nbLon < 3 || nbLat < 3 || !alloue(e, nbLon, nbLat)) {
                nonConforme(chemin, f.numero());
                continue;
            }
            e.m_LonMin = lonMin;
            e.m_PasLon = pasLon;
            e.m_LatMin = latMin;
            e.m_PasLat = pasLat;
            continue;
        }
        // Skipped without a message: nodes before an accepted header, and lines too short for a
        // node.
        if (!e.m_pGrille || std::strlen(ligne) < 65) continue;
        double lon, lat, t[3];
        // The first five characters hold the node number, which is not used.
        if (lireC(ligne + 5, "%lf %lf %lf %lf %lf", &lon, &lat, &t[0], &t[1], &t[2]) < 5) {
            if (numeroDeNoeud(ligne)) nonConforme(chemin, f.numero());
            continue;  // the other header lines
        }
        // The added half turns truncation into rounding, so a quotient of 0.9999 still finds
        // column 1.
        const double u = (lon - lonMin) / pasLon + 0.5, v = (lat - latMin) / pasLat + 0.5;
        // The bounds come before stocke, which writes at the index it is given without checking
        // it.
        if (!(lon >= lonMin) || !(lat >= latMin) || !(u < e.m_NbLon) || !(v < e.m_NbLat) ||
            !stocke(e, static_cast<long>(e.m_NbLat) * static_cast<long>(u) + static_cast<long>(v),
                    t))
            nonConforme(chemin, f.numero());
    }
    // An accepted header is enough for 3, even when no node line followed.
    return e.m_pGrille ? 3 : 2;
}

// Positions come from the order of the file alone, latitude running fastest within each longitude
// column. Each node has k + m numbers, of which the first three are the translation.
int lireMNT(Ellipsoide& e, TexteLu& f, const std::string& chemin)
{
    char ligne[1001] = {};
    double lonMin = 0, lonMax = 0, latMin = 0, latMax = 0, pasLon = 0, pasLat = 0;
    int inutile1 = 0, inutile2 = 0, k = 0, m = 0;
    if (f.ligne(ligne, sizeof ligne))
        lireC(ligne, "%lf %lf %lf %lf %lf %lf %d %d %d %d", &lonMin, &lonMax, &latMin, &latMax,
              &pasLon, &pasLat, &inutile1, &inutile2, &k, &m);
    // An empty file leaves the steps at 0; the count is then -1 and the file is refused below.
    const long nbLon = compteNoeuds((lonMax - lonMin) / pasLon + 1.5);
    const long nbLat = compteNoeuds((latMax - latMin) / pasLat + 1.5);
    // A node of fewer than three numbers cannot hold a translation.
    if (!(pasLat >= 0.01 && pasLat <= 2.0) || nbLon < 3 || nbLat < 3 || k < 3 || k + m < 3 ||
        !alloue(e, nbLon, nbLat)) {
        mprintf("\nFichier:%s Non Conforme", e.m_NomGrille);
        mMessageBox(kIconeErreur, nullptr, "Fichier:%s Non Conforme", e.m_NomGrille);
        return 0;
    }
    e.m_LonMin = lonMin;
    e.m_PasLon = pasLon;
    e.m_LatMin = latMin;
    e.m_PasLat = pasLat;
    const long total = nbLon * nbLat;
    long noeud = 0;
    int rang = 0;
    double t[3] = {};
    char jeton[151];
    while (noeud < total && f.jeton(jeton)) {
        if (rang < 3) t[rang] = atofC(jeton);
        // Every number is counted but only three are kept: with k = 3 and m = 1, the fourth is
        // read and dropped.
        if (++rang < k + m) continue;
        if (!stocke(e, noeud, t)) nonConforme(chemin, f.numero());
        // Moves on even after a refused node, which keeps its zeros, so the later nodes stay in
        // their places.
        ++noeud;
        rang = 0;
    }
    // A file that ends early still gives 3; the nodes left over hold zeros.
    return 3;
}

}  // namespace

int chargeGrille(Ellipsoide& e)
{
    const std::string chemin = std::string(pvg ? pvg->DirRef : "") + "INI\\" + e.m_NomGrille;
    TexteLu f(chemin);
    if (!f.ouvert()) {
        mprintf("\nImpossible d'ouvrir Fichier GRILLE:%s", e.m_NomGrille);
        return 1;
    }
    // The extension alone, in either case, chooses the format.
    if (egauxSansCasse(DOS::GetPName(e.m_NomGrille, "E"), ".MNT")) return lireMNT(e, f, chemin);
    return lireGR3D(e, f, chemin);
}

}  // namespace fundal::geodesie
