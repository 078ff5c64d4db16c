// Loaded sets of WAU style tables, their lookups and zone items.
#include "wyn/styles/wau_jeu.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/cad/ResBuf.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Poignees.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/CWauStyle.h"
#include "wyn/styles/CWauSymbole.h"
#include "wyn/styles/CWauGattrib.h"
#include "wyn/styles/CWauPlan.h"
#include "wyn/styles/wau_lecteur.h"
#include "wyn/vectorbase/Variables.h"

// Head of the doubly linked list of loaded sets; wau_charge puts new ones in front.
wau_jeu* wau_jeux = nullptr;

namespace {

constexpr int kCheminMax = 259;

// A type's place in wau_kinds is also the place of its table in a set; -1 means the type has no
// table.
int slotTable(int type)
{
    for (int i = 0; i < WAU_NB_TABLES; ++i)
        if (wau_kinds[i] == type) return i;
    return -1;
}

// The mark tells an initialised set from one already detached, whose mark is put back to 0.
bool estJeu(const wau_jeu* jeu) { return jeu && jeu->tete.type == 'X' && jeu->tete.marque == 254; }

// The key of a lookup ends at its NUL or at '!'; case ignored.
bool memeCle(const char* nom, const char* cle)
{
    if (!nom || !cle) return false;
    size_t i = 0;
    for (; cle[i] && cle[i] != '!'; ++i) {
        const auto a = static_cast<unsigned char>(nom[i]), b = static_cast<unsigned char>(cle[i]);
        // The name must end where the key does: "TIT" answers to "tit!abc", but "TITRE" does not
        // answer to "TIT". The unsigned characters keep toupper defined for accented letters.
        if (!a || std::toupper(a) != std::toupper(b)) return false;
    }
    return nom[i] == '\0';
}

bool chiffreVariante(char c) { return c >= '1' && c <= '3'; }

// Symbol names compare equal when they differ only by their variant digit.
bool nomsEgaux(const char* a, const char* b, bool symbole)
{
    // "1ABC" and "2ABC" are equal as symbols. If either name lacks a leading 1, 2 or 3, the whole
    // names are compared, and case counts.
    if (symbole && chiffreVariante(a[0]) && chiffreVariante(b[0])) return std::strncmp(a + 1, b + 1, 31) == 0;
    return std::strncmp(a, b, 32) == 0;
}

}  // namespace

// Gives a symbol's plane for a variant digit, and iNUL for an element that has no variants. The
// keyed tables call it through the pointer set just below.
int wau_slot_variante(const CElement* element, int chiffre)
{
    if (!element || element->typeElement != WAU_SYMBOLE) return CElement::iNUL;
    return static_cast<const CWauSymbole*>(element)->plan(chiffre);
}

namespace {
// The keyed tables ask the style tables for the variants of a symbol.
const bool slotPose = (CTbl::SlotVariante = &wau_slot_variante, true);
}  // namespace

int wau_type_code(const char* code)
{
    if (!code || !*code) return 0;
    // Case is ignored. The second letter counts only after L, S or T, where an unknown one gives
    // 0: "LC" is 1007 but "LX" is 0. With the other letters the rest of the code is not looked at.
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(code[0])));
    const char d = static_cast<char>(std::toupper(static_cast<unsigned char>(code[1])));
    switch (c) {
    case 'C': return 1003;
    case 'E': return 7;
    case 'G': return 1005;
    case 'I': return -5;
    case 'N': return 8;
    case 'P': return 1006;
    case 'X': return -3;
    case 'L': return d == 0 ? 6 : d == 'C' ? 1007 : 0;
    case 'S': return d == 0 ? 2 : d == 'C' ? 1008 : 0;
    case 'T': return d == 0 ? 1002 : d == 'X' ? 1 : 0;
    default: return 0;
    }
}

// The inverse of wau_type_code: each acronym given here reads back as the same type. An unknown
// type gives null.
const char* wau_acronyme(int type)
{
    switch (type) {
    case 1: return "tx";
    case 2: return "s";
    case 6: return "l";
    case 7: return "e";
    case 8: return "n";
    case 1002: return "t";
    case 1003: return "c";
    case 1005: return "g";
    case 1006: return "p";
    case 1007: return "lc";
    case 1008: return "sc";
    case -3: return "x";
    case -5: return "i";
    default: return nullptr;
    }
}

// --- Sets.

char* wau_chemin(const char* nom)
{
    // The result lives in one static buffer that the next call overwrites, so a caller who needs
    // it longer must copy it. An empty name gives an empty path, while a name too long or not
    // found gives null.
    static char chemin[kCheminMax + 1];
    chemin[0] = '\0';
    if (!nom || !*nom) return chemin;
    const size_t n = std::strlen(nom);
    if (n > kCheminMax) return nullptr;
    // Room for the longest name, the four characters of ".WAU" and the NUL.
    char copie[kCheminMax + 5];
    std::memcpy(copie, nom, n + 1);
    STR::C47_92(copie);
    // Only a name without a dot gets the extension, and the length is checked again before it is
    // added.
    if (!std::strchr(copie, '.')) {
        if (n + 4 > kCheminMax) return nullptr;
        std::strcat(copie, ".WAU");
    }
    const std::string dossiers = chtdef.GetPathWau(1, nullptr);
    char trouve[kCheminMax + 1];
    if (!DOS::Localise_fichier(trouve, copie, dossiers.c_str(), 0)) return nullptr;
    if (std::strlen(trouve) > kCheminMax) return nullptr;
    std::strcpy(chemin, trouve);
    STR::Majuscules(chemin);
    return chemin;
}

wau_jeu* wau_jeu_cherche(const char* chemin)
{
    if (!chemin || std::strlen(chemin) > kCheminMax) return nullptr;
    char cle[kCheminMax + 1];
    std::strcpy(cle, chemin);
    // The key is put in the same form as the stored paths, backslashes and capitals, so that a
    // plain comparison is enough.
    STR::C47_92(cle);
    STR::Majuscules(cle);
    for (wau_jeu* j = wau_jeux; j; j = j->suivant)
        if (std::strcmp(j->chemin, cle) == 0) return j;
    return nullptr;
}

wau_jeu* wau_charge(const char* nom)
{
    const char* c = wau_chemin(nom);
    if (!c) return nullptr;
    // Copied at once, because wau_chemin's buffer is shared by later calls.
    const std::string chemin = c;
    wau_jeu* jeu = wau_jeu_cherche(chemin.c_str());
    // A set already loaded is emptied and read again in place. Its address, its handle and its
    // place in the list stay good for those who hold them.
    if (jeu) {
        wau_vide(jeu);
    } else {
        jeu = new (std::nothrow) wau_jeu;
        if (!jeu) return nullptr;
        std::strcpy(jeu->chemin, chemin.c_str());
        jeu->suivant = wau_jeux;
        if (wau_jeux) wau_jeux->precedent = jeu;
        wau_jeux = jeu;
        // The handle is given once, when the set is created; wau_libere takes it back.
        poignee_donne(jeu, GENRE_POIGNEE_RECORD);
    }
    wau_lit(jeu, chemin.c_str());
    return jeu;
}

void wau_jeu_init(wau_jeu* jeu)
{
    if (!jeu) return;
    // This pair is what estJeu tests; without it wau_detache would unlink the set but not empty
    // it. Tables and items are left alone.
    jeu->tete = {'X', 254};
    jeu->lus.clear();
}

bool wau_fichier_lu(const wau_jeu* jeu, const char* chemin)
{
    if (!jeu || !chemin) return false;
    // The search runs from the file read last. The comparison is exact, so the path must be
    // written as it was stored.
    for (auto i = jeu->lus.rbegin(); i != jeu->lus.rend(); ++i)
        if (*i == chemin) return true;
    return false;
}

int wau_vide(wau_jeu* jeu)
{
    if (!jeu) return 0;
    jeu->lus.clear();
    wau_items_libere(jeu->items);
    // Each pointer is nulled once its target is freed, so the set can be emptied twice or filled
    // again, and wau_table_cree makes fresh tables.
    jeu->items = nullptr;
    for (CTbl*& t : jeu->tables) {
        if (t) poignee_retire(t);  // a table handle given to LISP goes stale
        delete t;
        t = nullptr;
    }
    return 1;
}

void wau_detache(wau_jeu* jeu)
{
    if (!jeu) return;
    // The head moves only when this set really is the head, so detaching a set that was never
    // linked leaves the list alone.
    if (jeu->precedent) jeu->precedent->suivant = jeu->suivant;
    else if (wau_jeux == jeu) wau_jeux = jeu->suivant;
    if (jeu->suivant) jeu->suivant->precedent = jeu->precedent;
    jeu->suivant = jeu->precedent = nullptr;
    if (estJeu(jeu)) {
        wau_vide(jeu);
        // With the mark gone, a second call finds nothing to empty.
        jeu->tete.marque = 0;
    }
    // Swapping with an empty vector gives the memory back, which clear alone need not do.
    std::vector<std::string>().swap(jeu->lus);
}

void wau_libere(wau_jeu* jeu)
{
    if (!jeu) return;
    // The general variable must never keep a freed set as the current one.
    if (variables_generales.WAU == jeu) variables_generales.WAU = nullptr;
    // The handle is withdrawn while the set still exists, so that no number leads to freed memory.
    poignee_retire(jeu);
    delete jeu;
}

const char* wau_jeu_nom(const void* jeu)
{
    const auto* j = static_cast<const wau_jeu*>(jeu);
    // The pointer is only compared with the linked sets and is read once found there, so a stale
    // one gives null instead of being followed.
    for (const wau_jeu* k = wau_jeux; k; k = k->suivant)
        if (k == j) return j->chemin;
    return nullptr;
}

// --- Lookups.

CTbl* wau_table(const wau_jeu* jeu, int type)
{
    const int i = slotTable(type);
    return jeu && i >= 0 ? jeu->tables[i] : nullptr;
}

CTbl* wau_table_cree(wau_jeu* jeu, int type)
{
    const int i = slotTable(type);
    if (!jeu || i < 0) return nullptr;
    // Tables are made on first need, sorted by tri_CWauElement; a later call returns the same one.
    if (!jeu->tables[i]) jeu->tables[i] = new CTbl(type, tri_CWauElement, nullptr);
    return jeu->tables[i];
}

CWauElement* wau_element(const wau_jeu* jeu, int type, int numero)
{
    CTbl* t = wau_table(jeu, type);
    return t ? static_cast<CWauElement*>(t->At(numero)) : nullptr;
}

CWauElement* wau_cherche(const wau_jeu* jeu, int type, const char* nom, int mode)
{
    CTbl* t = wau_table(jeu, type);
    return t && nom ? static_cast<CWauElement*>(t->FindCWauElement(nom, mode)) : nullptr;
}

namespace {

// The plane of an element that the best match compares; INDICE_VIDE none.
int planElement(const CWauElement* e, char chiffre)
{
    switch (e->typeElement) {
    case WAU_LIGNE: return static_cast<const CWauLigne*>(static_cast<const CElement*>(e))->plan;
    case WAU_STYLE: return static_cast<const CWauStyle*>(static_cast<const CElement*>(e))->plan;
    case WAU_SYMBOLE: {
        const auto* s = static_cast<const CWauSymbole*>(static_cast<const CElement*>(e));
        // Digits 2 and 3 name their own plane, even when it is void. With another first character
        // the symbol's first plane that is not negative is taken.
        if (chiffre == '2') return s->plan2;
        if (chiffre == '3') return s->plan3;
        for (int k = 1; k <= 3; ++k)
            if (s->plan(k) >= 0) return s->plan(k);
        return INDICE_VIDE;
    }
    default: return INDICE_VIDE;
    }
}

}  // namespace

// Picks among the elements of one name the one that best fits a page and a plane. The page is
// worth 2 and the plane 1, so the page outweighs the plane. For page -4, an element on page 4 with
// the wrong plane scores 2 and beats one on page 7 with the right plane, which scores 1.
CWauElement* wau_cherche_meilleur(const wau_jeu* jeu, int type, const char* nom, const char* plan, int page)
{
    CTbl* t = wau_table(jeu, type);
    if (!t || !nom) return nullptr;
    auto* e = static_cast<CWauElement*>(t->FindCWauElement(nom, 0));
    if (!e) return nullptr;
    char cherche[33] = {};
    std::strncpy(cherche, nom, 32);
    std::string nomPlan;
    if (plan && *plan) {
        nomPlan = plan;
        STR::Majuscules(nomPlan.data());
        // What comes before the first dollar sign, and the sign itself, is dropped: "A$MUR" is
        // compared as "MUR".
        const size_t dollar = nomPlan.find('$');
        if (dollar != std::string::npos) nomPlan.erase(0, dollar + 1);
    }
    CTbl* plans = wau_table(jeu, WAU_PLAN);
    const bool symbole = type == WAU_SYMBOLE;
    CWauElement* garde = nullptr;
    int meilleur = -1;
    // This sets the tree's cursor on the element found, and Next goes on from there. The cursor
    // belongs to the table, so nothing in the loop may move it. The walk goes forward only and
    // ends at the first different name.
    t->tri->FindPtr(e);
    for (CWauElement* c = e; c && nomsEgaux(c->nom, e->nom, symbole);
         c = static_cast<CWauElement*>(t->tri->Next(nullptr))) {
        // A page above 0 excludes the other pages. Zero suits them all equally, and a negative one
        // only prefers its absolute value.
        if (!(page < 1 || page == c->aux)) continue;
        int score = (page == 0 || std::abs(page) == c->aux) ? 2 : 0;
        // With no plane asked for, each candidate gets the point, so 3 remains the perfect score
        // that ends the search.
        if (nomPlan.empty()) {
            ++score;
        } else {
            const int p = planElement(c, cherche[0]);
            const auto* pl = p > 0 && plans ? static_cast<const CWauElement*>(plans->At(p)) : nullptr;
            if (pl && nomPlan == pl->nom) ++score;
        }
        // The strict comparison keeps the first of several equal candidates.
        if (score > meilleur) {
            meilleur = score;
            garde = c;
            if (score == 3) break;
        }
    }
    return garde;
}

namespace {

// A part matches a list when it passes one of its comma-separated patterns.
bool correspond(const std::string& partie, const char* liste)
{
    if (!liste || !*liste) return false;
    std::string motifs = liste;
    size_t debut = 0;
    // The bound includes the end itself, where a last empty pattern is read and skipped; the next
    // start is then past it and the loop stops.
    while (debut <= motifs.size()) {
        size_t fin = motifs.find(',', debut);
        if (fin == std::string::npos) fin = motifs.size();
        const std::string motif = motifs.substr(debut, fin - debut);
        if (!motif.empty() && STR::Teste_ASCII(partie.c_str(), motif.c_str(), ",*~?")) return true;
        debut = fin + 1;
    }
    return false;
}

}  // namespace

// The criteria are up to five parts split by semicolons: the designation, then the four criteria
// lists. An empty part is not tested, so ";X" checks only the first criteria list. Parts after the
// fifth are ignored.
CWauElement* wau_gattrib_cherche(CTbl* table, const char* criteres)
{
    if (!table || !criteres) return nullptr;
    std::string parties[5];
    bool presente[5] = {};
    {
        const std::string texte = criteres;
        size_t debut = 0;
        for (int k = 0; k < 5 && debut <= texte.size(); ++k) {
            size_t fin = texte.find(';', debut);
            if (fin == std::string::npos) fin = texte.size();
            parties[k] = texte.substr(debut, fin - debut);
            presente[k] = !parties[k].empty();
            debut = fin + 1;
        }
    }
    // Without this test, criteria that ask for nothing would match the first 'D' element.
    if (std::none_of(presente, presente + 5, [](bool b) { return b; })) return nullptr;
    // The index starts before the first element, and iNext moves it on at each call.
    int i = CTbl::iBOF;
    for (CElement* e = table->iNext(i); e; e = table->iNext(i)) {
        if (e->typeElement != WAU_GATTRIB) continue;
        const auto* g = static_cast<const CWauGattrib*>(e);
        if (g->genre != 'D') continue;
        const char* listes[5] = {g->designation, g->criteres[0], g->criteres[1], g->criteres[2], g->criteres[3]};
        bool ok = true;
        // Each part given must pass one pattern of its own list; an element whose list is empty
        // fails it.
        for (int k = 0; k < 5 && ok; ++k)
            if (presente[k] && !correspond(parties[k], listes[k])) ok = false;
        if (ok) return const_cast<CWauGattrib*>(g);
    }
    return nullptr;
}

// --- Zone items.

namespace {

wau_item* itemAlloue(const char* nom, size_t lgNom, const char* valeur, size_t lgValeur)
{
    // The lengths are kept in 16 bits, so longer texts are cut at 32767.
    lgNom = std::min<size_t>(lgNom, 32767);
    lgValeur = std::min<size_t>(lgValeur, 32767);
    // One block holds the fields, the name, the value and a NUL after each, so a single free
    // releases the item. It comes from malloc and must go back through free.
    auto* i = static_cast<wau_item*>(std::malloc(offsetof(wau_item, texte) + lgNom + lgValeur + 2));
    if (!i) throw std::bad_alloc();
    i->suivant = nullptr;
    i->lg_nom = static_cast<int16_t>(lgNom);
    i->lg_valeur = static_cast<int16_t>(lgValeur);
    std::memcpy(i->texte, nom, lgNom);
    i->texte[lgNom] = '\0';
    std::memcpy(i->texte + lgNom + 1, valeur, lgValeur);
    i->texte[lgNom + 1 + lgValeur] = '\0';
    return i;
}

}  // namespace

// Puts a trimmed item in front of a chain. The name ends at its first space or '!', while the
// value loses only its outer spaces: " TIT !x" with "  Mur B " gives "TIT" and "Mur B".
wau_item* wau_item_cree(wau_item* suivant, const char* nom, const char* valeur)
{
    if (!nom) nom = "";
    if (!valeur) valeur = "";
    while (*nom == ' ') ++nom;
    size_t lgNom = 0;
    while (nom[lgNom] && nom[lgNom] != ' ' && nom[lgNom] != '!') ++lgNom;
    while (*valeur == ' ') ++valeur;
    size_t lgValeur = std::strlen(valeur);
    while (lgValeur && valeur[lgValeur - 1] == ' ') --lgValeur;
    // With nothing to store, the chain comes back unchanged, so the caller can assign the result
    // without a test.
    if (!lgNom && !lgValeur) return suivant;
    wau_item* i = itemAlloue(nom, lgNom, valeur, lgValeur);
    i->suivant = suivant;
    return i;
}

int wau_items_libere(wau_item* chaine)
{
    int n = 0;
    while (chaine) {
        // The link is read before the block that holds it is freed.
        wau_item* s = chaine->suivant;
        std::free(chaine);
        chaine = s;
        ++n;
    }
    return n;
}

int wau_items_compte(const wau_item* chaine, int* total_noms, int* total_valeurs)
{
    int n = 0, noms = 0, valeurs = 0;
    for (const wau_item* i = chaine; i; i = i->suivant) {
        ++n;
        // The totals count a NUL for each text: the single item "TIT" with "Mur" gives 4 and 4.
        noms += i->lg_nom + 1;
        valeurs += i->lg_valeur + 1;
    }
    if (total_noms) *total_noms = noms;
    if (total_valeurs) *total_valeurs = valeurs;
    return n;
}

wau_item* wau_items_retire(wau_item* chaine, const char* cle)
{
    // Working on the link rather than the item lets the first one be removed like the others. The
    // head may change, so the caller must keep the returned chain.
    wau_item** p = &chaine;
    while (*p) {
        // After a removal the link already leads to the next item, so p stays put and neighbours
        // with the same name go too.
        if (wau_item_nomme(*p, cle)) {
            wau_item* s = (*p)->suivant;
            std::free(*p);
            *p = s;
        } else {
            p = &(*p)->suivant;
        }
    }
    return chaine;
}

bool wau_item_nomme(const wau_item* item, const char* cle) { return item && memeCle(item->nom(), cle); }

wau_item* wau_cherche_item(wau_item* chaine, const char* cle)
{
    // The first match wins, so an item put in front by wau_item_cree hides an older one of the
    // same name.
    for (wau_item* i = chaine; i; i = i->suivant)
        if (wau_item_nomme(i, cle)) return i;
    return nullptr;
}

const char* wau_element_user(const wau_item* item)
{
    // An empty value counts as no value, so callers have only null to test.
    return item && item->lg_valeur > 0 ? item->valeur() : nullptr;
}

// Gathers the items a selector names into a list, a text, or both. An empty selector takes the
// whole chain, and one starting with '*' takes nothing. The text is a malloc block that the caller
// must free, and it is null when nothing was gathered.
int ut_zone_traite(const wau_item* chaine, const char* selecteur, liste_codee* liste, char** texte)
{
    int n = 0;
    std::string sortie;
    if (texte) *texte = nullptr;
    try {
        std::string sel;
        if (selecteur) {
            while (*selecteur == ' ' || *selecteur == '{') ++selecteur;
            // A selector is cut at 2000 characters after its leading spaces and braces.
            sel.assign(selecteur, std::min<size_t>(std::strlen(selecteur), 2000));
        }
        if (!chaine) return 0;
        if (sel.empty()) {
            for (const wau_item* i = chaine; i; i = i->suivant) {
                if (texte) {
                    sortie += '{';
                    sortie += i->nom();
                    sortie += '!';
                    sortie.append(i->valeur(), static_cast<size_t>(i->lg_valeur));
                    sortie += '}';
                }
                if (liste) liste_ajoute_long(liste, cad::RTSTR, i->nom(), i->valeur());
                // Here items count whether or not a list is given; in the branch by keys below
                // only those added to a list do, so a call for text alone returns 0 there.
                ++n;
            }
        } else if (sel[0] != '*') {
            while (!sel.empty() && (sel.back() == '+' || sel.back() == '!' || sel.back() == '}')) sel.pop_back();
            // The closing '!' gives the last key a separator like the rest, so the search below
            // finds one on each turn and sel[fin] stays within the text.
            sel += '!';
            std::replace(sel.begin(), sel.end(), ',', '!');
            bool ouverte = false, apresPlus = false;
            size_t debut = 0;
            while (debut < sel.size()) {
                const size_t fin = sel.find_first_of("!+", debut);
                // "TIT+NOM,X" becomes the keys TIT, NOM and X, the first followed by a plus. With
                // the values Mur, B and c the text is "{TIT!Mur!B}{X!c}": a plus adds the next
                // value to the open group, while another separator closes it and opens a new one.
                const std::string cle = sel.substr(debut, fin - debut);
                const bool plusSuit = sel[fin] == '+';
                const wau_item* it = nullptr;
                if (!cle.empty())
                    for (const wau_item* i = chaine; i && !it; i = i->suivant)
                        if (wau_item_nomme(i, cle.c_str())) it = i;
                if (it) {
                    if (liste) {
                        // The list gets the key as the selector wrote it, whereas the text shows
                        // the item's own name.
                        liste_ajoute_long(liste, cad::RTSTR, cle.c_str(), it->valeur());
                        ++n;
                    }
                    if (texte) {
                        if (apresPlus && ouverte) {
                            sortie += '!';
                        } else {
                            if (ouverte) sortie += '}';
                            sortie += '{';
                            sortie += it->nom();
                            sortie += '!';
                            ouverte = true;
                        }
                        sortie += it->valeur();
                    }
                }
                apresPlus = plusSuit;
                debut = fin + 1;
            }
            if (texte && ouverte) sortie += '}';
        }
    } catch (...) {
        // The exception stops here; what was gathered before it is still handed out below.
        dpri("\nProbleme avec la Fonction ut_zone_traite");
    }
    if (texte && !sortie.empty()) {
        *texte = static_cast<char*>(std::malloc(sortie.size() + 1));
        // If the allocation fails, the caller gets null while the count stays as it was.
        if (*texte) std::memcpy(*texte, sortie.c_str(), sortie.size() + 1);
    }
    return n;
}

char* wau_zone_valeur(const wau_item* chaine, const char* selecteur)
{
    char* texte = nullptr;
    // The count is ignored because it stays 0 for a text asked by keys; the pointer alone tells
    // whether something was found. The caller frees it.
    ut_zone_traite(chaine, selecteur, nullptr, &texte);
    return texte;
}

liste_codee* wau_zones_liste(const wau_item* chaine, const char* selecteur, liste_codee* liste)
{
    const bool faite = !liste;
    if (faite) liste = liste_new(1000);
    if (!liste) return nullptr;
    if (ut_zone_traite(chaine, selecteur, liste, nullptr) == 0) {
        // Only a list made here is freed when nothing was found; the caller's own stays with the
        // caller, though the result is null in both cases.
        if (faite) liste_free(liste);
        return nullptr;
    }
    return liste;
}
