#include "fundal/geodesy/AltiConvert.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <string>

#include "fundal/console/console.h"
#include "fundal/geodesy/LectureTexte.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"

using fundal::geodesie::TexteLu;

AltiConvert* AltiConvert::g_FirstAltiConvert = nullptr;

namespace {

constexpr int kIconeErreur = 16;
constexpr long kValeursMax = 100'000'000;
constexpr double kRad = std::numbers::pi / 180;

// The grid being read: its values and where the next one goes.
struct Lecture {
    AltiConvert& g;
    long ligne, colonne;

    // Sizes and allocates the grid from a header in degrees; false when the
    // header cannot size one.
    static bool alloue(AltiConvert& g, double lonMin, double lonMax, double latMin,
                       double latMax, double pasLon, double pasLat)
    {
        if (!(pasLon > 0) || !(pasLat > 0)) return false;
        const long nbLon = fundal::geodesie::compteNoeuds((lonMax - lonMin + 0.0001) / pasLon) + 1;
        const long nbLat = fundal::geodesie::compteNoeuds((latMax - latMin + 0.0001) / pasLat) + 1;
        if (nbLon < 1 || nbLat < 1 || nbLon > kValeursMax / nbLat) return false;
        g.m_pGrille = new (std::nothrow) unsigned short[nbLon * nbLat]();
        if (!g.m_pGrille) return false;
        g.m_NbLon = static_cast<int>(nbLon);
        g.m_NbLat = static_cast<int>(nbLat);
        g.m_LonMin = lonMin * kRad;
        g.m_LatMin = latMin * kRad;
        g.m_PasLon = pasLon * kRad;
        g.m_PasLat = pasLat * kRad;
        return true;
    }

    explicit Lecture(AltiConvert& grille) : g(grille), ligne(grille.m_NbLat - 1), colonne(0) {}

    // Stores a value in metres at the current place, rounded to the
    // millimetre (files give millimetres, which a double holds only near
    // enough: 50.123 × 1000 is 50122.99…); values outside 1..64,999 mm leave
    // the entry at 0.
    void pose(double metres)
    {
        const double mm = std::round(metres * 1000);
        if (mm >= 1 && mm <= 64999)
            g.m_pGrille[static_cast<long>(g.m_NbLon) * ligne + colonne] =
                static_cast<unsigned short>(mm);
    }
};

void refuse(const std::string& chemin)
{
    mprintf("\nFichier:%s Non Conforme", chemin.c_str());
    mMessageBox(kIconeErreur, nullptr, "Fichier:%s Non Conforme", chemin.c_str());
}

// ".GRA": φmin φmax, λmin λmax, Δφ Δλ on three lines, then the values from
// the top row down, a row running on over lines until it is full.
int lireGRA(AltiConvert& g, TexteLu& f, char* premiere, const std::string& chemin)
{
    double lat[2] = {}, lon[2] = {}, pas[2] = {};
    char ligne[1001];
    double* entete[3] = {lat, lon, pas};
    bool lu = true;
    for (int i = 0; i < 3 && lu; ++i) {
        char* texte = i == 0 ? premiere : ligne;
        if (i > 0 && !f.ligne(ligne, sizeof ligne)) {
            lu = false;
            break;
        }
        STR::Replace(texte, 'D', 'E');
        lu = fundal::geodesie::lireC(texte, "%lf %lf", &entete[i][0], &entete[i][1]) == 2;
    }
    if (!lu || !Lecture::alloue(g, lon[0], lon[1], lat[0], lat[1], pas[1], pas[0])) {
        refuse(chemin);
        return 0;
    }
    Lecture l(g);
    std::string texte;
    while (l.ligne >= 0 && f.ligne(texte)) {
        if (l.colonne == g.m_NbLon) {
            l.colonne = 0;
            if (--l.ligne < 0) break;
        }
        const char* p = STR::Espace(texte.data());
        double v;
        while (fundal::geodesie::lireNombre(p, v)) {
            if (l.colonne < g.m_NbLon) {
                l.pose(v);
                ++l.colonne;
            }
        }
        while (*p == ' ' || *p == '\t') ++p;
        if (*p) mprintf("\nFichier:%s ligne %d Non Conforme", chemin.c_str(), f.numero());
    }
    return 2;
}

// ".MNT": λmin λmax φmin φmax Δλ Δφ, two numbers not used, k and m on the
// first line; then nodes of k + m numbers, the first the value, from the top
// row down.
int lireMNT(AltiConvert& g, TexteLu& f, const char* premiere, const std::string& chemin)
{
    double lonMin = 0, lonMax = 0, latMin = 0, latMax = 0, pasLon = 100, pasLat = 100;
    int inutile1 = 0, inutile2 = 0, k = 0, m = 0;
    fundal::geodesie::lireC(premiere, "%lf %lf %lf %lf %lf %lf %d %d %d %d", &lonMin, &lonMax,
                            &latMin, &latMax, &pasLon, &pasLat, &inutile1, &inutile2, &k, &m);
    // A node of no number would hold no value.
    if (!(pasLat >= 0.01 && pasLat <= 2.0) || k + m < 1 ||
        !Lecture::alloue(g, lonMin, lonMax, latMin, latMax, pasLon, pasLat)) {
        refuse(chemin);
        return 0;
    }
    Lecture l(g);
    int rang = 0;
    char jeton[151];
    while (f.jeton(jeton)) {
        if (rang == 0) l.pose(fundal::atofC(jeton));
        if (++rang < k + m) continue;
        rang = 0;
        if (++l.colonne == g.m_NbLon) {
            l.colonne = 0;
            if (--l.ligne < 0) break;
        }
    }
    return 2;
}

}  // namespace

AltiConvert::~AltiConvert()
{
    for (AltiConvert** p = &g_FirstAltiConvert; *p; p = &(*p)->m_pNext) {
        if (*p == this) {
            *p = m_pNext;
            break;
        }
    }
    delete[] m_pGrille;
    std::free(m_NomFichier);
}

// Every field: the copy shares the name and the values.
AltiConvert& AltiConvert::operator=(const AltiConvert& other) = default;

AltiConvert* AltiConvert::FindAltiConvert(const char* name, int create)
{
    if (!name) return nullptr;
    for (AltiConvert* g = g_FirstAltiConvert; g; g = g->m_pNext)
        if (g->m_NomFichier && fundal::geodesie::egauxSansCasse(g->m_NomFichier, name)) return g;
    if (!create) return nullptr;
    auto* g = new AltiConvert();
    g->m_NomFichier = strdup(name);
    g->m_pNext = g_FirstAltiConvert;
    g_FirstAltiConvert = g;
    return g;
}

int AltiConvert::RemoveAltiConvert(AltiConvert* grid)
{
    if (grid) {
        delete grid;
        return 1;
    }
    int n = 0;
    for (; g_FirstAltiConvert; ++n) delete g_FirstAltiConvert;
    return n;
}

int AltiConvert::LoadGRID()
{
    if (m_pGrille) return 1;
    if (!m_NomFichier || !*m_NomFichier) return 0;
    std::string chemin = m_NomFichier;
    auto f = std::make_unique<TexteLu>(chemin);
    if (!std::strchr(m_NomFichier, '\\') || !f->ouvert()) {
        chemin = std::string(pvg ? pvg->DirRef : "") + "INI\\" + DOS::GetPName(m_NomFichier, "NE");
        f = std::make_unique<TexteLu>(chemin);
    }
    if (!f->ouvert()) {
        static bool montre = false;
        mprint(fundal::formatC("\nImpossible d'ouvrir Fichier GRILLE:%s", m_NomFichier).c_str());
        if (!montre) {
            montre = true;
            mMessageBox(kIconeErreur, nullptr, "Impossible d'ouvrir Fichier GRILLE:%s",
                        m_NomFichier);
        }
        return 0;
    }
    char premiere[1001] = {};
    f->ligne(premiere, sizeof premiere);
    const char* extension = DOS::GetPName(m_NomFichier, "E");
    if (fundal::geodesie::egauxSansCasse(extension, ".GRA"))
        return lireGRA(*this, *f, premiere, chemin);
    if (fundal::geodesie::egauxSansCasse(extension, ".MNT"))
        return lireMNT(*this, *f, premiere, chemin);
    return 2;
}

double AltiConvert::Convert(double h, const double* geo, int add)
{
    if (!geo || !LoadGRID() || !m_pGrille) return h;
    const double u = (geo[0] - m_LonMin) / m_PasLon, v = (geo[1] - m_LatMin) / m_PasLat;
    double d = 0;
    // West or south of the grid by less than a step is outside it too.
    if (u >= 0 && v >= 0 && u < m_NbLon - 1 && v < m_NbLat - 1) {
        const long c = static_cast<long>(u), r = static_cast<long>(v);
        const double fu = u - c, fv = v - r;
        const unsigned short* g0 = m_pGrille + m_NbLon * r + c;
        const unsigned short* g1 = g0 + m_NbLon;
        d = ((g0[1] * fu + g0[0] * (1 - fu)) * (1 - fv) + (g1[1] * fu + g1[0] * (1 - fu)) * fv) /
            1000;
    }
    return add ? h + d : h - d;
}
