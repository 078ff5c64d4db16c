// The user-command interpreter: construction, the run, the dispatch of
// the keys, the flow commands (G, L, Q, T, R, S, m) and the value helpers.
#include "wyn/styles/CWauUserTraite.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "wyn/cadastre/Parc.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/UserInterne.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/XData.h"

using namespace wauuser;

// Runs the commands of a user string on an entity record. Traite steps through the items and hands
// each key to Commande, whose result steers the loop: 1 goes on, less than 1 stops. Commands take
// their own values from the inherited reader and act on courant, the entity in hand, while tete is
// the one the run began with. Jumps, conditional skips and text replacement all work by moving the
// reader's cursor. As a string can loop on itself, items, jumps and replacements are counted, and
// epuise ends the run at the first limit crossed.
_UENT* CWauUserTraite::reference = nullptr;
double CWauUserTraite::dernier_centroide[3] = {0, 0, 0};

CWauUserTraite::CWauUserTraite() = default;

// The record is borrowed: tete and courant both start on it, and the destructor spares it when
// releasing derive.
CWauUserTraite::CWauUserTraite(_UENT* record, const char* texte, cad::Database* c, int opt, int pref)
    : CWauUser(texte), cible(c), cible_initiale(c), tete(record), courant(record), option(opt), prefixe(pref)
{
}

CWauUserTraite::~CWauUserTraite()
{
    // Goes first: Oublie also clears the matching entries of tete_propre_ and possedes_, so the
    // steps below cannot free the same record twice.
    Oublie(&derive, 3);
    for (_UENT*& s : sauves)
        if (s) e_libere(&s);
    if (tete_propre_) {
        if (derive == tete_propre_) derive = nullptr;
        e_libere(&tete_propre_);
    }
    for (_UENT*& r : possedes_)
        if (r) e_libere(&r);
}

int CWauUserTraite::TraiteEntiteDefaut(_UENT* record, cad::Database* c, int opt)
{
    return TraiteEntite(record, c, opt, nullptr);
}

int CWauUserTraite::TraiteEntite(_UENT* record, cad::Database* c, int, const char*)
{
    // A negative decimales means no rounding, and so does a missing context.
    if (contexte && contexte->decimales >= 0) {
        const int d = contexte->decimales;
        e_arrondi(record, d, d, 4);
    }
    return e_make(record, c);
}

void CWauUserTraite::epuise(const char* quoi)
{
    // Only the first limit crossed is reported; the flag holds until the next Traite.
    if (epuise_) return;
    epuise_ = true;
    int genre = 0;
    const char* style = courant ? e_nom_style(courant, &genre) : nullptr;
    // Without a style name, the message falls back on the text of group code 8, the layer.
    if ((!style || !*style) && entite(courant)) style = chaine(courant, 8);
    _print("\nProbleme chaine utilisateur (%s) : limite de %s atteinte, traitement arrete", style ? style : "",
           quoi);
}

int CWauUserTraite::Traite()
{
    // The counters restart here, so the limits apply to each run separately.
    items_ = sauts_ = changements_ = croissance_ = 0;
    epuise_ = false;
    // Publishes the current entity under the LISP name SVENT before any command runs, so that LISP
    // code called during the run can find it.
    if (courant) {
        genre_courant = courant->genre;
        ent_handle h;
        eh_pose(h, courant);
        eh_maj_courant(h);
        cad::ResBuf* rb = cad::rbName(cad::RTENAME, h);
        cad::putSym(u"SVENT", rb);
        cad::relRb(rb);
    }
    if (ItemSuivant() != 1) {
        cle = 0;
        return 0;
    }
    for (;;) {
        // Kept before the key is read, because cmdAutre needs the item's first character to
        // replace the item in place.
        item_ = debut_item();
        cle = LitCle();
        if (cle >= 0) {
            // An item costs one plus croissance_: with croissance_ at 4, each item uses up 5 of
            // the limit.
            items_ += 1 + croissance_;
            if (items_ > limite_items) epuise("items");
            if (epuise_) break;
            const int r = Commande();
            if (epuise_) break;
            // The code goes to the caller as it stands: 0 for Q, -1 for a cancelled pause, -2 for
            // an aborted message box.
            if (r < 1) {
                cle = 0;
                return r;
            }
        }
        // Resumes wherever the command left the cursor, so unread values are skipped and jumps
        // take effect.
        if (ItemSuivant() == -1) break;
    }
    cle = 0;
    return 0;
}

_UENT* CWauUserTraite::EntitePrincipale(_UENT* record)
{
    // The shared reference wins over the argument, and tete comes last. A live record with a
    // predecessor and another record as owner, such as a vertex, gives way to that owner.
    _UENT* r = reference ? reference : record ? record : tete;
    if (vivant(r) && r->precedent && r->proprio && r->proprio != r) return r->proprio;
    return r;
}

Application* CWauUserTraite::TrouveApplication(const char* nom)
{
    const char* n = nom ? nom : "";
    if (contexte && contexte->projet) {
        Projet* p = contexte->projet;
        ItemBase* i = nullptr;
        // A name is looked up as 'R' first and then as 'Q'; an empty name means the project's
        // current item.
        if (*n) {
            i = vc_cherche(n, 'R', p);
            if (!i) i = vc_cherche(n, 'Q', p);
        } else {
            i = static_cast<ItemBase*>(p->courant);
        }
        if (i) return reinterpret_cast<Application*>(i);
    }
    _print("\nAPLICATION :'%s'INNEXISTANTE", n);
    return nullptr;
}

int CWauUserTraite::Oublie(_UENT** pr, int drapeaux)
{
    if (!pr || !*pr) return 0;
    // Bit 2 protects the head: it is neither freed nor forgotten, only derive lets go of it. Bit
    // 1, tested below, asks for the record to be freed.
    if ((drapeaux & 2) && *pr == tete) {
        if (derive == tete) derive = nullptr;
        return 0;
    }
    // The local copy is needed because pr may be the address of courant, tete or derive, which the
    // next lines set to null.
    _UENT* r = *pr;
    if (courant == r) courant = nullptr;
    if (tete == r) tete = nullptr;
    if (derive == r) derive = nullptr;
    if (drapeaux & 1) {
        if (r == tete_propre_) tete_propre_ = nullptr;
        for (_UENT*& p : possedes_)
            if (p == r) p = nullptr;
        _UENT* l = r;
        e_libere(&l);
    }
    *pr = nullptr;
    return 0;
}

namespace {
// The bit operations work on whole numbers; a value beyond their range
// keeps its nearest bound (the plain conversion is undefined there).
long long entier_borne(double x)
{
    constexpr double borne = 9.2233720368547748e18;  // 2^63
    if (std::isnan(x)) return 0;
    // The test includes equality because 2^63 is already one past the largest long long, and that
    // largest value has no exact double.
    if (x >= borne) return std::numeric_limits<long long>::max();
    if (x <= -borne) return std::numeric_limits<long long>::min();
    return static_cast<long long>(x);
}
}  // namespace

int CWauUserTraite::ModifieValeur(double* v)
{
    const char* t = LitValeur();
    if (!t || !*t || !v) return 0;
    const double n = fundal::atofC(t);
    // A nonzero number simply replaces the value. Text that reads as zero is taken as an operator
    // letter with its operand, so a plain "0" ends in the default case, which also gives 0.
    if (n != 0) {
        *v = n;
        return 1;
    }
    const double m = fundal::atofC(t + 1);
    // From 17, "A5" gives 15 and "M5" gives 2; from -17 they give -20 and -2, since floor goes
    // down and fmod keeps the sign. From 13, "&6" gives 4. A zero operand gives 0 for A and M
    // instead of a division by zero.
    switch (t[0]) {
    case 'A':
        *v = m != 0 ? std::floor(*v / m) * m : 0;
        break;
    case 'R':
        *v = arrondi(*v, m);
        break;
    case 'M':
        *v = m != 0 ? std::fmod(*v, m) : 0;
        break;
    case '&':
        *v = static_cast<double>(entier_borne(*v) & entier_borne(m));
        break;
    case '|':
        *v = static_cast<double>(entier_borne(*v) | entier_borne(m));
        break;
    default:
        *v = 0;
        break;
    }
    return 1;
}

double CWauUserTraite::EvalueExpression(const char* texte, double valeurs[3], int index)
{
    if (index < 0 || index > 2) index = 0;
    // An unset coordinate takes the one before it, and this is written back into the caller's
    // array.
    if (index > 0 && valeurs[index] == _RVIDE) valeurs[index] = valeurs[index - 1];
    double somme = 0;
    if (!texte) return 0;
    const char* p = texte;
    // Sums the terms, each a factor with an optional variable: with x = 10 and y = 4, "2xy" gives
    // 20 + 4 = 24. '%' stands for the value at index and comes before its factor, while x, y and z
    // come after theirs.
    while (*p) {
        bool variable = false;
        double v = 0;
        const bool pourcent = *p == '%';
        if (pourcent) {
            variable = true;
            v = valeurs[index];
            ++p;
        }
        double facteur = 1;
        const int n = STR::Num(p, 0);
        if (n > 0) {
            facteur = fundal::atofC(std::string(p, static_cast<size_t>(n)).c_str());
            p += n;
        }
        if (!pourcent && (*p == 'x' || *p == 'y' || *p == 'z')) {
            variable = true;
            v = valeurs[*p - 'x'];
        }
        // Steps over the variable letter or the separator, which also guarantees that the loop
        // advances on a character it does not know.
        if (*p) ++p;
        somme += variable ? facteur * v : facteur;
    }
    return somme;
}

CParc* CWauUserTraite::ParcContexte()
{
    if (!contexte) return nullptr;
    // Made on first request and kept in the context, so later commands with that context get the
    // same object.
    if (!contexte->parc) contexte->parc = new CParc();
    return contexte->parc;
}

// --- Dispatch.
int CWauUserTraite::Commande()
{
    // Keys are the integers packed by LitCle, so one letter compares as a plain character and
    // longer keys go through wau_cle, which must pack the same way. Case matters. L does nothing
    // when reached, being only a jump target, and unknown keys are passed over.
    switch (cle) {
    case 'A': return cmdAttribut();
    case 'B': return cmdBlocs();
    case 'C': return cmdContour();
    case 'E': return cmdPiece();
    case 'G': return cmdSaut();
    case 'L': return 1;
    case 'O': return cmdSlots();
    case 'Q': return 0;
    case 'R': return cmdAutre();
    case 'S': return cmdPause();
    case 'T': return cmdTest();
    case 'U': return cmdU();
    case 'W': return cmdBlocMilieu();
    case 'X': return cmdXdata('X');
    case 'Y': return cmdXdata('Y');
    case 'Z': return cmdXdata('Z');
    case 'b': return cmdBasic();
    case 'c': return cmdForme();
    case 'd': return cmdDeplace();
    case 'e': return cmdEmet();
    case 'f': return cmdCible();
    case 'g': return cmdRotation();
    case 'h': return cmdTalus();
    case 'i': return cmdInverse();
    case 'j': return cmdSommets();
    case 'l': return cmdLargeur();
    case 'm': return cmdMessage();
    case 'p': return cmdProprietes();
    case 's': return cmdAttributsTextes();
    case 't': return cmdEchelles();
    case 'x': return cmdChamp();
    case 'z': return cmdAttributValeur();
    case wau_cle("El"): return cmdLisp();
    case wau_cle("ZV"): return cmdAltitudes();
    case wau_cle("ea"): return cmdPose();
    default: return 1;
    }
}

// --- Labels and jumps.
int CWauUserTraite::cherche_label(const char* label)
{
    const char* t = texte();
    if (!t || !label || !*label) return 0;
    const size_t n = std::strlen(label);
    const char* ici = position();
    const char* avant = nullptr;
    const char* apres = nullptr;
    for (const char* p = std::strstr(t, "!L="); p; p = std::strstr(p + 1, "!L=")) {
        const char* fin = p + 3 + n;
        // The character after the label must be a blank or '!', so a jump to "A" does not stop at
        // "!L=AB". It is read only once the comparison has shown that the text reaches that far.
        if (std::strncmp(p + 3, label, n) != 0 || (*fin != ' ' && *fin != '!')) continue;
        if (ici && p >= ici) {
            if (!apres) apres = fin;
        } else {
            avant = fin;
        }
    }
    // The first match after the cursor wins; failing that, the nearest one before it, because
    // avant is overwritten at each match. Jumping back is how a string loops.
    const char* choisi = apres ? apres : avant;
    if (!choisi) return 0;
    repositionne(choisi, 0);
    return 1;
}

int CWauUserTraite::cmdSaut()
{
    const char* v = LitValeur();
    if (!v || !*v) return 1;
    const std::string label = v;
    // Counted before the search, so a backward jump repeated without end stops at the limit. A
    // label not found only prints a message and the run goes on with the next item.
    if (++sauts_ > limite_sauts) {
        epuise("sauts");
        return 0;
    }
    if (!cherche_label(label.c_str())) _print("\nLabel:%s Innexistant", label.c_str());
    return 1;
}

// --- Conditional skip.
namespace {

bool compare(int operateur, double a, double b)
{
    switch (operateur) {
    case '<': return a < b;
    case '>': return a > b;
    case '/': return a != b;
    case '=': return a == b;
    default: return false;
    }
}

int compare_texte(const char* a, const char* b)
{
    // Ignores case and treats null as empty; the caller compares the result with 0, so the same
    // operators serve texts and numbers.
    return strcasecmp(a ? a : "", b ? b : "");
}

// The number of vertices of a polyline (or from a vertex to the end).
int nb_vertex(_UENT* r)
{
    int n = 0;
    _UENT* v = de_type(r, T_VERTEX) ? r : premier_vertex(r);
    for (; v; v = vertex_suivant(v)) ++n;
    return n;
}

}  // namespace

int CWauUserTraite::cmdTest()
{
    const char* v = LitValeur();
    if (!v || !*v) return 1;
    // Copied because each further value read overwrites the reader's buffer.
    const std::string test = v;
    const char lettre = test[0];
    int n = 1;
    // The number after the dot says how many items to skip on failure; a negative one skips on
    // success instead.
    if (test.size() > 2 && test[1] == '.') n = std::atoi(test.c_str() + 2);
    int r = 0;
    _UENT* c = courant;
    switch (lettre) {
    case '1': {
        const char* a = LitValeur();
        const char* t = entite(c) ? chaine(c, 1) : "";
        r = *t && std::strstr(t, a ? a : "") ? 1 : -1;
        break;
    }
    case 'C': {
        std::int16_t coul = 0;
        r = LitShort(&coul) == 1 && entite(c) && court(c, 62, -32768) == coul ? 1 : -1;
        break;
    }
    case 'D': {
        double d = 0;
        // Passes by default, and fails only when the entity lies farther than d from its main
        // entity. Point 11 is used when set, otherwise point 10.
        r = 1;
        if (LitDouble(&d) == 1 && entite(c)) {
            _UENT* m = EntitePrincipale(c);
            if (m && m != c) {
                CPoint3d p = point(c, 11);
                if (pt_vide(p)) p = point(c, 10);
                const CPoint3d q = point(m, 10);
                if (p.dist2dTo(q) > d) r = -1;
            }
        }
        break;
    }
    case 'E': {
        const char* a = LitValeur();
        const std::string mini = a ? a : "";
        const char* b = LitValeur();
        const std::string maxi = b ? b : "";
        r = -1;
        if (const double f = user_facteur_carto(contexte)) {
            // Both bounds are inclusive and an empty one is open: a factor of 0.05 gives 500,
            // which passes "200,1000". A zero factor fails the test.
            const double e = f * 10000;
            r = (mini.empty() || fundal::atofC(mini.c_str()) <= e) && (maxi.empty() || e <= fundal::atofC(maxi.c_str()))
                    ? 1
                    : -1;
        }
        break;
    }
    case 'N':
        r = c && c->marque == MARQUE_VIVANT && c->type >= 1 && c->type <= 99 ? 1 : -1;
        break;
    case 'O': {
        const char* a = LitValeur();
        // Noted before courant goes back to the head, since the test succeeds only if the run had
        // moved to another entity. With "DEL" that entity is freed as well.
        const bool autre = courant && courant != tete;
        if (a && commence_par(a, "DEL", true) && courant && courant != tete) Oublie(&courant, 1);
        courant = tete;
        r = autre ? 1 : -1;
        break;
    }
    case 'P': {
        const char* a = LitValeur();
        const std::string motif = a ? a : "";
        r = -1;
        if (entite(c)) {
            const char* calque = chaine(c, 8);
            const char* d = std::strchr(calque, '$');
            // The layer name is tried whole, then from behind its first '$', so the pattern "MUR"
            // also accepts "X$MUR".
            if (STR::Teste_ASCII(calque, motif.c_str(), ",*~?") || (d && STR::Teste_ASCII(d + 1, motif.c_str(), ",*~?")))
                r = 1;
        }
        break;
    }
    case 'S': {
        const char* a = LitValeur();
        const char* bloc = entite(c) ? chaine(c, 2) : "";
        // Only the first character of the block name counts: "13" accepts "1ARBRE" and "3ARBRE".
        r = a && *a && *bloc && std::strchr(a, *bloc) ? 1 : -1;
        break;
    }
    case 'T': {
        const char* a = LitValeur();
        r = -1;
        if (a && *a && entite(c)) {
            const XdCle* k = xd_lit(c, "TPL");
            if (k && k->valeur && std::strchr(k->valeur, a[0])) r = 1;
        }
        break;
    }
    case 'V': {
        const char* a = LitValeur();
        const std::string champ = a ? a : "";
        const char* o = LitValeur();
        const int operateur = o ? o[0] : 0;
        r = -1;
        if (!operateur || !c || champ.empty()) break;
        bool nombre = true;
        double valeur = 0;
        std::string texte_champ;
        if (champ[0] == '#') {
            if (!polyligne(c) && !de_type(c, T_VERTEX)) break;
            if (champ == "#NP") {
                valeur = nb_vertex(c);
            } else if (champ == "#SU") {
                // A vertex has no surface of its own, so the polyline that owns it is measured.
                _UENT* p = de_type(c, T_VERTEX) ? c->proprio : c;
                double perimetre = 0;
                valeur = ent_poly_surface(p, &perimetre, 0, 0);
            } else {
                break;
            }
        } else {
            const int code = std::atoi(champ.c_str());
            const void* lu = e_read(c, code);
            switch (dxf_code_type(code)) {
            case cad::RTREAL:
            case cad::RTPOINT:
            case cad::RTANG:
            case cad::RTORINT:
            case cad::RT3DPOINT:
                // Only the first double is copied, so for a point the comparison is made on X
                // alone.
                if (lu) std::memcpy(&valeur, lu, sizeof valeur);
                break;
            case cad::RTSHORT: {
                std::int16_t s = 0;
                if (lu) std::memcpy(&s, lu, sizeof s);
                valeur = s;
                break;
            }
            case cad::RTLONG: {
                std::int32_t l = 0;
                if (lu) std::memcpy(&l, lu, sizeof l);
                valeur = l;
                break;
            }
            case cad::RTSTR:
                nombre = false;
                texte_champ = lu ? static_cast<const char*>(lu) : "";
                break;
            default:
                break;
            }
        }
        // One true comparison is enough: "V,62,=,1,3" passes for 1 or 3. With '/', the value has
        // to differ from only one of those listed.
        while (const char* w = LitValeurLisp()) {
            const bool vrai = nombre ? compare(operateur, valeur, fundal::atofC(w))
                                     : compare(operateur, compare_texte(texte_champ.c_str(), w), 0);
            if (vrai) {
                r = 1;
                break;
            }
        }
        break;
    }
    case 'v': {
        const char* a = LitValeurLisp();
        const std::string t = a ? a : "";
        const char* b = LitValeurLisp();
        r = STR::Teste_ASCII(t.c_str(), b ? b : "", ",*~?") ? 1 : -1;
        break;
    }
    default:
        r = 0;
        break;
    }
    // r is 1 for success, -1 for failure and 0 for an unknown letter, which never skips. "C.-2"
    // that succeeds gives 1 * -2, so two items are skipped. The loop stops on the last skipped
    // item and Traite then moves to the one after it.
    if (r * n < 0)
        for (int k = std::abs(n); k > 0; --k)
            if (ItemSuivant() == -1) break;
    return 1;
}

// --- Another element's string.
int CWauUserTraite::cmdAutre()
{
    if (!courant) return 1;
    const char* o = LitValeur();
    const std::string options = majuscules(o ? o : "");
    int genre = 0;
    const char* s = e_nom_style(courant, &genre);
    const std::string style = s ? s : "";
    // The letters override the entity's own kind, and with several the later test wins. C then
    // changes 6 to 1007 and 2 to 1008.
    if (options.find('L') != std::string::npos) genre = 6;
    if (options.find('S') != std::string::npos) genre = 2;
    if (options.find('E') != std::string::npos) genre = 1;
    if (options.find('C') != std::string::npos) {
        if (genre == 6) genre = 1007;
        else if (genre == 2) genre = 1008;
    }
    if (genre == 0) return 1;
    const char* v = LitValeur();
    std::string nom = v ? v : "", zone;
    // "MUR|COTE" means zone COTE of the element MUR.
    const size_t barre = nom.find('|');
    if (barre != std::string::npos) {
        zone = nom.substr(barre + 1);
        nom.resize(barre);
    }
    // M also gives the entity the new style name, cut at 31 characters. It needs a name in the
    // string, hence the test before the default is filled in.
    if (!nom.empty() && options.find('M') != std::string::npos)
        ecrit_chaine(courant, code_style(courant), nom.substr(0, 31));
    if (nom.empty()) nom = style;
    if (zone.empty() && contexte) zone = contexte->zone_defaut;
    if (!contexte) return 1;
    const wau_jeu* j = contexte->jeu ? contexte->jeu : jeu;
    CWauElement* el = j ? wau_cherche(j, genre, nom.c_str(), 0) : nullptr;
    if (!el) return 1;
    // This text is owned here: each way out must either free it or pass it to adopte.
    char* valeur = wau_zone_valeur(el->zones, zone.c_str());
    if (!valeur || !std::strchr(valeur, '!')) {
        std::free(valeur);
        return 1;
    }
    // Read now because the values still come from the old text, which is about to be replaced.
    const char* l = LitValeur();
    const std::string label = l ? l : "";
    // Two styles can call each other without end, so replacements have their own limit.
    if (++changements_ > limite_r) {
        std::free(valeur);
        epuise("R");
        return 0;
    }
    if (options.find('I') != std::string::npos) {
        const char* t = texte();
        const char* debut = item_ ? item_ : position();
        const char* suite = position() ? std::strchr(position(), '!') : nullptr;
        std::string neuf(t, static_cast<size_t>(debut - t));
        const size_t depart = neuf.size();
        const char* accolade = std::strchr(valeur, '}');
        neuf.append(valeur, accolade ? static_cast<size_t>(accolade - valeur) : std::strlen(valeur));
        if (suite) neuf += suite;
        char* copie = strdup(neuf.c_str());
        // The new text is complete before the old one is freed, and the place to resume is kept as
        // an offset because the buffer has changed.
        adopte(copie);
        repositionne(copie + depart, 0);
        std::free(valeur);
    } else {
        adopte(valeur);
    }
    if (!label.empty()) {
        // Shares its count with the G command, and the search runs in the new text.
        if (++sauts_ > limite_sauts) {
            epuise("sauts");
            return 0;
        }
        if (!cherche_label(label.c_str())) _print("\nLabel:%s Innexistant", label.c_str());
    }
    return 1;
}

// --- Debug pause.
int CWauUserTraite::cmdPause()
{
    dpri("\n****************************************************************\n");
    if (courant) e_simp(courant);
    for (;;) {
        std::u16string reponse;
        const int r = cad::getString(true, u"\n", reponse, 1000);
        // Cancelling ends the whole run and an empty answer resumes it; after anything else the
        // prompt comes back.
        if (r == cad::RTCAN) return -1;
        if (r != cad::RTNORM) continue;
        const std::string t = sys::fromUtf16(reponse);
        if (t.empty()) return 1;
        if (t == "?") {
            dpri("\n'SVAENT' = [ANAME] de l'entité origine du traitement ;");
            dpri("\n'SVENT' = [ANAME] de l'entité en cours de traitement (forme interne) ;");
            dpri("\nCANCEL pour tout arrèter\n Vide pour continuer ;");
            dpri("\n(Lisp_Commande ...) pour commande Autolisp ;");
            dpri("\n!LispVariable");
            dpri("\nAcadCommand");
            continue;
        }
        if (t[0] == '(' || t[0] == '!') {
            cad::ResBuf* a = cad::newRbString(cad::RTSTR, u"C:EXeval");
            // The '!' is dropped so that the bare variable name is what gets evaluated.
            a->rbnext = cad::newRbString(cad::RTSTR, sys::toUtf16(t[0] == '!' ? t.substr(1) : t));
            cad::ResBuf* res = nullptr;
            cad::invoke(a, &res);
            cad::relRb(a);
            if (res) cad::relRb(res);
            continue;
        }
        // The added newline validates the command as if it had been typed.
        cad::runCommandText(reponse + u"\n");
    }
}

// --- Message box.
int CWauUserTraite::cmdMessage()
{
    const char* v = LitValeur();
    std::string t = v && *v ? v : "#Problème de traitement sur une entité";
    // A text starting with '#', the default one included, also passes the current entity to e_simp
    // before the box appears.
    if (t[0] == '#' && courant) e_simp(courant);
    const int r = sys::messageBox(0, t, "Tavik", sys::MB_ABORTRETRYIGNORE);
    // Only Abort stops the run; Retry and Ignore both continue with the next item.
    return r == sys::IDABORT ? -2 : 1;
}

// --- Allow-lists of the calls out.
namespace {

bool dans_liste(const char* cle, const char* nom)
{
    if (!nom || !*nom) return false;
    char liste[2000] = {};
    // A missing or empty list allows nothing.
    if (DOS::Gets_ini("TAVIK", "WAUUSER", "LR", cle, liste, sizeof liste) < 1) return false;
    const std::string n = majuscules(nom);
    std::string t = majuscules(liste);
    size_t debut = 0;
    while (debut <= t.size()) {
        size_t fin = t.find_first_of(",; ", debut);
        if (fin == std::string::npos) fin = t.size();
        // Whole entries are compared in upper case, so "CAL" does not match "CALC". In "A; B" the
        // blank after ';' yields an empty piece, which never matches because an empty name was
        // refused above.
        if (t.compare(debut, fin - debut, n) == 0 && fin - debut == n.size()) return true;
        debut = fin + 1;
    }
    return false;
}

}  // namespace

// Each kind of call has its own list, so a name allowed for LISP is not thereby allowed for BASIC.
bool user_lisp_autorise(const char* nom) { return dans_liste("LISP", nom); }
bool user_basic_autorise(const char* nom) { return dans_liste("BASIC", nom); }
