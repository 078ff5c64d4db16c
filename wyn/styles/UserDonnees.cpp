// User commands on entity data, calls out and emission: A, O, p, x, X, Y,
// Z, El, b, e, f, s.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Attributs.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/Cadre.h"
#include "wyn/styles/CWauUserTraite.h"
#include "wyn/styles/UserInterne.h"
#include "wyn/vectorbase/XData.h"

using namespace wauuser;

// --- The current entity among the attributes and the slots.
int CWauUserTraite::cmdAttribut()
{
    // Looks for the tag among the attributes that directly follow the head insert. The first
    // match, case ignored, becomes the current entity, or is dropped when the second value starts
    // with E. With no match the current entity stays as it was.
    if (!de_type(tete, T_INSERT) || !entite(tete)) return 1;
    const char* t = LitValeur();
    const std::string tag = t ? t : "";
    const char* m = LitValeur();
    const bool efface = m && (m[0] == 'E');
    Oublie(&derive, 3);
    for (_UENT* a = tete->suivant; entite(a) && a->type == T_ATTRIB; a = a->suivant) {
        if (strcasecmp(chaine(a, 2), tag.c_str()) != 0) continue;
        if (efface) {
            // Oublie gets a copy of the pointer, and the break below leaves the loop before
            // a->suivant would be read from the dropped record.
            _UENT* x = a;
            Oublie(&x, 1);
        } else {
            courant = a;
        }
        break;
    }
    return 1;
}

// Makes r the head and takes ownership of it, freeing the head owned before. Passing the head
// already owned frees nothing.
void CWauUserTraite::prend_tete(_UENT* r)
{
    _UENT* ancien = tete_propre_;
    tete = r;
    tete_propre_ = r;
    if (ancien && ancien != r) {
        // courant and derive are cleared before the release so that neither keeps pointing at the
        // freed head.
        if (courant == ancien) courant = nullptr;
        if (derive == ancien) derive = nullptr;
        e_libere(&ancien);
    }
}

int CWauUserTraite::cmdSlots()
{
    const char* v = LitValeur();
    const std::string t = v ? v : "";
    // A letter and a whole number address a slot, numbered from 1: S3 works on sauves[2]. S saves
    // the current entity, E empties the slot, R and r recall it. The length test also keeps an
    // empty text out of strchr, which would match its NUL.
    if (t.size() >= 2 && std::strchr("SERr", t[0]) && STR::Entier(t.c_str() + 1)) {
        const int n = std::atoi(t.c_str() + 1);
        if (n < 1 || n > SLOTS) return 1;
        _UENT*& s = sauves[n - 1];
        switch (t[0]) {
        case 'S':
            if (s) e_libere(&s);
            // The slot owns a copy, so later changes to the current entity do not reach it. Saving
            // with no current entity just leaves the slot empty.
            if (courant) s = entite(courant) ? e_scopie(nullptr, courant, 3) : e_copie(nullptr, courant, 3);
            break;
        case 'E':
            if (s) e_libere(&s);
            break;
        default: {
            if (!s) return 1;
            // R drops the current entity before the recall, while r leaves it alone.
            if (t[0] == 'R' && courant) Oublie(&courant, 3);
            // The slot's content is copied again rather than handed over, so one slot can be
            // recalled many times.
            _UENT* copie = e_scopie(nullptr, s, 3);
            if (!copie) return 1;
            derive = nullptr;
            // courant is set after this call, because prend_tete may clear it while freeing the
            // old head.
            prend_tete(copie);
            courant = copie;
            break;
        }
        }
        return 1;
    }
    // Any other text goes back to the head as current entity; one starting with DEL drops the
    // current entity first.
    Oublie(&derive, 3);
    if (commence_par(t.c_str(), "DEL", true) && courant) Oublie(&courant, 3);
    courant = tete;
    return 1;
}

// --- Fields and properties.
int CWauUserTraite::cmdProprietes()
{
    if (genre_courant != 1 || !entite(courant)) return 1;
    _UENT* c = courant;
    const char* v = LitValeur();
    if (v && *v) {
        const std::string valeur = v;
        const std::string ancien = chaine(c, 8);
        // Group 8 may hold a prefix ending at the first '$'. i is where the name proper starts: 2
        // in "A$B", 0 when there is no '$'.
        const size_t dollar = ancien.find('$');
        const size_t i = dollar == std::string::npos ? 0 : dollar + 1;
        std::string nouveau = ancien;
        // Byte 167 at the start of the name proper locks it: the byte is removed and bit 16 of
        // group 71 is set. The value given is ignored this time, and on later calls for as long as
        // the bit stays set.
        if (i < ancien.size() && static_cast<unsigned char>(ancien[i]) == 167) {
            nouveau.erase(i, 1);
            ecrit_court(c, 71, court(c, 71) | 16);
        } else if (!(court(c, 71) & 16)) {
            // "*" lets e_wau_applique work out the field and reads the result back; "-" empties
            // it; anything else is taken as the new name.
            if (valeur == "*") {
                e_wau_applique(c, jeu, 2);
                nouveau = chaine(c, 8);
            } else if (valeur == "-") {
                nouveau.clear();
            } else {
                nouveau = valeur;
            }
        }
        // With prefixe at 0 the old prefix is put back unless the new name brings its own '$'.
        // "A$B" with value "C" becomes "A$C", and with "-" it becomes "A$".
        if (prefixe == 0 && dollar != std::string::npos && dollar > 0 && nouveau.find('$') == std::string::npos)
            nouveau = ancien.substr(0, dollar + 1) + nouveau;
        ecrit_chaine(c, 8, nouveau.substr(0, 63));
    }
    std::int16_t couleur = 0;
    if (LitShort(&couleur) == 1) ecrit_court(c, 62, couleur);
    const char* l = LitValeur();
    if (l && *l) {
        // "-" empties group 6, while "*" or a missing value leaves it unchanged.
        if (std::strcmp(l, "-") == 0) ecrit_chaine(c, 6, "");
        else if (std::strcmp(l, "*") != 0) ecrit_chaine(c, 6, std::string(l).substr(0, 31));
    }
    return 1;
}

// The code's number picks the kind of value: text, point, real or integer. For the first three, a
// negative code also passes the value to e_swrite; for integers it extends the change along the
// chain.
int CWauUserTraite::cmdChamp()
{
    if (!vivant(courant)) return 1;
    const char* v = LitValeur();
    if (!v || !*v) return 1;
    _UENT* c = courant;
    // p followed by n copies group n of the principal entity into group m of the current one. m
    // defaults to n, and nothing is written when the two codes have different value types.
    if (v[0] == 'p') {
        const int n = std::atoi(v + 1);
        int m = 0;
        LitInt(&m);
        if (m == 0) m = n;
        _UENT* principal = EntitePrincipale(c);
        const void* lu = vivant(principal) ? e_read(principal, n) : nullptr;
        if (lu && dxf_code_type(n) == dxf_code_type(m)) e_write(c, m, lu);
        return 1;
    }
    const int n = std::atoi(v);
    const int a = std::abs(n);
    if (a < 10 || a == 822 || a == 1000) {
        const char* t = LitValeur();
        const std::string texte = t ? t : "";
        e_write(c, a, texte.c_str());
        if (n < 0) e_swrite(c, a, texte.c_str());
        return 1;
    }
    if (a >= 10 && a <= 19) {
        const int t = dxf_code_type(a);
        const void* lu = t == cad::RTPOINT || t == cad::RT3DPOINT ? e_read(c, a) : nullptr;
        if (!lu) return 1;
        double p[3];
        std::memcpy(p, lu, sizeof p);
        // Each coordinate goes through its own ModifieValeur call, in the order x, y, z.
        for (double& x : p) ModifieValeur(&x);
        e_write(c, a, p);
        if (n < 0) e_swrite(c, a, p);
        return 1;
    }
    if (a >= 20 && a <= 59) {
        const void* lu = code_reel(a) ? e_read(c, a) : nullptr;
        if (!lu) return 1;
        double x;
        std::memcpy(&x, lu, sizeof x);
        ModifieValeur(&x);
        e_write(c, a, &x);
        if (n < 0) e_swrite(c, a, &x);
        return 1;
    }
    if (a >= 60 && a <= 99 && code_entier(a)) {
        // The reading position is kept because every record in the chain must be changed by the
        // same modifier. Without the return to it, the second record would go on reading past the
        // modifier.
        const char* debut = position();
        const int etat0 = etat();
        for (_UENT* r = c; vivant(r) && r->genre != 0 && r->type != T_SEQEND; r = r->suivant) {
            // Each record after the first costs an item: a chain grown
            // inside a loop cannot make the run's walks quadratic.
            if (r != c && ++items_ > limite_items) {
                epuise("items");
                break;
            }
            repositionne(debut, etat0);
            const void* lu = e_read(r, a);
            if (lu) {
                // The value through a double, back in the record's width.
                auto modifie = [&](auto valeur) {
                    std::memcpy(&valeur, lu, sizeof valeur);
                    double x = valeur;
                    ModifieValeur(&x);
                    // A result outside the group's width keeps its nearest
                    // bound: the plain conversion is undefined there.
                    using T = decltype(valeur);
                    // The bounds are those of the group's own width: in a 16-bit group 40000 is
                    // stored as 32767, and a result that is not a number becomes 0.
                    constexpr double bas = std::numeric_limits<T>::min();
                    constexpr double haut = std::numeric_limits<T>::max();
                    valeur = std::isnan(x) ? T{0} : x <= bas ? std::numeric_limits<T>::min()
                                           : x >= haut ? std::numeric_limits<T>::max()
                                                       : static_cast<T>(x);
                    e_write(r, a, &valeur);
                };
                if (dxf_code_type(a) == cad::RTLONG)
                    modifie(std::int32_t{});
                else
                    modifie(std::int16_t{});
            }
            // A code that is not negative changes the current record only.
            if (n >= 0) break;
        }
    }
    return 1;
}

// quoi selects the work: X copies the value under a key into a LISP symbol, Y writes a value under
// a key, and Z does so under a named application. An empty key does nothing, but an empty value is
// still passed on.
int CWauUserTraite::cmdXdata(int quoi)
{
    if (!entite(courant)) return 1;
    if (quoi == 'X') {
        const char* k = LitValeurLisp();
        const std::string cle_xd = k ? k : "";
        const char* s = LitValeur();
        const std::string symbole = s ? s : "";
        if (cle_xd.empty() || symbole.empty()) return 1;
        const XdCle* item = xd_lit(courant, cle_xd.c_str());
        // A key that is not found sets the symbol to an empty string, so it does not keep the
        // value of an earlier entity.
        cad::ResBuf* rb =
            cad::newRbString(cad::RTSTR, sys::toUtf16(item && item->valeur ? item->valeur : ""));
        cad::putSym(sys::toUtf16(symbole), rb);
        cad::relRb(rb);
        return 1;
    }
    std::string appli;
    // Z carries the application name ahead of the key, so it has to be read before the values both
    // forms share.
    if (quoi == 'Z') {
        const char* a = LitValeurLisp();
        appli = a ? a : "";
        if (appli.empty()) return 1;
    }
    const char* k = LitValeurLisp();
    const std::string cle_xd = k ? k : "";
    const char* v = LitValeurLisp();
    const std::string valeur = v ? v : "";
    if (cle_xd.empty()) return 1;
    if (quoi == 'Y') xd_ecrit(courant, cle_xd.c_str(), valeur.c_str());
    else xd_ecrit_appli(courant, appli.c_str(), cle_xd.c_str(), valeur.c_str());
    return 1;
}

// --- Calls out.
int CWauUserTraite::cmdLisp()
{
    const char* v = LitValeur();
    if (!v || !*v) return 1;
    const std::string nom = v;
    // The name is checked before anything is built or called. A refusal prints a message and still
    // returns 1, like the other exits.
    if (!user_lisp_autorise(nom.c_str())) {
        _print("\n!El=%s : fonction LISP non autorisee", nom.c_str());
        return 1;
    }
    // Without a current entity the function receives a zero handle. Otherwise eh_maj_courant runs
    // on the handle before the call.
    ent_handle h = {0, 0};
    if (courant) {
        eh_pose(h, courant);
        eh_maj_courant(h);
    }
    cad::ResBuf* a = cad::newRbString(cad::RTSTR, sys::toUtf16(nom));
    // The call list is the function's name followed by one entity argument. The result is not
    // used, but it still has to be released.
    a->rbnext = cad::rbName(cad::RTENAME, h);
    cad::ResBuf* r = nullptr;
    cad::invoke(a, &r);
    cad::relRb(a);
    if (r) cad::relRb(r);
    return 1;
}

int CWauUserTraite::cmdBasic()
{
    const char* v = LitValeur();
    if (!v || !*v) return 1;
    const std::string nom = v;
    int statut = 0;
    LitInt(&statut);
    if (!user_basic_autorise(nom.c_str()) || b2c_fonc_risque(nom.c_str())) {
        _print("\n!b=%s : fonction BASIC non autorisee", nom.c_str());
        return 1;
    }
    // The argument buffer starts with an 8-byte area for the entity's key. The values follow from
    // byte 8, packed without separators.
    unsigned char tampon[VALEUR_MAX + 1] = {};
    b2c_rec_cle(courant, tampon);
    size_t n = 8;
    while (const char* w = LitValeur()) {
        // Empty values are skipped and hold no place in the buffer, so the ones after them move
        // up.
        if (!*w) continue;
        const size_t lg = std::strlen(w);
        // A value is a number only if STR::Num covers its whole length and it contains a digit, so
        // a lone "-" is passed as text.
        const bool nombre = static_cast<size_t>(STR::Num(w, 0)) == lg && std::strpbrk(w, "0123456789");
        unsigned char octets[8];
        size_t k = 0;
        if (!nombre) {
            k = lg;
        } else if (!std::strchr(w, '.')) {
            // A number without a point travels as two bytes, high byte first: 300 becomes 1 and
            // 44. Only the low 16 bits are kept.
            const int e = std::atoi(w);
            octets[0] = static_cast<unsigned char>((e >> 8) & 0xFF);
            octets[1] = static_cast<unsigned char>(e & 0xFF);
            k = 2;
        } else {
            // A number with a point is passed as the 8 bytes of a double in the machine's own
            // order.
            const double d = fundal::atofC(w);
            std::memcpy(octets, &d, sizeof d);
            k = 8;
        }
        // One byte is kept free so that a zero follows the last value; the n + 1 passed to
        // c_wynfunc counts it. Arguments that do not fit cancel the call instead of being cut.
        if (n + k + 1 > sizeof tampon) {
            _print("\n!b=%s : arguments trop longs (%d octets au plus)", nom.c_str(), VALEUR_MAX);
            return 1;
        }
        std::memcpy(tampon + n, nombre ? octets : reinterpret_cast<const unsigned char*>(w), k);
        n += k;
    }
    unsigned char sortie[200] = {};
    c_wynfunc(nom.c_str(), &statut, tampon, static_cast<int>(n + 1), sortie, sizeof sortie);
    return 1;
}

// --- Emission and targets.
int CWauUserTraite::cmdEmet()
{
    _UENT* c = courant;
    if (!entite(c)) return 1;
    const char* v = LitValeur();
    std::string nom = v ? v : "";
    switch (c->type) {
    case T_INSERT: {
        // A leading '+' emits the insert together with the records that follow it; without it the
        // insert goes out alone. "+ABC" sets group 2 to "ABC" and keeps the chain.
        const bool garde = !nom.empty() && nom[0] == '+';
        if (garde) nom.erase(0, 1);
        if (!nom.empty()) ecrit_chaine(c, 2, nom.substr(0, 31));
        if (garde) {
            TraiteEntite(c, cible, option, nullptr);
            break;
        }
        // To go out alone, the insert is cut from its chain and its attribute flag is cleared for
        // the length of the call. The three fields must be put back afterwards, or the rest of the
        // chain would be lost to the commands that follow. A new name in group 2 does stay.
        _UENT* suite = c->suivant;
        _UENT* proprio = c->proprio;
        const std::int16_t a66 = c->e.c66;
        c->e.c66 = 0;
        c->suivant = nullptr;
        c->proprio = c;
        TraiteEntite(c, cible, option, nullptr);
        c->suivant = suite;
        c->proprio = proprio;
        c->e.c66 = a66;
        break;
    }
    case T_TEXT:
    case T_ATTRIB: {
        // The text is emitted from a copy, an attribute being turned into a text first, so the
        // style and sizes set here do not touch the current entity.
        _UENT* t = c->type == T_ATTRIB ? e_vers_texte(nullptr, c) : e_copie(nullptr, c, 3);
        if (!t) return 1;
        if (!nom.empty()) ecrit_chaine(t, 7, nom.substr(0, 31));
        double h = 0, l = 0;
        if (LitDouble(&h) == 1) ecrit_reel(t, 40, h);
        // The second number is a width and is stored as a ratio to the height: height 2.5 and
        // width 2 give 0.8. If either is zero or missing, group 41 keeps its value.
        if (LitDouble(&l) == 1 && l != 0 && h != 0) ecrit_reel(t, 41, l / h);
        TraiteEntite(t, cible, option, nullptr);
        e_libere(&t);
        break;
    }
    case T_LINE:
    case T_CIRCLE:
    case T_ARC:
    case T_POLYLINE:
    case T_3DFACE:
    case T_TAVIKPOLY: {
        // A leading '-' is dropped, so "-" alone leaves group 6 as it is. Unlike the text case,
        // changes here are made on the current entity itself and remain.
        if (!nom.empty() && nom[0] == '-') nom.erase(0, 1);
        if (!nom.empty()) ecrit_chaine(c, 6, nom.substr(0, 31));
        double l = 0;
        if (LitDouble(&l) == 1 && l > 0) {
            for (int code : {40, 41}) {
                e_write(c, code, &l);
                e_swrite(c, code, &l);
            }
        }
        std::string opts;
        // Only polylines read an options value. When it is missing or empty the context's default
        // is used, or an empty text if there is no context.
        if (c->type == T_POLYLINE || c->type == T_TAVIKPOLY) {
            const char* o = LitValeur();
            opts = o && *o ? o : contexte ? contexte->option_defaut : "";
        }
        TraiteEntite(c, cible, option, opts.c_str());
        break;
    }
    default:
        TraiteEntite(c, cible, option, nullptr);
        break;
    }
    return 1;
}

namespace {

// A target name made a file-name token: no folder, drive or parent.
std::string nom_fichier(const std::string& nom)
{
    const size_t s = nom.find_last_of("/\\:");
    std::string t = s == std::string::npos ? nom : nom.substr(s + 1);
    // Names such as "." and ".." become empty, which cmdCible reports as an error. "a/b:plan" is
    // reduced to "plan".
    if (t.find_first_not_of('.') == std::string::npos) t.clear();
    return t;
}

}  // namespace

int CWauUserTraite::cmdCible()
{
    if (!contexte) return 1;
    const char* v = LitValeur();
    if (!v || !*v) return 1;
    const std::string valeur = v;
    // The initial target is restored first, so the exits below that find no usable name leave the
    // output going there rather than to the previous target.
    if (cible_initiale) cible = cible_initiale;
    if (strcasecmp(valeur.c_str(), "#err") == 0) {
        cible = contexte->cible_erreur ? contexte->cible_erreur : cible_initiale;
        return 1;
    }
    if (valeur == "#0") {
        cible = cible_initiale;
        return 1;
    }
    std::string nom;
    if (valeur[0] == '#') {
        const int code = std::atoi(valeur.c_str() + 1);
        // "#1000|key" takes the name from the entity's extended data under that key; another
        // number after '#' takes it from that group of the current entity.
        if (code == 1000) {
            if (!courant) return 1;
            const size_t barre = valeur.find('|');
            const std::string k = barre == std::string::npos ? "" : valeur.substr(barre + 1);
            const XdCle* item = k.empty() ? nullptr : xd_lit(courant, k.c_str());
            nom = item && item->valeur ? item->valeur : "";
        } else {
            const void* lu = courant ? e_read(courant, code) : nullptr;
            const char* t = lu ? dxf_code_texte(code, lu) : nullptr;
            nom = t ? t : "";
        }
    } else if (STR::Entier(valeur.c_str()) && std::atoi(valeur.c_str()) > 0) {
        // Number targets are normalised, so "7" and "007" share one target. The \x01 in front
        // keeps them apart from a text "7" read from a group.
        nom = "\x01" + std::to_string(std::atoi(valeur.c_str()));
    } else {
        nom = valeur;
    }
    // Names read from the drawing pass through the same reduction as those written in the command,
    // so it has to come after all the branches.
    nom = nom_fichier(nom);
    if (nom.empty()) {
        char ligne[600];
        std::snprintf(ligne, sizeof ligne, "\n****La Commande 'f=%s' Pose Problème", valeur.c_str());
        contexte->rapport += ligne;
        ++contexte->erreurs;
        if (entite(courant)) {
            ecrit_court(courant, 62, COULEUR_ERREUR);
            ++contexte->marquees;
        }
        return 1;
    }
    // Names are compared without case, and a known one reuses its database, so entities sent to
    // the same name end up together.
    for (auto& nc : contexte->cibles)
        if (strcasecmp(nc.first.c_str(), nom.c_str()) == 0) {
            cible = nc.second;
            return 1;
        }
    cad::Database* n = contexte->cible(0, contexte->modele.c_str());
    // The new database is registered under its name, so the next command with that name finds it
    // instead of asking the context for another.
    contexte->cibles.insert(contexte->cibles.begin(), {nom, n});
    cible = n;
    return 1;
}

int CWauUserTraite::cmdAttributsTextes()
{
    if (!entite(tete) || tete->type != T_INSERT) return 1;
    int m = 0;
    // A positive m treats all the attributes following the head; a negative one treats only the
    // current entity. The units digit 2 copies the tag into group 7, and a size below 10 converts
    // to text: 2 does both, 12 only the tag, 1 only the conversion.
    if (LitInt(&m) != 1 || m == 0) return 1;
    _UENT* avant = reference;
    // The head serves as reference while its attributes are emitted. The early returns all come
    // before this line, so the old reference is restored on every path.
    reference = tete;
    _UENT* a = m > 0 ? tete->suivant : courant;
    while (entite(a) && a->type == T_ATTRIB) {
        _UENT* copie = e_copie(nullptr, a, 3);
        if (!copie) break;
        // This must come before the conversion below, while group 2 of the copy still holds the
        // attribute's tag.
        if (std::abs(m) % 10 == 2) ecrit_chaine(copie, 7, std::string(chaine(copie, 2)).substr(0, 31));
        if (std::abs(m) < 10) e_vers_texte(copie, copie);
        TraiteEntiteDefaut(copie, cible, option);
        // Only the copy is changed and freed, so the original chain stays intact and a->suivant
        // can still be followed.
        e_libere(&copie);
        if (m < 0) break;
        a = a->suivant;
    }
    reference = avant;
    return 1;
}
