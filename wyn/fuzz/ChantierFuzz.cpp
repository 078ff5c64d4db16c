// Arbitrary bytes as a chantier file, run line by line with a keyword
// table whose handlers build and change the vector base from the line's
// fields: projects, layers, applications, vectors, walks that delete,
// compaction, temporary layers, keyed changes, variables and their save
// slots, nested runs of the same file. The base is reset after each run:
// a fault, a leak or a use after free ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>

#include "fundal/strings/STR.h"
#include "wyn/channels/Codes.h"

#include "wyn/channels/VariablesDessin.h"
#include "wyn/fuzz/Socle.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

namespace {

const char* champ(int n, char** c, int i)
{
    return i < n && c[i] ? c[i] : "";
}

int entier(int n, char** c, int i)
{
    return std::atoi(champ(n, c, i));
}

// A value in [0, m).
int modulo(int v, int m)
{
    return static_cast<int>(((int64_t(v) % m) + m) % m);
}

// A field as the BASIC side gives a handle in a text: 16 bytes at least.
struct Tampon {
    char octets[300] = {};
    explicit Tampon(const char* t) { std::snprintf(octets, sizeof octets, "%s", t); }
};

Couche* couche(int n, char** c, int i)
{
    return reinterpret_cast<Couche*>(vc_cherche(champ(n, c, i), 'Q', nullptr));
}

void* coucheOuAppli(int n, char** c, int i)
{
    return vc_cherche(champ(n, c, i), 0, nullptr);
}

int prj(int n, char** c)
{
    return prj_cree(entier(n, c, 0) % 2000, n > 1 ? c[1] : nullptr) ? 1 : 0;
}

int prjCourant(int n, char** c)
{
    return prj_rend_courant(prj_cherche(entier(n, c, 0))) ? 1 : 0;
}

int prjDel(int n, char** c)
{
    Projet* p = prj_cherche(entier(n, c, 0));
    if (!p) return 0;
    prj_libere(p);
    vb_record_libere(p);
    return 1;
}

int vcInit(int n, char** c)
{
    return vc_init(champ(n, c, 0), champ(n, c, 1), champ(n, c, 2), n > 3 ? c[3] : nullptr, entier(n, c, 4), nullptr)
               ? 1
               : 0;
}

int vaInit(int n, char** c)
{
    return va_init(champ(n, c, 0), vt_masque_texte(champ(n, c, 2)), champ(n, c, 1), nullptr, nullptr) ? 1 : 0;
}

int vcDel(int n, char** c)
{
    vc_libere(couche(n, c, 0), entier(n, c, 1));
    return 1;
}

int vaDel(int n, char** c)
{
    auto* a = reinterpret_cast<Application*>(vc_cherche(champ(n, c, 0), 'R', nullptr));
    va_libere(a, entier(n, c, 1) & 3);
    return 1;
}

// VEC;layer;code;x;y;z;... : a vector of those points (metres), reused
// slots when the seventh field says so.
int vec(int n, char** c)
{
    Couche* k = couche(n, c, 0);
    const int code = 51 + modulo(entier(n, c, 1), 5);
    Vecteur* v = entier(n, c, 14) ? vect_reutilise(k, code) : vect_alloue(k, code);
    if (!v) return 0;
    const int points = code == 51 ? 1 : code <= 53 ? 2 : code == 54 ? 3 : 4;
    for (int i = 0; i < points; ++i) {
        const double pt[3] = {std::atof(champ(n, c, 2 + 3 * i)), std::atof(champ(n, c, 3 + 3 * i)),
                              std::atof(champ(n, c, 4 + 3 * i))};
        int32_t ipt[3];
        prj_pt_vers_base(ipt, pt, k->projet);
        std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts) + 12 * i, ipt, 12);
    }
    if (code == 53) {
        const double angle = std::atof(champ(n, c, 8));
        std::memcpy(reinterpret_cast<char*>(v) + offsetof(VecteurArc, angle), &angle, 8);
        const int32_t fleche = modulo(entier(n, c, 9), 100000);
        std::memcpy(reinterpret_cast<char*>(v) + offsetof(VecteurArc, fleche), &fleche, 4);
    }
    const int code_attribut = modulo(entier(n, c, 10), 1100);
    if (dxf_code_type(code_attribut) == 5005) vect_attribut_ecrit(v, code_attribut, champ(n, c, 11));
    vect_boite_propage(v);
    return 1;
}

int pas = 1;

int supprimeUnSurPas(Vecteur* v, void*)
{
    static int k = 0;
    if (++k % pas == 0) vect_supprime(v);
    return 2;
}

// WALK;layer or application;mask;filter;direction;step;xmin;ymin;xmax;ymax
int walk(int n, char** c)
{
    void* x = coucheOuAppli(n, c, 0);
    pas = 1 + modulo(entier(n, c, 4), 7);
    Boite b{};
    Boite* pb = nullptr;
    if (n > 8) {
        for (int i = 0; i < 2; ++i) {
            b.min[i] = entier(n, c, 5 + i);
            b.max[i] = entier(n, c, 7 + i);
        }
        pb = &b;
    }
    vc_boite_parametre(x, pb, vt_masque_texte(champ(n, c, 1)), entier(n, c, 2), supprimeUnSurPas, nullptr,
                       entier(n, c, 3));
    return 1;
}

int compte(int n, char** c)
{
    void* x = coucheOuAppli(n, c, 0);
    vc_compte(x, entier(n, c, 1), entier(n, c, 2));
    vc_non_vide(x, 0);
    const int32_t p[3] = {entier(n, c, 3), entier(n, c, 4), 0};
    vc_vect_proche(p, x, champ(n, c, 5), std::atof(champ(n, c, 6)));
    for (Vecteur* v = vect_suivant(x, nullptr); v; v = vect_suivant(x, v)) vect_precedent(x, v);
    return 1;
}

int copie(int n, char** c)
{
    Couche* cible = couche(n, c, 0);
    if (!cible) return 0;
    vc_copie(cible, coucheOuAppli(n, c, 1), entier(n, c, 2), entier(n, c, 3));
    return 1;
}

int sommets(int n, char** c)
{
    Couche* cible = couche(n, c, 0);
    vc_sommets(cible, coucheOuAppli(n, c, 1), std::atof(champ(n, c, 2)), -1, 0, 0);
    return 1;
}

int comprime(int n, char** c)
{
    vb_echec_allocation(entier(n, c, 1) % 50);
    const int8_t ctr = variables_generales.CTR;
    vc_comprime(coucheOuAppli(n, c, 0));
    variables_generales.CTR = ctr;
    vb_echec_allocation(0);
    return 1;
}

int recalcule(int n, char** c)
{
    vc_boite_recalcule(coucheOuAppli(n, c, 0), entier(n, c, 1));
    int32_t a[3], b[3];
    vc_etendue(coucheOuAppli(n, c, 0), a, b, entier(n, c, 1), 0);
    vcanalys(couche(n, c, 0), nullptr, nullptr);
    return 1;
}

int temp(int n, char** c)
{
    const int lettre = champ(n, c, 1)[0];
    if (lettre == 'I') vc_init_temp(champ(n, c, 0), "*", n > 2 ? c[2] : nullptr, 0, nullptr);
    else vc_del_temp(champ(n, c, 0), lettre, nullptr);
    return 1;
}

int varmod(int n, char** c)
{
    for (int i = 0; i + 1 < n; i += 2) {
        const Tampon t(c[i + 1]);
        varmod_traite(c[i], 5005, t.octets);
    }
    char valeur[1000];
    liste_codee* l = nullptr;
    varread_traite(champ(n, c, 0), valeur, &l, 255);
    liste_free(l);
    return 1;
}

int dvar(int n, char** c)
{
    for (int i = 0; i + 1 < n; i += 2) dvar_traite(c[i], 5005, c[i + 1]);
    return 1;
}

int sauve(int n, char** c)
{
    const int slot = entier(n, c, 1);
    return champ(n, c, 0)[0] == 'S' ? var_sauve(slot) : var_restaure(slot) + 1;
}

int prjmod(int n, char** c)
{
    const Tampon t(champ(n, c, 1));
    prj_modifie(prj_cherche(0), champ(n, c, 0), 5005, t.octets, entier(n, c, 2));
    return 1;
}

int vamod(int n, char** c)
{
    auto* a = reinterpret_cast<Application*>(vc_cherche(champ(n, c, 0), 'R', nullptr));
    const Tampon t(champ(n, c, 2));
    vamod_traite(a, champ(n, c, 1), 5005, t.octets);
    return 1;
}

int reinit(int n, char** c)
{
    auto* a = reinterpret_cast<Application*>(vc_cherche(champ(n, c, 0), 'R', nullptr));
    prj_vc_reinit(prj_cherche(0), a, n > 1 ? c[1] : nullptr);
    prj_origine_auto(prj_cherche(0), entier(n, c, 2));
    return 1;
}

int liste(int n, char** c)
{
    prj_liste(entier(n, c, 0), entier(n, c, 1));
    return 1;
}

int imbrication = 0;

int chtload(int, char**)
{
    if (imbrication >= 2) return 1;
    ++imbrication;
    const int r = cht_interprete(FUZZ_CHANTIER);
    --imbrication;
    return r;
}

int declaration(int, char**)
{
    return 1;
}

const ChtMotCle kTable[] = {
    {"PRJ", prj, 2, ""},          {"PRJC", prjCourant, 2, ""}, {"PRJDEL", prjDel, 2, ""},
    {"VC", vcInit, 2, ""},        {"VA", vaInit, 2, ""},       {"VCDEL", vcDel, 2, ""},
    {"VADEL", vaDel, 2, ""},      {"VEC", vec, 2, ""},         {"WALK", walk, 2, ""},
    {"COMPTE", compte, 2, ""},    {"COPIE", copie, 2, ""},     {"SOMMETS", sommets, 2, ""},
    {"COMPRIME", comprime, 2, ""}, {"BOITE", recalcule, 2, ""}, {"TEMP", temp, 2, ""},
    {"VARMOD", varmod, 2, ""},    {"DVAR", dvar, 2, ""},       {"SAUVE", sauve, 2, ""},
    {"PRJMOD", prjmod, 2, ""},    {"VAMOD", vamod, 2, ""},     {"REINIT", reinit, 2, ""},
    {"LISTE", liste, 2, ""},      {"CHTLOAD", chtload, 2, ""}, {"VAR", declaration, 4, ""},
    {"", nullptr, 0, ""},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static bool pret = false;
    if (!pret) {
        STR::Init_tables_car();  // the base library's load does it
        cht_table = kTable;
        pret = true;
    }
    fuzz_contenu(donnees, taille);
    prj_reinit_base();
    cht_interprete(FUZZ_CHANTIER);
    prj_reinit_base();
    variables_generales = VariablesGenerales{};
    variables_dessin = VariablesDessin{};
    return 0;
}
