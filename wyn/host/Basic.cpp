#include "wyn/host/Basic.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include <strings.h>

#include "fundal/console/console.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/SessionBasic.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/Cadre.h"

namespace {

const b2c_fonc* g_table = b2c_foncs;
std::vector<const b2c_fonc*> g_index;  // sorted, a null after the last
int g_nombre = 0;
// The dispatcher's rows by a hash of the name (open addressing, at most a
// quarter full): every call looks its name up, and the bisection's string
// comparisons were a large part of a plain call. Each name maps to the row
// the bisection finds, so both agree even for a table with a name twice.
std::vector<const b2c_fonc*> g_dispersion;
size_t g_masque = 0;

size_t hacheNom(const char* nom)
{
    std::uint32_t h = 2166136261u;
    for (auto p = reinterpret_cast<const unsigned char*>(nom); *p; ++p) h = (h ^ *p) * 16777619u;
    return h ^ (h >> 15);
}

void disperse()
{
    size_t taille = 16;
    while (taille < static_cast<size_t>(g_nombre) * 4) taille *= 2;
    g_dispersion.assign(taille, nullptr);
    g_masque = taille - 1;
    for (int i = 0; i < g_nombre; ++i) {
        const b2c_fonc* f = b2c_cherche(g_index[static_cast<size_t>(i)]->nom);
        if (!f) continue;
        size_t k = hacheNom(f->nom) & g_masque;
        while (g_dispersion[k] && std::strcmp(g_dispersion[k]->nom, f->nom) != 0) k = (k + 1) & g_masque;
        g_dispersion[k] = f;
    }
}

const b2c_fonc* rangDe(const char* nom)
{
    if (!nom || g_dispersion.empty()) return nullptr;
    for (size_t k = hacheNom(nom) & g_masque; g_dispersion[k]; k = (k + 1) & g_masque)
        if (std::strcmp(g_dispersion[k]->nom, nom) == 0) return g_dispersion[k];
    return nullptr;
}

int compare(const char* a, const char* b)
{
    return std::strcmp(a, b);  // unsigned bytes, exact case
}

print_routine imprimeConsole()
{
    return static_cast<int (*)(const char*, ...)>(mprintf);
}

}  // namespace

int matb2c()
{
    int n = 0;
    while (g_table[n].nom && *g_table[n].nom) ++n;
    g_index.assign(static_cast<size_t>(n) + 2, nullptr);
    for (int i = 0; i < n; ++i) g_index[static_cast<size_t>(i)] = &g_table[i];
    // The stable exchange sort: forward while in order, one step back
    // after a swap.
    for (int i = 0; i + 1 < n;) {
        if (compare(g_index[i]->nom, g_index[i + 1]->nom) > 0) {
            std::swap(g_index[i], g_index[i + 1]);
            if (i > 0) --i;
        } else {
            ++i;
        }
    }
    g_nombre = n;
    disperse();
    return n;
}

void b2c_table_installe(const b2c_fonc* table)
{
    g_table = table ? table : b2c_foncs;
    matb2c();
}

const b2c_fonc* b2c_cherche(const char* nom, int* comparaisons)
{
    if (g_nombre == 0) matb2c();
    int n = 0;
    const b2c_fonc* trouve = nullptr;
    if (g_nombre > 0 && nom) {
        int lo = 0, hi = g_nombre - 1, mid = g_nombre / 2;
        for (;;) {
            ++n;
            const int c = compare(nom, g_index[mid]->nom);
            if (c == 0) {
                trouve = g_index[mid];
                break;
            }
            if (hi <= lo) break;
            if (c < 0) {
                hi = mid - 1;
                mid -= (hi - lo + 1) / 2;
            } else {
                lo = mid + 1;
                mid += (hi - lo + 1) / 2;
            }
            if (hi < lo) break;  // nothing left between the bounds
            mid = std::max(lo, std::min(mid, hi));
        }
    }
    if (comparaisons) *comparaisons = n;
    return trouve;
}

const b2c_fonc* b2c_trie(int i)
{
    if (g_nombre == 0) matb2c();
    return i >= 0 && i < g_nombre ? g_index[static_cast<size_t>(i)] : nullptr;
}

bool b2c_fonc_risque(const char* nom)
{
    if (!nom) return true;
    for (const b2c_fonc* f = g_table; f->nom && *f->nom; ++f)
        if (f->risque && strcasecmp(f->nom, nom) == 0) return true;
    return false;
}

int b2c_appel(const char* nom)
{
    if (g_nombre == 0) matb2c();
    origine_appel = 2;
    b2c_nom_courant = nom;
    const b2c_fonc* f = rangDe(nom);
    if (!f) {
        _print("Commande '%s'inconnue \n", nom ? nom : "(null)");
        b2c_ctx.erreur = 8;
        b2c_ctx.statut = 0;
        if (nom) b2c_erreur_aide(nom);
        return 0;
    }
    if (f->mode != 0 && f->mode != mode_acad) {
        b2c_ctx.statut = 0;
        return 0;
    }
    b2c_ctx.statut = f->fonction(b2c_ctx.statut);
    return b2c_ctx.statut;
}

int b2c_liste_retour()
{
    b2c_liste_argument.clear();
    if (b2c_liste_resultat.size() > 5)
        b2c_ecrit_res(b2c_liste_resultat.data(), static_cast<int>(b2c_liste_resultat.size()), 'l', 0);
    b2c_liste_resultat.clear();
    return 1;
}

namespace {

// The common part of the exported entries: nothing escapes into the caller.
int appelExporte(const char* nom, int* statut, const void* entree, std::uint32_t lg_entree,
                 void* sortie, std::uint32_t cap_sortie, std::uint8_t ordre, bool liste)
{
    b2c_ctx = b2c_contexte{};
    b2c_ctx.entree = static_cast<const unsigned char*>(entree);
    b2c_ctx.lg_entree = entree ? lg_entree : 0;
    b2c_ctx.sortie = static_cast<unsigned char*>(sortie);
    b2c_ctx.cap_sortie = sortie ? cap_sortie : 0;
    b2c_ctx.ordre_basic = ordre;
    b2c_ctx.statut = statut ? *statut : 0;
    try {
        b2c_appel(nom);
        if (liste) b2c_liste_retour();
    } catch (...) {
        b2c_rapport_erreur(nom);
        b2c_liste_argument.clear();
        b2c_liste_resultat.clear();
        b2c_ctx.erreur = 6;
    }
    if (statut) *statut = b2c_ctx.statut;
    return static_cast<int>(b2c_ctx.erreur);
}

std::uint32_t longueur(int lg)
{
    return lg > 0 ? static_cast<std::uint32_t>(lg) : 0;
}

}  // namespace

int b2c_wynfunc(const char* nom, int* statut, const void* entree, int lg_entree, void* sortie,
                int cap_sortie)
{
    _print = imprimeConsole();
    return appelExporte(nom, statut, entree, longueur(lg_entree), sortie, longueur(cap_sortie), 1,
                        true);
}

int vb_wynfunc(const char* nom, int* statut, const char* entree, char* sortie)
{
    _print = imprimeConsole();
    return appelExporte(nom, statut, entree, longueur(s_len(entree)), sortie,
                        longueur(s_len(sortie)), 0, false);
}

int c_wynfunc(const char* nom, int* statut, const void* entree, int lg_entree, void* sortie,
              int cap_sortie)
{
    if (!_print) _print = imprimeConsole();
    if (lg_entree == 0 && entree) lg_entree = static_cast<int>(std::strlen(static_cast<const char*>(entree)));
    return appelExporte(nom, statut, entree, longueur(lg_entree), sortie, longueur(cap_sortie), 0,
                        false);
}

int Init_B2c(std::uintptr_t fenetre)
{
    if (fenetre) b2c_session.fen_basic = static_cast<sys::Hwnd>(fenetre);
    return 1;
}

int b2c_non_disponible(int)
{
    _print("\nFonction BASIC %s non disponible dans cette version\n",
           b2c_nom_courant ? b2c_nom_courant : "");
    b2c_ctx.erreur = 8;
    return 0;
}

int RIEN(int statut)
{
    return statut;
}
