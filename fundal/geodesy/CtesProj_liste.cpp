// The list of CtesProj: Projections.DEF and the lookups.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "fundal/console/console.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/geodesy/LectureTexte.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"

using fundal::geodesie::egauxSansCasse;
using fundal::geodesie::lireC;

// Rows join at the tail, so this list keeps file order and the earlier of two matching names wins
// in chercher.
CtesProj* CtesProj::g_pFirstCtesProj = nullptr;
CtesProj* CtesProj::g_pProjDefGesulme = nullptr;
// Read only at the end of a load: a new name written here takes effect at the next InitProjections
// that reads the file.
char CtesProj::g_PROJDefGesulme[60] = "L-93 :";

namespace {

constexpr int kIconeErreur = 16;
constexpr double kPi = std::numbers::pi;

// The last lookup by coordinates; forgotten at each load, since a load
// deletes the projection it points at.
struct Derniere {
    // The longest name built is of the form LZ93-CC50:, 10 characters and its null.
    char nom[16] = {};
    CtesProj* proj = nullptr;
} g_derniere;

enum class Section { Aucune, Ellipsoides, Projections, Autre };

// The name must not be null. A name under 4 characters is compared with its terminating null
// included, so "L-1" finds only "L-1", while "L-93" also finds "L-93 :".
CtesProj* chercher(const char* name)
{
    if (std::strcmp(name, "*") == 0) return CtesProj::g_pFirstCtesProj;
    const size_t n = std::max<size_t>(std::strlen(name), 4);
    for (CtesProj* p = CtesProj::g_pFirstCtesProj; p; p = p->m_pNext)
        if (std::strncmp(p->m_Nom, name, n) == 0) return p;
    return nullptr;
}

void copie(char* out, size_t taille, const char* text)
{
    // Longer text is cut to taille - 1 characters; taille must be at least 1, or the subtraction
    // wraps.
    const size_t n = std::min(std::strlen(text), taille - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

// An ellipsoid row, NAME=a,e,tx,ty,tz[,grid]; false when dropped.
bool ellipsoide(const char* cle, char* valeur)
{
    STR::Replace(valeur, ' ', 0);
    double a = 0, e = 0, t[3] = {};
    char grille[100] = {};
    // The count of values read is not tested: a short row leaves its missing translations and grid
    // name at their zero defaults.
    lireC(valeur, "%lf,%lf,%lf,%lf,%lf,%99s", &a, &e, &t[0], &t[1], &t[2], grille);
    if (e == 0) return false;
    // The constructor links the object into the global list, which then owns it. It is therefore
    // made only once the row is accepted, and no pointer is returned.
    auto* ell = new Ellipsoide();
    copie(ell->m_Nom, sizeof ell->m_Nom, cle);
    ell->m_a = a;
    ell->m_e = e;
    ell->m_Tx = t[0];
    ell->m_Ty = t[1];
    ell->m_Tz = t[2];
    copie(ell->m_NomGrille, sizeof ell->m_NomGrille, grille);
    return true;
}

// A projection row, NAME=ellipsoid,p1,p2,p3,p4,p5, appended after *fin;
// false when dropped.
bool projection(const char* cle, char* valeur, double version, double meridien,
                CtesProj**& fin)
{
    STR::Replace(valeur, ' ', 0);
    char* virgule = std::strchr(valeur, ',');
    if (!virgule) return false;
    *virgule = 0;
    // Find sees only the ellipsoids read so far, so an ellipsoid's row must come before the
    // projections that use it.
    Ellipsoide* ell = Ellipsoide::Find(valeur);
    double p[5] = {};
    if (!ell || lireC(virgule + 1, "%lf,%lf,%lf,%lf,%lf", &p[0], &p[1], &p[2], &p[3], &p[4]) < 1)
        return false;
    const char type = static_cast<char>(STR::Chr_toupper[static_cast<unsigned char>(cle[0])]);
    // The fifth number is the cone apex's y; a Lambert row with fewer than five numbers leaves it
    // 0 and is dropped here.
    if (type == 'L' && p[4] == 0) return false;
    // UTM: the scale factor is always 0.9996; its sign says the hemisphere.
    if (type == 'U' && p[1] != 0) p[1] = p[1] < 0 ? -0.9996 : 0.9996;
    auto* proj = new CtesProj();
    copie(proj->m_Nom, sizeof proj->m_Nom, cle);
    proj->m_pEllipsoide = ell;
    // Degrees when a positive VERSION came before this row, otherwise grads, 200 to the half turn:
    // 3 becomes 0.05236 rad in the first case and 0.04712 in the second.
    proj->m_Lon0 = p[0] * (version > 0 ? kPi / 180 : kPi / 200);
    proj->m_N = p[1];
    proj->m_C = p[2];
    proj->m_Xs = p[3];
    proj->m_Ys = p[4];
    proj->m_Meridien = meridien;
    *fin = proj;
    // fin is a reference to the caller's tail pointer, so the next row links behind this one. A
    // dropped row leaves it where it was.
    fin = &proj->m_pNext;
    return true;
}

void supprimeTout()
{
    // The head moves on before the delete, because the link dies with the object.
    while (CtesProj* p = CtesProj::g_pFirstCtesProj) {
        CtesProj::g_pFirstCtesProj = p->m_pNext;
        delete p;
    }
    // Ellipsoids go after the projections that point at them; the default and the remembered
    // lookup are then cleared, as both pointed into the deleted list.
    Ellipsoide::RemoveAll();
    CtesProj::g_pProjDefGesulme = nullptr;
    g_derniere = Derniere();
}

void lire(fundal::geodesie::TexteLu& f, const std::string& chemin)
{
    Section section = Section::Aucune;
    double version = 0, meridien = 0;
    // Starts at the head itself, so the list must be empty on entry: otherwise the first row would
    // overwrite the head and lose the old list.
    CtesProj** fin = &CtesProj::g_pFirstCtesProj;
    char ligne[1001];
    while (f.ligne(ligne, sizeof ligne)) {
        // The length still includes the line end here: VERSION=1 with its newline counts exactly
        // 10 and passes.
        if (ligne[0] == '\'' || std::strlen(ligne) < 10) continue;
        STR::CR_LF(ligne, nullptr);
        STR::Espace(ligne);
        if (ligne[0] == '[') {
            section = egauxSansCasse(ligne, "[ELLIPS", 7)   ? Section::Ellipsoides
                      : egauxSansCasse(ligne, "[PROJEC", 7) ? Section::Projections
                                                            : Section::Autre;
            continue;
        }
        char* egal = std::strchr(ligne, '=');
        if (!egal) continue;
        *egal = 0;
        char* valeur = egal + 1;
        const char* cle = STR::Espace(ligne);
        // MERIDIEN and VERSION are taken in whichever section they stand and hold for the rows
        // after them. The meridian is in degrees whatever the version: 2.5 gives 0.0436 rad.
        if (egauxSansCasse(cle, "MERIDIEN", 8)) {
            meridien = fundal::atofC(valeur) * kPi / 180;
        } else if (egauxSansCasse(cle, "VERSION", 7)) {
            version = fundal::atofC(valeur);
        } else if ((section == Section::Ellipsoides && !ellipsoide(cle, valeur)) ||
                   (section == Section::Projections &&
                    !projection(cle, valeur, version, meridien, fin))) {
            mprintf("\nFichier:%s ligne %d Non Conforme", chemin.c_str(), f.numero());
        }
    }
}

}  // namespace

CtesProj* CtesProj::InitProjections(int reload)
{
    if (g_pFirstCtesProj && !reload) return g_pFirstCtesProj;
    // The old list goes before the file is opened, so a missing file leaves no projections at all.
    supprimeTout();
    const std::string chemin = std::string(pvg ? pvg->DirRef : "") + "INI\\Projections.DEF";
    fundal::geodesie::TexteLu f(chemin);
    if (!f.ouvert()) {
        static bool montre = false;
        mprint(fundal::formatC("Fichier :'%s' Non Trouvé", chemin.c_str()).c_str());
        if (!montre) {
            montre = true;
            mMessageBox(kIconeErreur, nullptr, "Fichier :'%s' Non Trouvé", chemin.c_str());
        }
        return nullptr;
    }
    lire(f, chemin);
    // Calls chercher and not GetProjection: on a file without projections the list is still empty,
    // and GetProjection would load it again without end.
    g_pProjDefGesulme = g_PROJDefGesulme[0] && g_PROJDefGesulme[0] != '_'
                            ? chercher(g_PROJDefGesulme)
                            : nullptr;
    return g_pFirstCtesProj;
}

CtesProj* CtesProj::GetProjection(const char* name)
{
    if (!name || !*name || name[0] == '_') return nullptr;
    // If the load fails, chercher walks an empty list and returns null, even for "*"; the next
    // call tries the file again.
    if (!g_pFirstCtesProj) InitProjections(0);
    return chercher(name);
}

CtesProj* CtesProj::GetProjection(long x, long y)
{
    char nom[16] = {};
    if (x >= 1090001) {
        if (x > 2100000 || y < 0 || y > 9500000) return nullptr;
        // k counts hundreds of kilometres and d thousands, so k - 10 * d is the hundred-kilometre
        // digit. For y = 8200000, k is 82, d is 8 and the digit 2, giving CC49; for y = 8650000
        // the digit is 6 and no zone fits.
        const long k = y / 100000, d = k / 10;
        if (k - 10 * d > 5) return nullptr;
        std::snprintf(nom, sizeof nom, "LZ93-CC%ld:", d + 41);
    } else if (x > 0) {
        if (y >= 6100001 && y <= 7199999)
            std::strcpy(nom, "L-93 :");
        else if (y >= 1600001 && y <= 2799999)
            std::strcpy(nom, "L-IIE:");
    }
    if (!nom[0]) return nullptr;
    // A name that was not found is remembered too, and gives null again without a search.
    if (std::strcmp(nom, g_derniere.nom) == 0) return g_derniere.proj;
    CtesProj* p = GetProjection(nom);
    // Stored after the lookup, since GetProjection may load the list, and a load clears this
    // memory.
    std::strcpy(g_derniere.nom, nom);
    g_derniere.proj = p;
    return p;
}

CtesProj* CtesProj::GetProjection(const char* name, const double* xy)
{
    if (name && std::strncmp(name, "_AUT", 4) != 0) return GetProjection(name);
    // Plane coordinates beyond any projection's range give none.
    if (!xy || !(std::fabs(xy[0]) < 1e12) || !(std::fabs(xy[1]) < 1e12)) return nullptr;
    // The casts drop the fraction, so y = 7199999.9 still falls within the L-93 range.
    return GetProjection(static_cast<long>(xy[0]), static_cast<long>(xy[1]));
}
