// The LISP functions of the WAU style tables and the one writer of table
// files (S_WAUMOD).
#include "wyn/styles/wau_lisp.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Lisp.h"
#include "platform/sys/files.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/sort/CTri.h"
#include "widgal/tables/CTbl.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/CWauPlan.h"
#include "wyn/styles/CWauStyle.h"
#include "wyn/styles/CWauSymbole.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/styles/wau_lecteur.h"

namespace {

// The text is cut to seven characters in a local writable buffer, and the result of
// ads_erreur_paramW is passed on so that a caller can report and leave in one return statement.
int erreur(const char16_t* fonction, const char* quoi)
{
    char genre[8];
    std::snprintf(genre, sizeof genre, "%s", quoi);
    return ads_erreur_paramW(fonction, genre, 0);
}

// A live keyed table: a named one or one of a loaded set's (compared by
// address only, never read through a stale pointer).
bool tableVivante(const void* t)
{
    // Three places are searched: the chain of keyed tables, the tables of the chained sets, and
    // those of the two carto parameter sets, which need not be in the wau_jeux chain.
    for (CTbl* k = CTbl::PremierCTbl; k; k = k->suiv)
        if (k == t) return true;
    for (const wau_jeu* j = wau_jeux; j; j = j->suivant)
        for (const CTbl* k : j->tables)
            if (k == t) return true;
    for (const dialcarto* d : {dialcarto_ecran, dialcarto_stereo})
        if (d && d->jeu)
            for (const CTbl* k : d->jeu->tables)
                if (k == t) return true;
    return false;
}

// Same rule as tableVivante: the pointer is compared and never read, so any address may be asked
// about.
bool jeuVivant(const void* j)
{
    for (const wau_jeu* k = wau_jeux; k; k = k->suivant)
        if (k == j) return true;
    for (const dialcarto* d : {dialcarto_ecran, dialcarto_stereo})
        if (d && d->jeu == j) return true;
    return false;
}

// The record a handle argument names: a set ('X') or a keyed table ('W').
// A number that names nothing live raises the access violation.
}  // namespace

// The handle is two 64-bit words: bits 8 to 15 of the first hold the kind letter, the second holds
// the number to resolve. A first word of 0x5800 gives 0x58, the letter 'X'. genre is written only
// on success; every other outcome leaves by an exception.
void* wau_objet_poignee(const void* v, int& genre)
{
    const auto* h = static_cast<const int64_t*>(v);
    void* o = poignee_objet(h[1], GENRE_POIGNEE_RECORD);  // throws for a stale or forged number
    const auto* m = static_cast<const rec_marque*>(o);
    const int voulu = static_cast<int>((h[0] >> 8) & 0xFF);
    // The liveness test must stay before the read of m->type: the short circuit keeps a dead
    // record from being read through.
    if (voulu == 'X' && jeuVivant(o) && m->type == 'X') genre = 'X';
    else if (voulu == 'W' && tableVivante(o)) genre = 'W';
    else throw ExceptionWyn{0xC0000005};
    return o;
}

namespace {

// Adds the handle to the pending result, which the caller must send with ret_pendante; retPoignee
// answers with the handle directly.
void ajouteHandle(const void* record)
{
    ent_handle h;
    eh_pose(h, record);
    res_ajoute(cad::RTENAME, h);
}

// The handle of a set or table as the result.
int retPoignee(const void* record)
{
    ent_handle h;
    eh_pose(h, record);
    return cad::retName(h, cad::RTENAME);
}

void ajouteTexte(const char* t) { res_ajoute(cad::RTSTR, t); }

// Takes ownership of the list: it is handed over first, then freed, so the caller must not touch
// it afterwards. A null list answers nil, which lets callers pass a failed lookup straight in.
int retourneListe(liste_codee* l)
{
    if (!l) return cad::retNil();
    ret_liste(liste_tete(l));
    liste_free(l);
    return 1;
}

std::string majuscules(std::string t)
{
    // The cast to unsigned char matters: toupper is undefined for a negative char, which accented
    // letters can be.
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

// Only blanks and tabs at the two ends go. For "  A B " the first kept position is 2 and the last
// is 4, so three characters, "A B", remain; a text of blanks alone gives an empty string.
std::string rogne(const std::string& t)
{
    const size_t a = t.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return t.substr(a, t.find_last_not_of(" \t") - a + 1);
}

// A kind argument: a short type code or a record code text; 0 none. (The
// value is read after the fetch: never pass both in one call's arguments.)
int litType(int t, void* v)
{
    // A short is passed on as it stands, without a check against the known kinds; only a text goes
    // through the code lookup.
    if (t == cad::RTSHORT) return *static_cast<int16_t*>(v);
    if (t == cad::RTSTR) return wau_type_code(static_cast<const char*>(v));
    return 0;
}

// nom is written only when true is returned. The empty index and negative ones are refused before
// the element lookup.
bool plansDuJeu(const wau_jeu* jeu, int plan, std::string& nom)
{
    if (plan < 0 || plan == INDICE_VIDE) return false;
    CWauElement* p = wau_element(jeu, WAU_PLAN, plan);
    if (!p) return false;
    nom = p->nom;
    return true;
}

}  // namespace

// --- wau_resume -----------------------------------------------------------------------

void wau_resume(liste_codee* liste, const CWauElement* e, const char* nom, const wau_jeu* jeu, int drapeaux,
                const char* selecteur)
{
    // Builds one sublist: number, name, then the plan name if bit 1 is set, the colour if bit 2 is
    // set, and the zones the selector asks for. The opening and closing marks must stay paired, so
    // nothing may return between them.
    if (!liste || !e) return;
    liste_ajoute(liste, cad::RTLB, nullptr, 0, 0);
    const double numero = e->index;
    liste_ajoute(liste, cad::RTREAL, &numero, 0, 0);
    liste_ajoute(liste, cad::RTSTR, nom ? nom : e->nom, 0, 0);
    const int type = e->typeElement;
    if (drapeaux & 1) {
        int plan = INDICE_VIDE;
        if (type == WAU_SYMBOLE) {
            const auto* s = static_cast<const CWauSymbole*>(static_cast<const CElement*>(e));
            const char c = nom ? nom[0] : e->nom[0];
            // A symbol can have a plan for each of the digits 1 to 3. The name "2ABC" asks for
            // plan 2 first; if that is empty, or the name has no such digit, the first filled plan
            // from 1 to 3 is taken.
            const int chiffre = c >= '1' && c <= '3' ? c - '0' : 0;
            if (chiffre && s->plan(chiffre) != INDICE_VIDE) plan = s->plan(chiffre);
            else
                for (int d = 1; d <= 3 && plan == INDICE_VIDE; ++d) plan = s->plan(d);
        } else if (type == WAU_LIGNE) {
            plan = static_cast<const CWauLigne*>(static_cast<const CElement*>(e))->plan;
        } else if (type == WAU_STYLE) {
            plan = static_cast<const CWauStyle*>(static_cast<const CElement*>(e))->plan;
        }
        std::string n;
        // A plan that does not resolve adds no item, so the positions of the later items shift by
        // one; a reader of the list cannot count on a placeholder.
        if (plansDuJeu(jeu, plan, n)) liste_ajoute(liste, cad::RTSTR, n.c_str(), 0, 0);
    }
    if (drapeaux & 2) {
        int couleur = INDICE_VIDE;
        // The number of times the colour is written: twice for a symbol, once for a line, style or
        // plan, and not at all for other kinds.
        int fois = 1;
        const CElement* c = e;
        switch (type) {
        case WAU_SYMBOLE:
            couleur = static_cast<const CWauSymbole*>(c)->couleur;
            fois = 2;
            break;
        case WAU_LIGNE: couleur = static_cast<const CWauLigne*>(c)->couleur; break;
        case WAU_STYLE: couleur = static_cast<const CWauStyle*>(c)->couleur; break;
        case WAU_PLAN: couleur = static_cast<const CWauPlan*>(c)->couleur; break;
        default: fois = 0; break;
        }
        const int16_t s = static_cast<int16_t>(couleur);
        for (int i = 0; i < fois; ++i) liste_ajoute(liste, cad::RTSHORT, &s, 0, 0);
    }
    wau_zones_liste(e->zones, selecteur, liste);
    liste_ajoute(liste, cad::RTLE, nullptr, 0, 0);
}

// --- The functions --------------------------------------------------------------------

int S_WAULOAD()
{
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTSTR || !v) return erreur(u"S_WAULOAD", "S");
    wau_jeu* jeu = wau_charge(static_cast<const char*>(v));
    if (!jeu) return cad::retNil();
    ajouteHandle(jeu);
    return ret_pendante();
}

int S_WAUEXIST()
{
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTSTR || !v) return erreur(u"S_WAUEXIST", "S");
    // The text is copied before the next fetch reuses v.
    std::string nom = static_cast<const char*>(v);
    // A dot anywhere in the name means it is used unchanged and the second argument is not
    // fetched. Otherwise "ROADS" with "TXT" becomes "ROADS.TXT", without a second text it becomes
    // "ROADS.WAU", and an empty second text leaves it bare.
    if (nom.find('.') == std::string::npos) {
        std::string ext = ".WAU";
        if (arg_suivant(&v) == cad::RTSTR && v) ext = static_cast<const char*>(v);
        if (!ext.empty() && ext[0] != '.') ext = "." + ext;
        nom += ext;
    }
    const char* c = wau_chemin(nom.c_str());
    if (!c || !*c) return cad::retNil();
    return cad::retStr(large(c));
}

int S_WAUTIT()
{
    void* v = nullptr;
    const int t = arg_suivant(&v);
    // Printing needs a non-zero short; any other argument just builds the list.
    const bool imprime = t == cad::RTSHORT && v && *static_cast<int16_t*>(v) != 0;
    if (!wau_jeux) return cad::retNil();
    int i = 0;
    for (const wau_jeu* j = wau_jeux; j; j = j->suivant) {
        // One sublist per set, holding its path and its handle, in chain order.
        res_ajoute(cad::RTLB, nullptr);
        ajouteTexte(j->chemin);
        ajouteHandle(j);
        res_ajoute(cad::RTLE, nullptr);
        if (imprime) _print("\n%d %s", ++i, j->chemin);
    }
    if (imprime) _print("\r\n");
    return ret_pendante();
}

int S_WAUDEL()
{
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTENAME || !v) return erreur(u"S_WAUDEL", "E");
    int genre = 0;
    void* o = wau_objet_poignee(v, genre);
    double n = 0;
    if (genre == 'X') {
        auto* jeu = static_cast<wau_jeu*>(o);
        // A set with no neighbours that is not the chain's head is not in the chain at all.
        // jeuVivant also accepts the sets of the carto parameters, so they must be turned away
        // here before anything is emptied.
        if (!jeu->suivant && !jeu->precedent && wau_jeux != jeu) return erreur(u"S_WAUDEL", "E");  // a set owned elsewhere
        // The count is taken while the set still exists; it is then unlinked before it is freed,
        // so the chain never points at freed memory.
        n = wau_vide(jeu);
        wau_detache(jeu);
        wau_libere(jeu);
    } else {
        // A keyed table is emptied and kept: its handle stays good.
        n = static_cast<CTbl*>(o)->Clear();
    }
    // Nil also answers for a set or table that was already empty; an empty set has still been
    // freed by then.
    if (n == 0) return cad::retNil();
    return cad::retReal(n);
}

int S_WAULOC()
{
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTSTR || !v) return erreur(u"S_WAULOC", "S");
    const char* nom = static_cast<const char*>(v);
    wau_jeu* jeu = nullptr;
    // The reserved name is compared exactly, case included. It stands for the set of the screen
    // carto parameters, loaded on first use; since loading may leave them null, the pointer is
    // tested again.
    if (std::strcmp(nom, "$CARTO$") == 0) {
        if (!dialcarto_ecran) carto_charge();
        jeu = dialcarto_ecran ? dialcarto_ecran->jeu : nullptr;
    } else if (const char* c = wau_chemin(nom); c && *c) {
        jeu = wau_jeu_cherche(c);
    }
    if (!jeu) return cad::retNil();
    return retPoignee(jeu);
}

// The first argument is a set handle or a text. With a kind, the text is a file name that leads to
// a loaded set and then to its table of that kind; without one, the text is the name of a keyed
// table. A handle without a kind finds nothing and answers nil.
int S_TBLLOC()
{
    void* v = nullptr;
    const int t = arg_suivant(&v);
    wau_jeu* jeu = nullptr;
    std::string nom;
    if (t == cad::RTENAME && v) {
        int genre = 0;
        void* o = wau_objet_poignee(v, genre);
        if (genre != 'X') return erreur(u"S_TBLLOC", "E");
        jeu = static_cast<wau_jeu*>(o);
    } else if (t == cad::RTSTR && v) {
        nom = static_cast<const char*>(v);
    } else {
        return erreur(u"S_TBLLOC", "E");
    }
    const int tt = arg_suivant(&v);
    // Nil is told apart from an unknown kind here: the first is allowed and gives 0, the second is
    // an argument error.
    const int type = tt == cad::RTNIL ? 0 : litType(tt, v);
    if (tt != cad::RTNIL && !type) return erreur(u"S_TBLLOC", "T");
    CTbl* table = nullptr;
    if (type) {
        if (!jeu) {
            const char* c = wau_chemin(nom.c_str());
            jeu = c && *c ? wau_jeu_cherche(c) : nullptr;
        }
        table = jeu ? wau_table(jeu, type) : nullptr;
    } else if (!jeu) {
        table = CTbl::Localise(nom.c_str());
    }
    if (!table) return cad::retNil();
    return retPoignee(table);
}

int S_WAUREAD()
{
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTENAME || !v) return erreur(u"S_WAUREAD", "E");
    int genre = 0;
    void* o = wau_objet_poignee(v, genre);
    if (genre != 'X') return erreur(u"S_WAUREAD", "E");
    auto* jeu = static_cast<wau_jeu*>(o);
    const int tt = arg_suivant(&v);
    const int type = litType(tt, v);
    if (!type) return erreur(u"S_WAUREAD", "T");
    const int tn = arg_suivant(&v);
    int numero = 0;
    // A real number is cut toward zero, so 12.9 reads element 12.
    if (tn == cad::RTREAL) numero = static_cast<int>(*static_cast<double*>(v));
    else if (tn == cad::RTSHORT) numero = *static_cast<int16_t*>(v);
    else if (tn == cad::RTLONG) numero = *static_cast<int32_t*>(v);
    else return erreur(u"S_WAUREAD", "R");
    std::string selecteur;
    if (arg_suivant(&v) == cad::RTSTR && v) selecteur = static_cast<const char*>(v);
    if (!wau_table(jeu, type)) return cad::retNil();
    CWauElement* e = wau_element(jeu, type, numero);
    if (!e) return cad::retNil();
    return retourneListe(e->vers_liste(nullptr, nullptr, selecteur.c_str(), jeu));
}

// Arguments in order: optional plan, set handle, kind, optional page, name, optional mode,
// optional selector, optional flags. The optional ones are recognised by their type alone, so t
// and v hold the one argument fetched but not yet used, and a new fetch is made only once that one
// is consumed.
int S_WAUCHR()
{
    void* v = nullptr;
    int t = arg_suivant(&v);
    std::string plan;
    if (t == cad::RTSTR && v) {
        plan = majuscules(rogne(static_cast<const char*>(v)));
        t = arg_suivant(&v);
    }
    if (t != cad::RTENAME || !v) return erreur(u"S_WAUCHR", "E");
    int genre = 0;
    void* o = wau_objet_poignee(v, genre);
    if (genre != 'X') return erreur(u"S_WAUCHR", "E");
    auto* jeu = static_cast<wau_jeu*>(o);
    const int tt = arg_suivant(&v);
    const int type = litType(tt, v);
    if (!type) return erreur(u"S_WAUCHR", "T");
    t = arg_suivant(&v);
    int page = 0;
    if (t == cad::RTSHORT) {
        page = *static_cast<int16_t*>(v);
        t = arg_suivant(&v);
    }
    if (t != cad::RTSTR || !v) return erreur(u"S_WAUCHR", "S");
    const std::string brut = rogne(static_cast<const char*>(v));
    // Names are matched in upper case, except for WAU_GATTRIB, where case is kept.
    const std::string nom = type == WAU_GATTRIB ? brut : majuscules(brut);
    int mode = 0, drapeaux = 0;
    std::string selecteur;
    t = arg_suivant(&v);
    if (t == cad::RTSHORT) {
        const int m = *static_cast<int16_t*>(v);
        // Only the sign of the mode counts: -7 becomes -1 and 5 becomes 1.
        mode = m < 0 ? -1 : m > 0 ? 1 : 0;
        t = arg_suivant(&v);
    }
    if (t == cad::RTSTR && v) {
        selecteur = static_cast<const char*>(v);
        t = arg_suivant(&v);
    }
    if (t == cad::RTREAL) drapeaux = static_cast<int>(*static_cast<double*>(v));
    else if (t == cad::RTSHORT) drapeaux = *static_cast<int16_t*>(v);

    CTbl* table = wau_table(jeu, type);
    if (!table) return cad::retNil();
    // This kind has its own lookup, which ignores plan, page, mode and flags and comes before the
    // wildcard test, so "*" or "," in such a name is an ordinary character.
    if (type == WAU_GATTRIB) {
        CWauElement* e = wau_gattrib_cherche(table, nom.c_str());
        return retourneListe(e ? e->vers_liste(nullptr, nullptr, selecteur.c_str(), jeu) : nullptr);
    }
    // Any of these characters turns the name into a pattern, and the answer becomes a list of
    // summaries instead of one full element. Plan and mode play no part here, but the page still
    // filters.
    if (nom.find_first_of("*?~,") != std::string::npos) {
        liste_codee* l = liste_new(2000);
        // Indices may have holes, so the loop runs until it has met as many elements as the table
        // counts. With three elements at 0, 4 and 9 it visits ten indices. The upper bound keeps i
        // from overflowing if the count is never reached.
        for (int i = 0, vus = 0, n = table->iCount(); vus < n && i < 0x7FFFFFFD; ++i) {
            auto* e = static_cast<CWauElement*>(table->At(i));
            if (!e) continue;
            ++vus;
            if (page && e->aux != page) continue;
            const char c = e->nom[0];
            if (type == WAU_SYMBOLE && c >= '1' && c <= '3') {
                const auto* s = static_cast<const CWauSymbole*>(static_cast<const CElement*>(e));
                // Such a symbol is listed once for each filled plan, under that plan's digit.
                // "1ABC" with plans 1 and 3 filled is tried as "1ABC" and "3ABC", each also
                // without its digit, so the pattern "AB*" lists both.
                for (int d = 1; d <= 3; ++d) {
                    if (s->plan(d) == INDICE_VIDE) continue;
                    std::string variante = e->nom;
                    variante[0] = static_cast<char>('0' + d);
                    if (STR::Teste_ASCII(variante.c_str(), nom.c_str(), ",*~?") ||
                        STR::Teste_ASCII(variante.c_str() + 1, nom.c_str(), ",*~?"))
                        wau_resume(l, e, variante.c_str(), jeu, drapeaux, selecteur.c_str());
                }
            } else if (STR::Teste_ASCII(e->nom, nom.c_str(), ",*~?")) {
                wau_resume(l, e, nullptr, jeu, drapeaux, selecteur.c_str());
            }
        }
        // An empty list is freed here and answered as nil, so a caller never receives a list
        // without items.
        if (liste_compte(l) == 0) {
            liste_free(l);
            return cad::retNil();
        }
        return retourneListe(l);
    }
    // A plan or page asks for the best match and the mode is then unused; the mode counts only
    // when neither is given.
    CWauElement* e = !plan.empty() || page ? wau_cherche_meilleur(jeu, type, nom.c_str(), plan.c_str(), page)
                                           : wau_cherche(jeu, type, nom.c_str(), mode);
    return retourneListe(e ? e->vers_liste(nullptr, nullptr, selecteur.c_str(), jeu) : nullptr);
}

// --- The writer -----------------------------------------------------------------------

std::string wau_enregistrement_coupe(std::string r)
{
    // Runs of exclamation marks shrink to one: "A!!!B" ends as "A!B".
    for (size_t p; (p = r.find("!!")) != std::string::npos;) r.erase(p, 1);
    std::string o;
    size_t depuis = 0;
    // Chooses where to break a long record. A break comes before '{' once more than 20 characters
    // have passed since the last break, and before '!' after more than 200, or when the next '!'
    // or '}' is more than 45 characters away. With '!' at 10 and the next at 60, the distance of
    // 50 breaks the line.
    for (size_t i = 0; i < r.size(); ++i) {
        const char c = r[i];
        bool coupe = false;
        if (c == '{') {
            coupe = depuis > 20;
        } else if (c == '!') {
            const size_t suivant = r.find_first_of("!}", i + 1);
            coupe = depuis > 200 || (suivant != std::string::npos && suivant - i > 45);
        }
        if (coupe) {
            // The continuation is a plus, a line end and five blanks. The next character is always
            // '{' or '!', so the blank removal below leaves this indent alone.
            o += "+\r\n     ";
            depuis = 0;
        }
        o += c;
        ++depuis;
    }
    for (size_t p; (p = o.find(" +")) != std::string::npos;) o.erase(p, 1);
    return o;
}

// Returns 0 when the lock, the backup or the replacement fails, otherwise the size written. The
// lock is held until return, so backup and replacement happen under the same one.
int wau_fichier_ecrit(const std::string& tampon, const char* chemin)
{
    sys::WriteLock verrou(chemin, 5000);
    if (!verrou.locked()) return 0;
    if (sys::fileExists(chemin)) {
        std::string bak = chemin;
        const size_t barre = bak.find_last_of("\\/");
        // The extension is cut only if the last dot comes after the last separator: "data\x.wau"
        // gives "data\x.bak", while "a.b\list" gives "a.b\list.bak".
        const size_t point = bak.find_last_of('.');
        if (point != std::string::npos && (barre == std::string::npos || point > barre)) bak.erase(point);
        bak += ".bak";
        if (!sys::copyFile(chemin, bak, false)) return 0;
    }
    if (!sys::replaceFile(chemin, tampon)) return 0;
    // An empty buffer written with success answers 1, since 0 means failure.
    return static_cast<int>(tampon.size()) > 0 ? static_cast<int>(tampon.size()) : 1;
}

// Works in three steps: collect and check all the arguments, change the table in memory one group
// at a time, then write it once. An argument error therefore returns before the file is opened.
int S_WAUMOD()
{
    void* v = nullptr;
    int t = arg_suivant(&v);
    if (t != cad::RTSTR || !v) return erreur(u"S_WAUMOD", "S");
    const std::string chemin = static_cast<const char*>(v);
    t = arg_suivant(&v);
    // A short after the path is accepted and skipped; its value has no effect.
    if (t == cad::RTSHORT) t = arg_suivant(&v);
    if (t != cad::RTSTR || !v) return erreur(u"S_WAUMOD", "S");
    const std::string code = static_cast<const char*>(v);
    if (arg_suivant(&v) != cad::RTSTR || !v) return erreur(u"S_WAUMOD", "S");
    const std::string nom = static_cast<const char*>(v);
    // The groups: a key, then its values up to the next argument that is
    // not a text.
    std::vector<std::pair<std::string, std::string>> groupes;
    t = arg_suivant(&v);
    // The arguments end at a nil code with a null pointer. Other non-text arguments separate
    // groups: "K1" "a" "b" 0 "K2" "c" gives K1 the joined values a and b, and K2 the value c.
    while (t != cad::RTNIL || v) {
        if (t != cad::RTSTR || !v) {
            t = arg_suivant(&v);
            continue;
        }
        std::string cle = majuscules(rogne(static_cast<const char*>(v)));
        // Leading braces and trailing exclamation marks are dropped because the opening is rebuilt
        // below: "{COL!" and "COL" both give the key COL.
        cle.erase(0, cle.find_first_not_of('{') == std::string::npos ? cle.size() : cle.find_first_not_of('{'));
        while (!cle.empty() && cle.back() == '!') cle.pop_back();
        std::string valeur;
        bool uneValeur = false;
        while ((t = arg_suivant(&v)) == cad::RTSTR && v) {
            std::string morceau = static_cast<const char*>(v);
            // wau_packe works in place on a terminated text, hence the writable copy.
            std::vector<char> b(morceau.begin(), morceau.end());
            b.push_back('\0');
            wau_packe(b.data());
            valeur += b.data();
            uneValeur = true;
        }
        // The value is capped at 20000 characters, then loses its trailing braces, since the
        // closing one is supplied when the record is built.
        if (valeur.size() > 20000) valeur.resize(20000);
        while (!valeur.empty() && valeur.back() == '}') valeur.pop_back();
        // An empty text still counts as a value; only a key with no text after it is refused.
        if (!uneValeur) return erreur(u"S_WAUMOD", "S");
        groupes.emplace_back(std::move(cle), std::move(valeur));
    }
    if (groupes.empty()) return erreur(u"S_WAUMOD", "S");
    const int type = wau_type_code(code.c_str());
    const char* acronyme = wau_acronyme(type);
    if (!type || !acronyme) return cad::retNil();

    auto l = std::make_unique<wau_lecteur>();
    // A table that cannot be opened is treated as empty, so the records below start a new one.
    if (!wau_fichier_ouvre(l.get(), chemin.c_str())) l->tampon.clear();
    int ecrits = 0;
    for (const auto& [cle, valeur] : groupes) {
        const std::string ouverture = "{" + cle + "!";
        // Every group searches from the top, because the previous one may have changed the buffer
        // and moved the records.
        l->position = 0;
        bool remplace = false;
        std::string enregistrement;
        while (!l->tampon.empty() && wau_ligne_suivante(l.get())) {
            // The reader's text is ended at the zones; the brace is put back just long enough to
            // copy the whole record, then the terminator is restored.
            if (l->zones) *l->zones = '{';
            const std::string ligne = l->ligne;
            if (l->zones) *l->zones = '\0';
            const size_t v1 = ligne.find_first_of(",;");
            if (v1 == std::string::npos) continue;
            if (wau_type_code(majuscules(rogne(ligne.substr(0, v1))).c_str()) != type) continue;
            const size_t v2 = ligne.find_first_of(",;{", v1 + 1);
            const std::string second = rogne(ligne.substr(v1 + 1, v2 == std::string::npos ? std::string::npos : v2 - v1 - 1));
            if (second.empty() || majuscules(second) != majuscules(nom)) continue;
            // The key must occur in upper case, as cle is. A record of the right kind and name
            // without this zone is passed over, and the search goes on to later records.
            const size_t z = ligne.find(ouverture, v1 + 1);
            if (z == std::string::npos) continue;
            const size_t ferme = ligne.find('}', z + ouverture.size());
            // Only the text between the opening and its closing brace changes. Setting COL to 5 in
            // "SYM,AB,{COL!3}{X!1}" gives "SYM,AB,{COL!5}{X!1}"; a zone that was not closed gets
            // its brace.
            enregistrement = ligne.substr(0, z) + ouverture + valeur +
                             (ferme == std::string::npos ? std::string("}") : ligne.substr(ferme));
            enregistrement = wau_enregistrement_coupe(enregistrement) + "\r\n";
            // Replaces everything the reader consumed for this record, then stops: only the first
            // matching record is changed.
            l->tampon.replace(l->debut_ligne, l->position - l->debut_ligne, enregistrement);
            remplace = true;
            break;
        }
        if (!remplace) {
            enregistrement = majuscules(acronyme) + "," + nom + "," + ouverture + valeur + "}";
            enregistrement = wau_enregistrement_coupe(enregistrement) + "\r\n";
            // The last line must be ended first, or the new record would run on from it.
            if (!l->tampon.empty() && l->tampon.back() != '\n') l->tampon += "\r\n";
            l->tampon += enregistrement;
        }
        ++ecrits;
    }
    // The old table is kept as .bak and the new one replaces it whole; any
    // failed step leaves the table as it was and answers nil.
    if (!wau_fichier_ecrit(l->tampon, chemin.c_str())) return cad::retNil();
    return cad::retInt(ecrits);
}

int tri_liste()
{
    int n = 0;
    // The table ends at the entry whose function pointer is null; the result is the number of
    // entries printed.
    for (const TableFminmax* f = FonctionsTriGeneral; f->fct; ++f, ++n) _print("\n%-10s : %-60s", f->nom, f->texte);
    return n;
}
