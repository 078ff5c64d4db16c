// The reader of the WAU table files.
#include "wyn/styles/wau_lecteur.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "platform/sys/files.h"
#include "widgal/tables/CTbl.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CWauGattrib.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/CWauPage.h"
#include "wyn/styles/CWauPlan.h"
#include "wyn/styles/CWauStyle.h"
#include "wyn/styles/CWauSymbole.h"
#include "wyn/styles/CWauTableLigne.h"
#include "wyn/styles/CWauTableSymbole.h"
#include "wyn/styles/CWauTexte.h"
#include "wyn/styles/CWauTrait.h"
#include "wyn/styles/CWauXdata.h"
#include "wyn/styles/wau_jeu.h"

namespace {

// Takes an unsigned byte, so characters of 128 and above are text. CR and LF are above 9 and do
// not count, so skipping blanks cannot run on into the next line.
bool blancOuControle(unsigned char c) { return c == ' ' || c <= 9; }

// The special characters that a backslash keeps from acting.
char paires[] = {'\'', 1, ':', 2, ',', 3, ';', 4, '_', ' ', '{', 6, '!', 7, '}', 8, '+', 9, 0, 0};

}  // namespace

void wau_packe(char* texte)
{
    if (texte) STR::Chr_special_packe(texte, paires, 0);
}

// Returns the number of bytes kept, or 0 for a null path, a failed read or a file with nothing but
// bytes below 31. The count is taken before the CR LF is added.
std::size_t wau_fichier_ouvre(wau_lecteur* l, const char* chemin)
{
    l->fichier = chemin ? chemin : "";
    l->tampon.clear();
    l->position = l->debut_ligne = 0;
    l->nb_lignes = 0;
    if (!chemin || !sys::readFile(chemin, l->tampon)) return 0;
    while (!l->tampon.empty() && static_cast<unsigned char>(l->tampon.back()) < 31) l->tampon.pop_back();
    if (l->tampon.empty()) return 0;
    const std::size_t n = l->tampon.size();
    // The loop above stripped the closing line ends, so this puts back exactly one and the last
    // line ends like the others.
    l->tampon += "\r\n";
    return n;
}

// Builds one logical line in l->ligne from one or more lines of the file and leaves the field
// cursor at its start. Blank and comment lines are skipped; null means the end of the buffer. The
// next call overwrites the line, so pointers into it do not last.
char* wau_ligne_suivante(wau_lecteur* l)
{
    l->separateur = ',';
    l->champ = l->ligne;
    l->zones = nullptr;
    l->trop_longue = false;
    const std::string& t = l->tampon;
    std::size_t longueur = 0;
    bool continuation = false, commencee = false;
    for (;;) {
        // The buffer holds the file, CR LF and its terminating NUL.
        if (t.size() + 1 < l->position + 4) {
            // Running out of text in the middle of a continued line still delivers what was
            // gathered; only a call that found nothing returns null.
            if (!commencee) return nullptr;
            break;
        }
        std::size_t p = l->position;
        while (p < t.size() && blancOuControle(static_cast<unsigned char>(t[p]))) ++p;
        if (!commencee) l->debut_ligne = p;
        std::size_t fin = t.find('\n', p);
        if (fin == std::string::npos) fin = t.size();
        l->position = fin < t.size() ? fin + 1 : fin;
        std::size_t f = fin;
        if (f > p && t[f - 1] == '\r') --f;
        // Comments.
        if (f > p && t[p] == '\'') f = p;
        // A quote later in the line starts a comment only ahead of the first '{', so zone values
        // may contain quotes. Continued lines skip this search, since they may lie inside a zone;
        // there only a leading quote counts.
        if (!continuation) {
            for (std::size_t k = p; k < f; ++k) {
                if (t[k] == '{') break;
                if (t[k] == '\'') {
                    f = k;
                    break;
                }
            }
        }
        while (f > p && blancOuControle(static_cast<unsigned char>(t[f - 1]))) --f;
        if (f == p) {
            // A blank or comment line after a '+' ends the logical line rather than being skipped.
            if (continuation) break;
            continue;
        }
        commencee = true;
        // A final '+' joins the next line. Only the '+' goes: blanks before it stay, while those
        // leading the next line are dropped, so "A, +" then "  B" gives "A, B".
        bool suite = t[f - 1] == '+';
        if (suite) --f;
        const std::size_t n = f - p;
        // Once full, the loop goes on with nothing more to copy, so that the continuation lines
        // are still consumed and not taken for new records. ligne needs WAU_LIGNE_MAX + 1 bytes
        // for the NUL.
        if (longueur + n > WAU_LIGNE_MAX) {
            l->trop_longue = true;
            const std::size_t place = WAU_LIGNE_MAX - longueur;
            std::memcpy(l->ligne + longueur, t.data() + p, place);
            longueur = WAU_LIGNE_MAX;
        } else {
            std::memcpy(l->ligne + longueur, t.data() + p, n);
            longueur += n;
        }
        if (!suite) break;
        continuation = true;
    }
    l->ligne[longueur] = '\0';
    // The field code trims spaces only, so inner tabs have to become spaces first.
    std::replace(l->ligne, l->ligne + longueur, '\t', ' ');
    ++l->nb_lignes;
    // Must come before the searches for '{' and the separator, so that characters it replaces are
    // not found by them.
    STR::Chr_special_packe(l->ligne, paires, 0);
    // The line is cut at its first '{', so field reading stops before the zones. l->zones
    // remembers the place, and whoever needs the full text puts the '{' back for a moment.
    char* accolade = std::strchr(l->ligne, '{');
    if (accolade) {
        l->zones = accolade;
        *accolade = '\0';
    }
    // The first ',' or ';' before the zones sets the separator for the whole line: in "E;1;A,B" it
    // is ';' and "A,B" is one field. With neither, ',' stands.
    for (char* c = l->ligne; *c; ++c)
        if (*c == ',' || *c == ';') {
            l->separateur = *c;
            break;
        }
    return l->ligne;
}

namespace {

// The field at the cursor (leading blanks skipped) up to the separator;
// the cursor goes past the separator.
std::string_view champ(wau_lecteur* l)
{
    // The line itself is not changed, which lets an error message print it whole. At the end the
    // cursor rests on the NUL, so further calls give empty fields and a short line reads as if its
    // last fields were empty.
    char* c = l->champ;
    while (*c == ' ') ++c;
    char* fin = std::strchr(c, l->separateur);
    std::string_view v;
    if (fin) {
        v = std::string_view(c, static_cast<std::size_t>(fin - c));
        l->champ = fin + 1;
    } else {
        v = std::string_view(c);
        l->champ = c + v.size();
    }
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
}

}  // namespace

// The destination needs maximum + 1 bytes. It is written even for an empty field, as an empty
// string with a return of 0.
int wau_champ_texte(wau_lecteur* l, char* destination, int maximum)
{
    std::string_view v = champ(l);
    // The cursor is already past the whole field, so the cut tail is lost and not read as the next
    // field. The cut can expose a blank at the end, hence the second trim.
    if (v.size() > static_cast<std::size_t>(maximum)) v = v.substr(0, static_cast<std::size_t>(maximum));
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    std::memcpy(destination, v.data(), v.size());
    destination[v.size()] = '\0';
    return static_cast<int>(v.size());
}

// False means an empty field and leaves the destination alone, which is how callers keep earlier
// values. Text that is not a number still returns true, with the 0 that atoi gives.
bool wau_champ_entier(wau_lecteur* l, std::int32_t* destination)
{
    char t[64];
    if (!wau_champ_texte(l, t, 63)) return false;
    *destination = std::atoi(t);
    return true;
}

bool wau_champ_reel(wau_lecteur* l, float* destination)
{
    char t[64];
    if (!wau_champ_texte(l, t, 63)) return false;
    *destination = static_cast<float>(fundal::atofC(t));
    return true;
}

// Gives the plan index for a field holding either a number or a name. An empty field keeps the
// current plan, and an unknown name creates a plan on the spot.
int wau_lit_plan(wau_lecteur* l, wau_jeu* jeu, int courant)
{
    char t[65];
    if (!wau_champ_texte(l, t, 64)) return courant;
    // "12" gives 12 and "12.7" also gives 12. Zero or less falls through and is looked up as a
    // name.
    if (std::strspn(t, "+-0123456789.") == std::strlen(t)) {
        const int n = std::atoi(t);
        if (n > 0) return n;
    }
    CTbl* plans = wau_table_cree(jeu, WAU_PLAN);
    if (const CElement* p = plans->FindCWauElement(t, 0)) return p->index;
    auto* p = new CWauPlan;
    p->nomme(t);
    // Plans created by name look for a free index from 16384 at the lowest, above the small
    // numbers that files give explicitly.
    const int n = plans->iLibre(std::max(16384, static_cast<int>(plans->dernierLibre)));
    return plans->Add(n, p) ? n : courant;
}

// Reads the name field and settles which index the record is for. There are three outcomes: an
// existing element; null with the name still in the key, meaning the caller creates one at
// cle->index; or null with an empty name, meaning nothing is to be created.
CWauElement* wau_element_du_nom(CTbl* table, wau_lecteur* l, CWauElement* cle, char lettre_suppression,
                                int premier_auto)
{
    char nom[33];
    wau_champ_texte(l, nom, 32);
    STR::Majuscules(nom);
    cle->nomme(nom);
    if (!nom[0]) {
        cle->index = INDICE_VIDE;
        return nullptr;
    }
    if (lettre_suppression == 'D') {
        // With a number the element at that index goes, whatever its name; without one, every
        // element that matches the key goes.
        if (cle->index != INDICE_VIDE) {
            table->Erase(cle->index);
        } else {
            while (auto* e = static_cast<CElement*>(table->tri->Find(cle, 0))) table->Erase(e->index);
        }
        cle->nomme("");
        return nullptr;
    }
    if (cle->index != INDICE_VIDE) {
        if (const auto* e = static_cast<const CWauElement*>(table->At(cle->index))) {
            // Symbols whose names differ only in a first digit from 1 to 3 share one element.
            // Reading "2ABC" at the index of "1ABC" keeps that element, and numerote then sets its
            // plan 2.
            const bool famille = table->typeElement == WAU_SYMBOLE && nom[0] >= '1' && nom[0] <= '3' &&
                                 e->nom[0] >= '1' && e->nom[0] <= '3' && std::strncmp(e->nom + 1, nom + 1, 31) == 0;
            // An explicit index wins over what is there: a different name erases the old element,
            // so the lookup at the end returns null and a new one is made.
            if (std::strncmp(e->nom, nom, 32) != 0 && !famille) table->Erase(cle->index);
        }
    } else if (const CElement* e = table->Find(cle, 0)) {
        cle->index = e->index;
    } else {
        // Without a number or a known name, the search for a free index starts no lower than
        // premier_auto.
        cle->index = table->iLibre(std::max(premier_auto, static_cast<int>(table->dernierLibre)));
    }
    return static_cast<CWauElement*>(table->At(cle->index));
}

// Merges the rest of the line into an item chain and returns its new head. It starts from the
// field cursor, so all fields must be read first: text left over becomes the "?" item, replacing
// an earlier one.
wau_item* wau_zones_lit(wau_lecteur* l, wau_item* chaine)
{
    const char* reste = l->champ;
    while (*reste == ' ') ++reste;
    if (*reste) {
        chaine = wau_items_retire(chaine, "?");
        chaine = wau_item_cree(chaine, "?", reste);
    }
    if (!l->zones) return chaine;
    *l->zones = '{';
    wau_item* nouveaux = nullptr;  // newest first
    const char* p = l->zones;
    while (*p == '{') {
        // A zone is {name!value}. One lacking its '!' or '}' ends the reading, and the zones
        // before it are kept.
        const char* bang = std::strchr(p + 1, '!');
        const char* fin = bang ? std::strchr(bang + 1, '}') : nullptr;
        if (!fin) break;
        const std::string nom(p + 1, static_cast<std::size_t>(bang - p - 1));
        const std::string valeur(bang + 1, static_cast<std::size_t>(fin - bang - 1));
        nouveaux = wau_item_cree(nouveaux, nom.c_str(), valeur.c_str());
        p = fin + 1;
        while (*p == ' ') ++p;
    }
    // Items already on the chain give way to new ones of the same name. Names repeated within the
    // line are not merged: both stay, the later one in front.
    for (const wau_item* i = nouveaux; i; i = i->suivant) chaine = wau_items_retire(chaine, i->nom());
    // Each zone went in front of the one before it: the last zone of the
    // line heads the chain.
    if (nouveaux) {
        // For "{A!1}{B!2}" the result is B, A, then the older items.
        wau_item* dernier = nouveaux;
        while (dernier->suivant) dernier = dernier->suivant;
        dernier->suivant = chaine;
        chaine = nouveaux;
    }
    *l->zones = '\0';
    return chaine;
}

void wau_erreur_ligne(wau_lecteur* l)
{
    // The '{' is put back while printing so that the message shows the zones too, then the line is
    // cut again.
    if (l->zones) *l->zones = '{';
    if (_print) _print("\nErreur l.Wau:%s", l->ligne);
    mprintf("\nErreur l.Wau:%s", l->ligne);
    if (l->zones) *l->zones = '\0';
}

namespace {

// What wau_lit keeps while it reads one file.
struct Lecture {
    wau_jeu* jeu;
    wau_lecteur* l;
    // Index of the last P record's page, -1 before the first one.
    int page = -1;
    // Table number of the last P record, added to the numbers of the E, L, N, S and T records that
    // follow it.
    int decalage = 0;
    // The last X record's element, which receives the C records after it.
    CWauXdata* xdata = nullptr;
    // The last item a C record added to xdata; the next one is linked behind it.
    wau_item* dernierChamp = nullptr;
    int compte = 0;
};

// Empty text is stored as null. The copy comes from malloc because the owner releases it with
// free, as nomme does for the labels.
char* copieTexte(const char* t)
{
    if (!t || !*t) return nullptr;
    const std::size_t n = std::strlen(t);
    auto* c = static_cast<char*>(std::malloc(n + 1));
    if (!c) throw std::bad_alloc();
    std::memcpy(c, t, n + 1);
    return c;
}

CWauElement* nouvelElement(int type)
{
    switch (type) {
    case WAU_XDATA: return new CWauXdata;
    case WAU_TEXTE: return new CWauTexte;
    case WAU_SYMBOLE: return new CWauSymbole;
    case WAU_LIGNE: return new CWauLigne;
    case WAU_STYLE: return new CWauStyle;
    case WAU_PLAN: return new CWauPlan;
    case WAU_TRAIT: return new CWauTrait;
    case WAU_GATTRIB: return new CWauGattrib;
    case WAU_PAGE: return new CWauPage;
    case WAU_TABLE_LIGNE: return new CWauTableLigne;
    // Covers WAU_TABLE_SYMBOLE, and also any type not listed above, so a new type needs its own
    // case.
    default: return new CWauTableSymbole;
    }
}

// The element the name resolves to, made when needed; null (the line
// reported) when there is none and the name is empty.
CWauElement* resout(Lecture& r, int type, CWauElement& cle, char suppression, int premierAuto)
{
    CTbl* table = wau_table_cree(r.jeu, type);
    CWauElement* e = wau_element_du_nom(table, r.l, &cle, suppression, premierAuto);
    if (e) return e;
    if (!cle.nom[0]) {
        wau_erreur_ligne(r.l);
        return nullptr;
    }
    // The new element takes the upper-case name and the index that wau_element_du_nom left in the
    // key.
    CWauElement* n = nouvelElement(type);
    n->nomme(cle.nom);
    return static_cast<CWauElement*>(table->Add(cle.index, n));
}

// A field's value, or the value given when the field is empty (the
// elements' fields are packed: they are not read in place).
std::int32_t entierOu(wau_lecteur* l, std::int32_t defaut)
{
    wau_champ_entier(l, &defaut);
    return defaut;
}
float reelOu(wau_lecteur* l, float defaut)
{
    wau_champ_reel(l, &defaut);
    return defaut;
}

template <class T>
T* comme(CWauElement* e)
{
    // Nothing is checked at run time: T must be the class of the table the element came from.
    return static_cast<T*>(static_cast<CElement*>(e));
}

// Call it last in a record, because unread fields would end up in the "?" item.
void zones(Lecture& r, CWauElement* e) { e->zones = wau_zones_lit(r.l, e->zones); }

// E, L, N, S.
void numerote(Lecture& r, int type, char suppression)
{
    wau_lecteur* l = r.l;
    std::int32_t numero = 0, couleur = 0;
    const bool aNumero = wau_champ_entier(l, &numero);
    // After a page whose table is 1000, a record numbered 5 gets index 1005.
    if (aNumero) numero += r.decalage;
    const bool aCouleur = wau_champ_entier(l, &couleur);
    CWauElement cle;
    cle.index = aNumero ? numero : INDICE_VIDE;
    // Elements without a number are placed from 0x40000000 up, away from the explicit ones.
    CWauElement* e = resout(r, type, cle, suppression, 0x40000000);
    if (!e) return;
    if (aNumero && r.page > 0) e->aux = static_cast<std::int16_t>(r.page);
    switch (type) {
    case WAU_STYLE: {
        auto* s = comme<CWauStyle>(e);
        // For an element that already exists, an empty field keeps its value, so a record can
        // change just some of them.
        if (aCouleur) s->couleur = couleur;
        s->plan = wau_lit_plan(l, r.jeu, s->plan);
        char t[32];
        // Read through a local buffer because wau_champ_texte would blank police when the field is
        // empty.
        if (wau_champ_texte(l, t, 31)) std::strcpy(s->police, t);
        s->hc = reelOu(l, s->hc);
        s->lc = reelOu(l, s->lc);
        s->ic = reelOu(l, s->ic);
        char p[10];
        if (wau_champ_texte(l, p, 9)) std::strcpy(s->posit, p);
        break;
    }
    case WAU_LIGNE: {
        auto* s = comme<CWauLigne>(e);
        if (aCouleur) s->couleur = couleur;
        s->plan = wau_lit_plan(l, r.jeu, s->plan);
        s->trait = entierOu(l, s->trait);
        break;
    }
    case WAU_SYMBOLE: {
        auto* s = comme<CWauSymbole>(e);
        if (aCouleur) s->couleur = couleur;
        // The digit comes from the key and not from the element, which may still carry a sibling's
        // name: for "2ABC" on an element named "1ABC" it is 2. Names without such a digit set plan
        // 1.
        const int chiffre = cle.nom[0] >= '1' && cle.nom[0] <= '3' ? cle.nom[0] - '0' : 1;
        const int p = wau_lit_plan(l, r.jeu, s->plan(chiffre));
        s->pose_plan(chiffre, p == INDICE_VIDE ? -1 : p);
        break;
    }
    default:
        if (aCouleur) comme<CWauPlan>(e)->couleur = couleur;
        break;
    }
    zones(r, e);
    ++r.compte;
}

void trait(Lecture& r)
{
    std::int32_t numero = -1;
    if (wau_champ_entier(r.l, &numero)) numero += r.decalage;
    else numero = -1;
    // Traits have no name, so a missing number, or one below zero after the offset, makes the line
    // an error.
    if (numero < 0) {
        wau_erreur_ligne(r.l);
        return;
    }
    CTbl* table = wau_table_cree(r.jeu, WAU_TRAIT);
    // A trait is replaced outright, unlike the records of numerote, which update what is there.
    table->Erase(numero);
    auto* t = new CWauTrait;
    t->nomme(std::to_string(numero).c_str());
    if (!table->Add(numero, t)) return;
    if (r.page > 0) t->aux = static_cast<std::int16_t>(r.page);
    zones(r, t);
    ++r.compte;
}

// LC, SC, TX, X.
void nomme(Lecture& r, int type, char suppression)
{
    CWauElement cle;
    CWauElement* e = resout(r, type, cle, suppression, 0);
    if (!e) return;
    // Set even before the first P record, when it is -1.
    e->aux = static_cast<std::int16_t>(r.page);
    if (type == WAU_XDATA) {
        auto* x = comme<CWauXdata>(e);
        char c[2];
        x->code1 = wau_champ_texte(r.l, c, 1) ? c[0] : 0;
        x->code2 = wau_champ_texte(r.l, c, 1) ? c[0] : 0;
        // Unlike in numerote, empty fields here do clear the old values: a repeated X record
        // replaces all of its fields.
        wau_champ_texte(r.l, x->texte1, 20);
        wau_champ_texte(r.l, x->texte2, 20);
        char t[501];
        std::free(x->libelle1);
        std::free(x->libelle2);
        x->libelle1 = x->libelle2 = nullptr;
        if (wau_champ_texte(r.l, t, 500)) x->libelle1 = copieTexte(t);
        if (wau_champ_texte(r.l, t, 500)) x->libelle2 = copieTexte(t);
        r.xdata = x;
        // The first C record after this goes to the head of the element's list and the next ones
        // follow it, so they keep file order in front of older items.
        r.dernierChamp = nullptr;
    }
    zones(r, e);
    ++r.compte;
}

// Each G record makes a new element at a free index; it does not look for an existing one.
void gattrib(Lecture& r)
{
    CTbl* table = wau_table_cree(r.jeu, WAU_GATTRIB);
    auto* g = new CWauGattrib;
    wau_lecteur* l = r.l;
    char c[2];
    if (wau_champ_texte(l, c, 1)) g->genre = c[0];
    wau_champ_texte(l, g->designation, 50);
    char t[501];
    for (int k = 0; k < 4; ++k)
        if (wau_champ_texte(l, t, 500)) g->criteres[k] = copieTexte(STR::Majuscules(t));
    std::string xdata;
    // All remaining fields up to the first empty one are joined, each closed by ';': "ab" and "cd"
    // give "AB;CD;".
    while (wau_champ_texte(l, t, 500)) {
        STR::Espace_tous(t);
        STR::Majuscules(t);
        xdata += t;
        xdata += ';';
    }
    g->xdata = copieTexte(xdata.c_str());
    const int numero = table->iLibre(0);
    g->nomme(g->designation[0] ? g->designation : std::to_string(numero).c_str());
    g->aux = static_cast<std::int16_t>(r.page);
    if (!table->Add(numero, g)) return;
    // Only the zone part: the fields took the whole line.
    l->champ += std::strlen(l->champ);
    zones(r, g);
    ++r.compte;
}

void page(Lecture& r, char suppression)
{
    std::int32_t numero = 0;
    const bool aNumero = wau_champ_entier(r.l, &numero);
    CWauElement cle;
    // A page's own number is taken as written, without the offset of the page before.
    cle.index = aNumero ? numero : INDICE_VIDE;
    CWauElement* e = resout(r, WAU_PAGE, cle, suppression, 0x40000000);
    if (!e) return;
    auto* p = comme<CWauPage>(e);
    p->table = entierOu(r.l, p->table);
    p->appel = entierOu(r.l, p->appel);
    p->mini = entierOu(r.l, p->mini);
    p->maxi = entierOu(r.l, p->maxi);
    p->aux = static_cast<std::int16_t>(p->index);
    r.page = p->index;
    // An empty table field kept the page's earlier value just above, so reopening a known page
    // restores its offset.
    r.decalage = p->table;
    zones(r, p);
    ++r.compte;
}

void champ(Lecture& r)
{
    // C records before any X record are dropped without a message.
    if (!r.xdata) return;
    char* texte = r.l->champ;
    // Name and value are split at the first ';' whatever the line's separator is.
    char* pv = std::strchr(texte, ';');
    if (!pv) return;
    *pv = '\0';
    std::string nom = texte;
    *pv = ';';
    while (!nom.empty() && nom[0] == ' ') nom.erase(0, 1);
    nom = nom.substr(0, nom.find_first_of(" !"));
    // The name is cut at its '='; what followed stays behind its NUL.
    const std::size_t egal = nom.find('=');
    // The length does not shrink: "AB=12" keeps 5 characters and reads as "AB". lg_nom must stay
    // the full length, because the value is found from it.
    if (egal != std::string::npos) nom[egal] = '\0';
    std::string valeur = pv + 1;
    while (!valeur.empty() && valeur[0] == ' ') valeur.erase(0, 1);
    while (!valeur.empty() && valeur.back() == ' ') valeur.pop_back();
    if (nom.empty() && valeur.empty()) return;
    // Both lengths are stored in 16-bit signed fields, so longer text is cut at 32767.
    const std::size_t lgNom = std::min<std::size_t>(nom.size(), 32767), lgValeur = std::min<std::size_t>(valeur.size(), 32767);
    // One block holds the header, the name, a NUL, the value and a NUL. For "AB" and "xy" the
    // value starts at texte + 3.
    auto* i = static_cast<wau_item*>(std::malloc(offsetof(wau_item, texte) + lgNom + lgValeur + 2));
    if (!i) throw std::bad_alloc();
    i->lg_nom = static_cast<std::int16_t>(lgNom);
    i->lg_valeur = static_cast<std::int16_t>(lgValeur);
    std::memcpy(i->texte, nom.data(), lgNom);
    i->texte[lgNom] = '\0';
    std::memcpy(i->texte + lgNom + 1, valeur.data(), lgValeur);
    i->texte[lgNom + 1 + lgValeur] = '\0';
    if (r.dernierChamp) {
        i->suivant = r.dernierChamp->suivant;
        r.dernierChamp->suivant = i;
    } else {
        i->suivant = r.xdata->champs;
        r.xdata->champs = i;
    }
    r.dernierChamp = i;
}

void info(Lecture& r)
{
    wau_item* neufs = wau_zones_lit(r.l, nullptr);
    // wau_zones_lit gives the newest first; the set keeps file order.
    wau_item* ordre = nullptr;
    while (neufs) {
        wau_item* s = neufs->suivant;
        neufs->suivant = ordre;
        ordre = neufs;
        neufs = s;
    }
    wau_item** fin = &r.jeu->items;
    while (*fin) fin = &(*fin)->suivant;
    *fin = ordre;
}

void inclut(Lecture& r)
{
    char nom[261];
    if (!wau_champ_texte(r.l, nom, 260)) {
        wau_erreur_ligne(r.l);
        return;
    }
    const char* c = wau_chemin(nom);
    if (!c || !*c) {
        wau_erreur_ligne(r.l);
        return;
    }
    // Copied because the nested read can call wau_chemin again before this path is done with.
    const std::string chemin = c;
    // The included file is read in full here, with its own Lecture: page, offset and current X
    // element pass neither into it nor back, and its count is not added to this one.
    if (!wau_fichier_lu(r.jeu, chemin.c_str())) wau_lit(r.jeu, chemin.c_str());
}

void enregistrement(Lecture& r)
{
    wau_lecteur* l = r.l;
    char code[11];
    wau_champ_texte(l, code, 10);
    STR::Majuscules(code);
    const char c0 = code[0];
    // LC, SC and TX are two-letter codes, so their deletion letter is the third character: "LD"
    // deletes a line element, "LCD" a line table.
    const bool double_ = (c0 == 'L' || c0 == 'S') ? code[1] == 'C' : c0 == 'T' ? code[1] == 'X' : false;
    const char suppression = double_ ? code[2] : code[0] ? code[1] : 0;
    switch (c0) {
    case 'E': numerote(r, WAU_STYLE, suppression); break;
    case 'N': numerote(r, WAU_PLAN, suppression); break;
    case 'L':
        if (double_) nomme(r, WAU_TABLE_LIGNE, suppression);
        else numerote(r, WAU_LIGNE, suppression);
        break;
    case 'S':
        if (double_) nomme(r, WAU_TABLE_SYMBOLE, suppression);
        else numerote(r, WAU_SYMBOLE, suppression);
        break;
    case 'T':
        if (double_) nomme(r, WAU_TEXTE, suppression);
        else trait(r);
        break;
    case 'X': nomme(r, WAU_XDATA, suppression); break;
    case 'G': gattrib(r); break;
    case 'P': page(r, suppression); break;
    case 'C': champ(r); break;
    case 'I': info(r); break;
    case 'A': inclut(r); break;
    default: wau_erreur_ligne(l); break;
    }
}

}  // namespace

int wau_lit(wau_jeu* jeu, const char* chemin)
{
    if (!jeu || !chemin || wau_fichier_lu(jeu, chemin)) return 0;
    auto l = std::make_unique<wau_lecteur>();
    if (!wau_fichier_ouvre(l.get(), chemin)) return 0;
    mprintf("\nCharge Wau de :%s", chemin);
    // Listed before its records are read, so an A record that leads back to this file finds it
    // there and does not recurse without end.
    jeu->lus.emplace_back(chemin);
    wau_table_cree(jeu, WAU_PLAN);
    Lecture r{jeu, l.get()};
    while (wau_ligne_suivante(l.get())) {
        if (l->trop_longue) {
            // A line that was cut could carry wrong fields, so it is reported and not applied.
            wau_erreur_ligne(l.get());
            continue;
        }
        enregistrement(r);
    }
    mprintf("\nFin de Chargement Wau de :%s", chemin);
    return r.compte;
}
