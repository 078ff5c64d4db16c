// The carto line table and its lookups.
#include "wyn/styles/cartolgn.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fundal/strings/STR.h"
#include "widgal/tables/CEDynamique.h"
#include "widgal/tables/CTbl.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Poignees.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/tligne_compilee.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/styles/wau_lecteur.h"

namespace {

// Registry kind of the carto parameters' numbers.
constexpr int GENRE_POIGNEE_DIALCARTO = 0xCA7;

// Works on its own copy and converts it in place, so the caller's text is untouched and the length
// stays the same.
std::string majuscules(std::string t)
{
    STR::Majuscules(t.data());
    return t;
}

struct Integree {
    const char* noms[5];
    const char* texte;
};
// Wauload adds these last and without replacing, so a line read from the files under the same name
// and CARTO wins. Unused name slots are null and skipped there.
const Integree kIntegrees[] = {
    {{"LCENTRE", "CONTINU", "CONTINUOUS", "BYBLOCK", "BYLAYER"},
     "3,0!1,100000!240!101,,0.0001,,0.0001!254,0.0001,0,0.0001"},
    {{"LCONTINU", "LINCONNU", "LSAISIE", nullptr, nullptr}, "3,0!101,1!1,100000!"},
    {{"LMODIF", nullptr, nullptr, nullptr, nullptr}, "3,0!101,2!1,10000"},
};

}  // namespace

// The number keeps one record's table apart from another's: 0x1a gives "$W1a$", then "$L1a$".
// Eight hex digits at most, so the buffer is ample.
std::string cartolgn::nom_table(const dialcarto* p)
{
    char nom[32];
    const auto n = static_cast<std::uint32_t>(poignee_donne(const_cast<dialcarto*>(p), GENRE_POIGNEE_DIALCARTO));
    std::snprintf(nom, sizeof nom, "$W%x$", n);
    nom[1] = 'L';
    return nom;
}

// Returns the table index of the line, -1 when the key exists and remplace is 0, and 0 on failure.
int cartolgn::ajoute_tligne(const char* nom, const char* user, const char* texte, int remplace)
{
    CTbl* table = parametres ? parametres->table_lignes : nullptr;
    if (!table) return 0;
    // The key is NAME!USER in capitals, a null part counting as empty: "lcentre" and "carto" give
    // "LCENTRE!CARTO". trouve_tligne builds its search keys the same way.
    const std::string cle = majuscules(std::string(nom ? nom : "") + "!" + (user ? user : ""));
    int taille = 0;
    unsigned char* bloc = packline(texte, &taille, cle.c_str());
    if (!bloc) return 0;
    CEDynamique* e = CEDynamique::Create(cle.c_str(), bloc, taille);
    // Released before the null test, so the packed block is freed whether or not Create succeeded.
    std::free(bloc);
    if (!e) return 0;
    const int i = table->iFind(e, 0);
    if (i == CTbl::iEOF) {
        const int libre = table->iLibre(0);
        return table->Add(libre, e) ? libre : 0;
    }
    if (!remplace) {
        delete e;
        return -1;
    }
    return table->Add(i, e) ? i : 0;
}

// Rebuilds the WAU set and then the line table made from it. Returns the number of lines, built-in
// ones included, or 0 without parameters.
int Wauload(cartolgn* d)
{
    dialcarto* p = d ? d->parametres : nullptr;
    if (!p) return 0;
    const std::string nomTable = cartolgn::nom_table(p);
    if (p->jeu) {
        wau_detache(p->jeu);
        wau_libere(p->jeu);
    }
    p->jeu = new wau_jeu;
    wau_jeu_init(p->jeu);
    p->lt_faits = 0;
    if (const char* c = wau_chemin(p->wau); c && *c) {
        const std::string chemin = c;
        wau_lit(p->jeu, chemin.c_str());
    }
    if (const char* c = wau_chemin(p->lgn); c && *c) {
        const std::string chemin = c;
        // The LGN file is skipped when the set has already read it, as when both names lead to one
        // file.
        if (!wau_fichier_lu(p->jeu, chemin.c_str())) wau_lit(p->jeu, chemin.c_str());
    }
    // Cleared first, so that a set without PTBAS leaves null and not the value of the previous
    // load.
    std::free(p->ptbas);
    p->ptbas = nullptr;
    // PTBAS comes from the screen parameters when they exist, even if another record is being
    // loaded.
    const dialcarto* global = dialcarto_ecran ? dialcarto_ecran : p;
    if (CWauElement* t = wau_cherche(global->jeu, 6, "$TESTIGN", 0))
        if (const char* v = wau_element_user(wau_cherche_item(t->zones, "PTBAS"))) p->ptbas = strdup(v);
    if (p->table_lignes) CTbl::DeleteCTbl(p->table_lignes);
    // Also deleted by name, so no earlier table bears that name when the new one is created.
    CTbl::DeleteCTbl(nomTable.c_str());
    p->table_lignes = CTbl::NewCTbl(nomTable.c_str(), 1000, tri_CEDynamique_ASCII, nullptr);
    try {
        if (CTbl* lc = wau_table(p->jeu, 1007)) {
            int i = CTbl::iBOF;
            for (CElement* e = lc->iNext(i); e; e = lc->iNext(i)) {
                auto* w = static_cast<CWauElement*>(e);
                for (const wau_item* z = w->zones; z; z = z->suivant) {
                    // Titles and empty values make no line; the other items become NAME!USER, a
                    // later duplicate replacing the earlier one.
                    if (wau_item_nomme(z, "TIT") || z->lg_valeur == 0) continue;
                    d->ajoute_tligne(w->nom, z->nom(), z->valeur(), 1);
                }
            }
        }
        for (const Integree& l : kIntegrees)
            for (const char* nom : l.noms)
                if (nom) d->ajoute_tligne(nom, "CARTO", l.texte, 0);
    } catch (...) {
        dpri("\nprobleme de Wauload  Tligne=%s", d->nom_ligne.c_str());
    }
    return p->table_lignes->iCount();
}

// Tries the users of the list from left to right and stops at the first line found. Returns its
// index, or 0 with ligne left null.
int cartolgn::trouve_tligne(const char* nom, const char* liste)
{
    ligne = nullptr;
    CTbl* table = parametres ? parametres->table_lignes : nullptr;
    if (!table) return 0;
    std::string travail = liste && *liste ? liste : "CARTO";
    if (travail.size() > 499) travail.resize(499);
    cle_ligne = nom ? nom : nom_ligne;
    const std::string tete = majuscules(cle_ligne + "!");
    travail = majuscules(travail);
    bool carto = false;
    // The second pass tries CARTO alone, for names starting with '#' whose list did not hold it.
    for (int essai = 0; essai < 2; ++essai) {
        size_t debut = 0;
        while (debut <= travail.size()) {
            size_t fin = travail.find(',', debut);
            if (fin == std::string::npos) fin = travail.size();
            const std::string user = travail.substr(debut, fin - debut);
            carto = carto || user == "CARTO";
            CEDynamique* cle = CEDynamique::Create((tete + user).c_str(), nullptr, 0);
            auto* e = cle ? static_cast<CEDynamique*>(table->Find(cle, 0)) : nullptr;
            delete cle;
            if (e) {
                // Borrowed from the table's element, so ligne must not be used once Wauload has
                // rebuilt the table.
                ligne = reinterpret_cast<const unsigned char*>(e->Valeur());
                const double v = tligne::litReel(ligne, tligne::ECHELLE);
                // Zero leaves echelles as they were, 1 stays 1, and other values are
                // ten-thousandths: 5000 gives 0.5.
                if (v != 0)
                    for (double& s : echelles) s = v == 1 ? 1 : v / 10000;
                return e->index;
            }
            debut = fin + 1;
        }
        if (carto || cle_ligne.empty() || cle_ligne[0] != '#') return 0;
        travail = "CARTO";
    }
    return 0;
}

CWauElement* cartolgn::trouve_ligne(const char* nom, const char* cle, int type)
{
    if (!nom || !parametres || !parametres->jeu) return nullptr;
    CWauElement* e = wau_cherche(parametres->jeu, type, majuscules(nom).c_str(), 0);
    if (!e) return nullptr;
    // Freed only after the element is found: a failed search keeps the previous text.
    std::free(texte_travail);
    texte_travail = nullptr;
    if (cle) {
        std::string k = cle;
        while (!k.empty() && (k.back() == ' ' || k.back() == '}')) k.pop_back();
        texte_travail = wau_zone_valeur(e->zones, k.c_str());
    }
    return e;
}

CWauElement* cartolgn::trouve_ligne_user(const char* nom, const char* liste)
{
    CWauElement* e = trouve_ligne(nom, liste && *liste ? liste : "CARTO", 6);
    if (e && texte_travail) {
        // Cut at the first brace: "AB} C" becomes "AB". Without a brace, trailing spaces are
        // trimmed instead.
        if (char* a = std::strchr(texte_travail, '}')) {
            *a = '\0';
        } else {
            size_t n = std::strlen(texte_travail);
            while (n && (texte_travail[n - 1] == ' ' || texte_travail[n - 1] == '}')) texte_travail[--n] = '\0';
        }
    }
    return e;
}
