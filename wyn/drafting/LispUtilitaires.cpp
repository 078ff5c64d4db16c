/*
 * Handlers that LISP calls, plus two test commands. A handler takes its arguments in order with
 * arg_lu or arg_prend, does its work through the host, vector base or entity record services, and
 * answers through a return call; a plain return of 1 without one leaves no value. Optional
 * arguments keep the defaults set before they are read, so the reading order is part of each
 * function's interface. The test entries first pass through refuse_hors_debug.
 */
#include "wyn/drafting/LispUtilitaires.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Selection.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/drafting/Messages.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/LispCanaux.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/BaseLisp.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

std::uint8_t niveau_message = 1;

namespace {

bool mode_debug()
{
    int v = 0;
    // The setting must both be read and equal 1; any other outcome means off.
    return geti_ini("TAVIK", "ACAD", "LR", "Debug", &v) > 0 && v == 1;
}

// True means the caller must stop; the message is already printed.
bool refuse_hors_debug()
{
    if (mode_debug()) return false;
    _print("\nFonction de test (réglage Debug)");
    return true;
}

// The record of an entity-name argument when it names an in-memory entity
// record of kind 1, 2 or 4; kind out with eh_valide's answer.
_UENT* record_entite(const arg_valeur& a, int* genre = nullptr)
{
    int g = 0;
    void* r = lisp_record(a.type, a.v, &g);
    // Given out even when the result is null, which lets S_AFFICHE go on to the vector base kinds
    // without a second lookup.
    if (genre) *genre = g;
    return g == 1 || g == 2 || g == 4 ? static_cast<_UENT*>(r) : nullptr;
}

// A text argument converted in place by conversion, returned as a string.
int texte_converti(int (*conversion)(char*))
{
    const arg_valeur a = arg_lu();
    if (!a.texte()) return lisp_erreur_arg();
    // The conversion works inside this copy, so it may shorten the text but must not write past
    // its length. The answer is read up to the first terminator.
    std::string t = a.t();
    conversion(t.data());
    return cad::retStr(sys::toUtf16(t.c_str()));
}

int vc_imprime(void* x, int mode)
{
    const int n = vc_dump(x, mode);
    if (niveau_message != 0) _print("\n%d vecteurs affichés", n);
    return n;
}

}  // namespace

int S_WYN()
{
    if (refuse_hors_debug()) return cad::retNil();
    for (int i = 0; i < 100; ++i) {
        cad::ResBuf p{};
        p.restype = cad::RT3DPOINT;
        p.resval.rpoint[0] = 9000.0;
        p.resval.rpoint[1] = 20000.0;
        p.resval.rpoint[2] = 123.45;
        // The zeroed node has no successor, so each call passes a list of exactly one point.
        cad::commandS(&p);
    }
    return 1;
}

int S_VCANALYS()
{
    const arg_valeur a = arg_lu();
    // Tested first: no argument or nil analyses with all three selectors null. Otherwise just one
    // selector is filled: an integer is looked up as a project, an entity name gives a record
    // whose kind, Q or R, decides the cast.
    if (a.type == cad::RTNIL || a.type == cad::RTNONE || !a.v)
        return cad::retReal(static_cast<double>(vcanalys(nullptr, nullptr, nullptr)));
    if (a.entier()) return cad::retReal(static_cast<double>(vcanalys(nullptr, nullptr, prj_cherche(a.i()))));
    int genre = 0;
    void* x = lisp_record(a.type, a.v, &genre);
    if (genre <= 0) return lisp_erreur_arg();
    if (genre == 'Q') return cad::retReal(static_cast<double>(vcanalys(static_cast<Couche*>(x), nullptr, nullptr)));
    if (genre == 'R')
        return cad::retReal(static_cast<double>(vcanalys(nullptr, static_cast<Application*>(x), nullptr)));
    // Reached by a valid record of another kind, whereas a kind of zero or less is an argument
    // error above.
    return vc_err_arg(8182);
}

int S_VCIMP()
{
    const arg_valeur a = arg_lu();
    void* x = vc_arg_lisp(a.type, a.v);
    // Two marker values stand for a missing or wrongly typed argument. They are sorted out before
    // the null test and must never reach vc_imprime as pointers.
    if (x == VC_ARG_ABSENT || x == VC_ARG_TYPE) return lisp_erreur_arg();
    if (!x) return vc_err_arg(8182);
    int mode = 0;
    arg_valeur m;
    // Accepts an integer or a real, the latter cut to its whole part; without a number the mode
    // stays 0.
    if (arg_prend(m, [](const arg_valeur& v) { return v.nombre(); })) mode = static_cast<int>(m.n());
    return cad::retReal(vc_imprime(x, mode));
}

int S_AFFICHE()
{
    const arg_valeur a = arg_lu();
    if (a.type != cad::RTENAME || !a.v) return lisp_erreur_arg();
    int genre = 0;
    if (_UENT* r = record_entite(a, &genre)) {
        e_simp(r);
        return cad::retT();
    }
    // No entity record, but the kind is still known: the vector base kinds are listed instead. Any
    // other name answers nil.
    if (genre == 'Q' || genre == 'R') {
        vc_imprime(lisp_record(a.type, a.v), 0);
        return cad::retT();
    }
    return cad::retNil();
}

int S_CHRONO()
{
    int mode = 1;
    arg_valeur a;
    if (arg_prend(a, [](const arg_valeur& v) { return v.entier(); })) mode = a.i();
    return cad::retReal(static_cast<double>(chrono(mode)));
}

int S_CLOCK()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Cut to 32 bits, the count starts again from 0 after 4294967296 ms, about 49.7 days. The
    // clock has no fixed origin, so only differences mean something. A real holds the upper half
    // of the range, which a signed integer would turn negative.
    return cad::retReal(static_cast<double>(static_cast<std::uint32_t>(ms.count())));
}

int S_CENTREE()
{
    std::string texte, titre, sujet;
    int maxi = 0, style = 0;
    arg_valeur a;
    if (arg_prend(a, [](const arg_valeur& v) { return v.texte(); })) texte = a.t();
    // A second integer is looked for only after a first one, so the style cannot be given as an
    // integer without the maximum. A real on the next line sets the style alone, or replaces it.
    if (arg_prend(a, [](const arg_valeur& v) { return v.entier(); })) {
        maxi = a.i();
        if (arg_prend(a, [](const arg_valeur& v) { return v.entier(); })) style = a.i();
    }
    if (arg_prend(a, [](const arg_valeur& v) { return v.reel(); })) style = static_cast<int>(a.r());
    // Switches may come in either order and the first argument that is not text ends them. For
    // /TName the title is Name; a text with neither switch is ignored.
    for (a = arg_lu(); a.texte(); a = arg_lu()) {
        const char* t = a.t();
        if ((t[0] == '/') && (t[1] == 'T' || t[1] == 't')) titre = t + 2;
        else if ((t[0] == '/') && (t[1] == 'H' || t[1] == 'h')) sujet = t + 2;
    }
    // The box gives back at most maxi characters, 100,000 (its own limit)
    // when 0.
    const std::size_t place = maxi > 0 ? static_cast<std::size_t>(maxi) : 100000;
    // The starting text is copied in whole before the box cuts it: 20 characters with a maximum of
    // 10 need 21 places, not 11.
    std::vector<char> tampon(std::max(texte.size(), place) + 1);
    std::memcpy(tampon.data(), texte.c_str(), texte.size() + 1);
    const int n = ut_edit_chaine(tampon.data(), maxi, titre.empty() ? nullptr : titre.c_str(),
                                 sujet.empty() ? nullptr : sujet.c_str(), style);
    // A negative answer is a cancel. An empty text gives 0 and is returned as an empty string, so
    // LISP can tell the two apart.
    if (n < 0) return cad::retNil();
    liste_codee* l = liste_new(n + 500);
    liste_ajoute(l, cad::RTSTR, tampon.data(), 0, 0);
    ret_liste(liste_tete(l));
    liste_free(l);
    return 1;
}

int S_ALARM()
{
    int frequence = 5000, duree = 50;
    arg_valeur a;
    if (arg_prend(a, [](const arg_valeur& v) { return v.entier(); })) {
        frequence = a.i();
        // The duration is read only behind a frequency; alone, an integer is always the frequency.
        if (arg_prend(a, [](const arg_valeur& v) { return v.entier(); })) duree = a.i();
    }
    beep_erreur(frequence, duree);
    return 1;
}

int S_CRPRINTF()
{
    ut_saut_ligne();
    return cad::retT();
}

int S_CPAUSE()
{
    std::string t;
    arg_valeur a;
    if (arg_prend(a, [](const arg_valeur& v) { return v.texte(); })) t = a.t();
    ut_alerte(t.c_str(), nullptr);
    return 1;
}

int S_ENDCMDE()
{
    cad::ResBuf fin{};
    fin.restype = cad::RTLE;
    cad::commandList(&fin);
    return 1;
}

int S_CLS()
{
    ut_cls();
    mcls();
    return cad::retVoid();
}

int S_STR9247() { return texte_converti(STR::C92_47); }
int S_STRWIN() { return texte_converti(STR::Win); }
int S_STRDOS() { return texte_converti(STR::Dos); }

int S_BINNUM()
{
    const arg_valeur a = arg_lu();
    if (!a.texte()) return lisp_erreur_arg();
    const std::string t = a.t();
    arg_valeur d;
    const bool entier = arg_prend(d, [](const arg_valeur& v) { return v.entier(); }) && d.i() != 0;
    // Only binary digits: any other character would be read as a 0 or a 1
    // and give a number the text does not write.
    if (t.size() > 32 || t.find_first_not_of("01") != std::string::npos) {
        _print("\nDépassement de capacité (32 caractères maximum)\n");
        beep_erreur();
        return cad::retNil();
    }
    const std::uint32_t v = binaire_lit(t.c_str());
    // As an integer the upper half turns negative: 4294967295 comes back as -1. The default real
    // keeps the full value.
    return entier ? cad::retInt(static_cast<int>(v)) : cad::retReal(static_cast<double>(v));
}

int S_WAITBAR()
{
    // Takes an integer or a real cut to its whole part; false tells the caller that the argument
    // is no number.
    auto valeur = [](const arg_valeur& v, int& n) {
        if (v.entier()) n = v.i();
        else if (v.reel()) n = static_cast<int>(v.r());
        else return false;
        return true;
    };
    const arg_valeur a = arg_lu();
    int n = 0;
    // A leading text is the title and the number must follow it; otherwise the first argument is
    // itself the number.
    if (a.texte()) {
        const std::string titre = a.t();
        if (!valeur(arg_lu(), n)) return lisp_erreur_arg();
        progression(n, titre.c_str());
        return 1;
    }
    if (!valeur(a, n)) return lisp_erreur_arg();
    progression(n, nullptr);
    return 1;
}

int S_GETVARG()
{
    const arg_valeur a = arg_lu();
    if (!a.texte()) return lisp_erreur_arg();
    std::string nom = a.t();
    // Where the environment tells case apart, only variables with upper-case names can be found.
    STR::Majuscules(nom.data());
    const char* v = std::getenv(nom.c_str());
    if (!v) return 1;
    return cad::retStr(sys::toUtf16(v));
}

int S_SETVARG() { return 1; }
int S_ZEISS() { return 1; }

int S_ETESTE()
{
    _UENT* r = record_entite(arg_lu());
    if (!r) return lisp_erreur_arg();
    const arg_valeur e = arg_lu();
    if (!e.texte()) return lisp_erreur_arg();
    const std::string expression = e.t();
    arg_valeur d;
    // With a nonzero integer the test also fills a list. That list is the answer when it holds
    // something; otherwise the plain result is returned, as without the option. The list is freed
    // on both ways out, after ret_liste has used it.
    if (arg_prend(d, [](const arg_valeur& v) { return v.entier(); }) && d.i() != 0) {
        liste_codee* filtre = liste_new(1000);
        const int res = ut_entite_teste(r, expression.c_str(), filtre);
        if (liste_compte(filtre) > 0) {
            ret_liste(liste_tete(filtre));
            liste_free(filtre);
            return 1;
        }
        liste_free(filtre);
        return cad::retInt(res);
    }
    return cad::retInt(ut_entite_teste(r, expression.c_str(), nullptr));
}

int S_WauLayerColor()
{
    const auto* jeu = static_cast<const wau_jeu*>(variables_generales.WAU);
    if (!jeu) {
        _print("\n Pas de wau Courante");
        return 1;
    }
    int modifiees = 0, idem = 0;
    const arg_valeur m = arg_lu();
    // Without a nonzero integer first, no entity is read and the line reports 0 and 0.
    if (m.entier() && m.i() != 0) {
        const int options = m.i() * 2;
        for (arg_valeur a = arg_lu(); a.type == cad::RTENAME && a.v; a = arg_lu()) {
            cad::AdsName nom;
            std::memcpy(nom, a.v, sizeof nom);
            _UENT* r = AutoCAD_lit_e_s(nullptr, nom, 0);
            // An entity that cannot be read enters neither count.
            if (!r) continue;
            // Colour and layer are copied first because the style is applied to the record in
            // place.
            const std::int16_t couleur = r->e.c62;
            const std::string calque = r->e.calque;
            e_wau_applique(r, jeu, options);
            // Only these two are compared: an entity on which the style changes nothing else than
            // other properties counts as IDEM and is not written back.
            if (r->e.c62 == couleur && calque == r->e.calque) {
                ++idem;
            } else {
                e_smod(r);
                ++modifiees;
            }
            e_libere(&r);
        }
    }
    _print("\n %d Entités Modifiées et %d IDEM", modifiees, idem);
    return 1;
}

void WYN()
{
    if (refuse_hors_debug()) return;
    _print("\nMTEXT ? ");
    cad::AdsName ss = {0, 0};
    if (ss_get_filtre("_:S;", ss, 0) < 1) return;
    cad::AdsName nom;
    // Only the first entity of the selection is used.
    if (cad::ssName(ss, 0, nom) == cad::RTNORM) {
        if (_UENT* r = AutoCAD_lit_e_s(nullptr, nom, 1)) {
            for (const int code : {10, 11}) {
                if (auto* p = static_cast<double*>(e_read(r, code))) {
                    // Both points move up by 20 in Y, so 100 becomes 120. The moved record then
                    // goes to e_make, not to e_smod, which S_WauLayerColor uses to change an
                    // entity in place.
                    const double q[3] = {p[0], p[1] + 20.0, p[2]};
                    e_write(r, code, q);
                }
            }
            e_make(r);
            e_libere(&r);
        }
    }
    cad::ssFree(ss);
}

void TBM()
{
    if (refuse_hors_debug()) return;
    double v = 0;
    const int st = cad::getReal(u"test", v);
    char t[40];
    // Shows the status of the prompt; the number typed is not used.
    std::snprintf(t, sizeof t, "res = %d", st);
    sys::messageBox(0, t, "Wyn", sys::MB_OK);
}
