/*
 * Lets LISP free, measure, read, walk, print, move and write back the entity records it holds as
 * handles. A handler takes its arguments in order, turns the handle into a record, calls the
 * channel or polyline function that does the work and wraps the answer for LISP. Handles read
 * through record_arg fail with the argument report already made, so a null there means leaving at
 * once with 0; those read through handle_arg end in nil instead. Results of several values are
 * queued with res_ajoute and sent by ret_pendante. The order number emem_numero_lisp outlives the
 * calls and is shared by the two functions that change it.
 */
#include "wyn/script/LispEntites.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/cad/EntityList.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/SysVars.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Poignees.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/script/LispCanaux.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// The record of the next argument, a handle of a kind the test accepts;
// null (the argument report made) otherwise.
template <class Test>
_UENT* record_arg(Test accepte)
{
    const arg_valeur a = arg_lu();
    int genre = 0;
    void* r = lisp_record(a.type, a.v, &genre);
    // The kind is 0 for anything but a name, so a test starting at 1 refuses it as well. The
    // report is made here and callers must not make a second one.
    if (a.type != cad::RTENAME || !a.v || !accepte(genre)) {
        lisp_erreur_arg();
        return nullptr;
    }
    return static_cast<_UENT*>(r);
}

// Kind 1 only: a sub-entity or a calculation record ends in the argument report.
_UENT* principal_arg()
{
    return record_arg([](int g) { return g == 1; });
}

// An optional short; false when another type came (given back).
bool court_optionnel(int& v)
{
    // On false v keeps what the caller put in it, which is how the callers below get their
    // defaults.
    arg_valeur a;
    if (!arg_prend(a, [](const arg_valeur& x) { return x.entier(); })) return false;
    v = a.i();
    return true;
}

int imprime(bool sous)
{
    // Drawn from kinds 1 to 4, so vector base records are refused with the argument report.
    _UENT* r = record_arg([](int g) { return g >= 1 && g <= 4; });
    if (!r) return 0;
    return cad::retInt(sous ? e_simp(r) : e_imp(r));
}

// Turns the kind in the record's head into words. The head is read first, and the object is cast
// to its full type only once the kind tells which one it is.
std::string description(const void* objet)
{
    const auto* t = static_cast<const rec_marque*>(objet);
    const int g = t->type;
    if (g == 1) {
        const auto* r = static_cast<const _UENT*>(objet);
        const int type = r->type;
        // A type outside the table gives an empty name instead of reading past its end.
        const char* nom = (type >= 0 && type < nb_ent_types) ? ent_types[type].nom : "";
        return std::string("entite normale \"") + nom + "\"";
    }
    if (g == 2) return "entite secondaire \"VERTEX\"";
    if (g == 4) return "entite calcul";
    if (g >= '2' && g <= '7') {
        // The kinds are the character codes '2' to '7', so the index is the distance from '2':
        // kind '4' gives index 2, " ligne".
        static const char* const kVecteurs[] = {" texte", " point", " ligne", " arc", " 3 points", " 4 points"};
        return std::string("vecteur") + kVecteurs[g - '2'];
    }
    if (g >= 100 && g <= 149) return "DXF lecture";
    if (g >= 150 && g <= 170) return "DXF ecriture";
    if (g == 'Q') return std::string("couche '") + static_cast<const Couche*>(objet)->nom + "'";
    if (g == 'R') return std::string("application '") + static_cast<const Application*>(objet)->nom + "'";
    if (g == 'S') return "ligne de vecteurs";
    if (g == 'T') return std::string("projet '") + static_cast<const Projet*>(objet)->titre + "'";
    if (g == 'U') return "base de tri ";
    if (g == 'V') return "ligne de tri";
    if (g == 253) return "liste";
    return "NULL";
}

}  // namespace

int S_EDEL()
{
    _UENT* r = principal_arg();
    if (!r) return 0;
    // The address of the local pointer is passed; r must not be used after this call.
    return cad::retInt(e_libere(&r));
}

int S_ESUP()
{
    _UENT* r = principal_arg();
    if (!r) return 0;
    // A step that is missing or not a number leaves 0.
    double pas = 0;
    arg_valeur a;
    if (arg_prend(a, [](const arg_valeur& x) { return x.nombre(); })) pas = a.n();
    double perimetre = 0;
    const double surface = ent_poly_surface(r, &perimetre, pas, 0);
    if (variables_generales.AID) dpri("\nSuperficie = %f, Périmètre = %f\n", surface, perimetre);
    // LISP gets one value back, the area, so the perimeter travels through USERR1, whatever the
    // help level.
    cad::setVarReal(u"USERR1", perimetre);
    return cad::retReal(surface);
}

int S_LDEL()
{
    const arg_valeur a = arg_lu();
    if (a.type != cad::RTENAME || !a.v) return lisp_erreur_arg();
    int64_t h[2];
    std::memcpy(h, a.v, sizeof h);
    // Only what the registry holds is looked at.
    const auto* t = static_cast<const rec_marque*>(poignee_cherche(h[1], GENRE_POIGNEE_RECORD));
    // The kind must be known to be 253 before the pointer is treated as a list further down; a
    // list without the live mark gets its own message and is not freed.
    if (!t || t->type != 253) {
        dpri("\nCE N'EST PAS UNE LISTE\n");
        beep_erreur();
        return cad::retNil();
    }
    if (t->marque != MARQUE_VIVANT) {
        dpri("\nLISTE INVALIDE\n");
        beep_erreur();
        return cad::retNil();
    }
    const int n = liste_free(const_cast<liste_codee*>(reinterpret_cast<const liste_codee*>(t)));
    dpri("\n%d liste(s) effacée(s)", n);
    return cad::retVoid();
}

int S_QUOI()
{
    const arg_valeur a = arg_lu();
    int64_t adresse = 0;
    // A real is accepted beside a name because the result of this function gives the address as a
    // real. Its fraction is dropped, and numbers below 0x1000 (4096) are not looked up at all.
    if (a.reel()) adresse = static_cast<int64_t>(a.r());
    else if (a.type == cad::RTENAME && a.v) std::memcpy(&adresse, static_cast<const int64_t*>(a.v) + 1, 8);
    else return lisp_erreur_arg();
    // A name is a registry number, never an address: only what the
    // registry holds is read.
    const void* objet = adresse >= 0x1000 ? poignee_cherche(adresse, GENRE_POIGNEE_RECORD) : nullptr;
    // A fresh handle is built around the registry number; eh_maj has to accept it before it can go
    // back to LISP as a name.
    int64_t h[2] = {0, adresse};
    if (!objet || !eh_maj(h)) {
        dpri("\nERREUR : adresse inconnue");
        return cad::retNil();
    }
    const std::string texte = description(objet);
    const double reel = static_cast<double>(adresse);
    const int16_t genre = static_cast<const rec_marque*>(objet)->type;
    res_ajoute(cad::RTENAME, h);
    res_ajoute(cad::RTSTR, texte.c_str());
    res_ajoute(cad::RTREAL, &reel);
    res_ajoute(cad::RTSHORT, &genre);
    return ret_pendante();
}

int S_EREAD()
{
    const arg_valeur c = arg_lu();
    if (!c.entier()) return lisp_erreur_arg();
    const int code = c.i();
    _UENT* r = record_arg([](int g) { return g == 1 || g == 2; });
    if (!r) return 0;
    const void* v = e_read(r, code);
    if (!v) return cad::retNil();
    const int16_t code16 = static_cast<int16_t>(code);
    // Codes 10 to 13 are sent as whole points whatever dxf_code_type says: 11 goes out as a 3D
    // point, while 40 takes the type of the code table.
    const int type = (code >= 10 && code <= 13) ? cad::RT3DPOINT : dxf_code_type(code);
    res_ajoute(cad::RTSHORT, &code16);
    // The dot marker between code and value makes LISP see a dotted pair, not a list of two.
    res_ajoute(cad::RTDOTE, nullptr);
    res_ajoute(type, v);
    return ret_pendante();
}

int S_EPOS()
{
    _UENT* r = record_arg([](int g) { return g == 1 || g == 2; });
    if (!r) return 0;
    int n = 0;
    if (!lisp_arg_entier(n)) return lisp_erreur_arg();
    return lisp_ret_record(e_pos(r, n));
}

int S_EIMP()
{
    return imprime(false);
}

int S_ESIMP()
{
    return imprime(true);
}

int S_EMEMVIDE()
{
    // Without an argument the work starts at 1, and a zero or negative number is raised to 1.
    int n = 1;
    court_optionnel(n);
    if (n < 1) n = 1;
    return cad::retInt(emem_vide(n, 100000));
}

int S_EMEMINUM()
{
    int n = 0;
    court_optionnel(n);
    // With no argument the increment is 0 and the call only reads the number. The sum is cut to 16
    // bits, so 32767 plus 1 comes out as -32768.
    emem_numero_lisp = static_cast<int16_t>(emem_numero_lisp + n);
    return cad::retInt(emem_numero_lisp);
}

int S_EMEMENUM()
{
    int n = 0;
    // Sets the number outright where S_EMEMINUM adds to it; without an argument it is left alone
    // and returned.
    if (court_optionnel(n)) emem_numero_lisp = static_cast<int16_t>(n);
    return cad::retInt(emem_numero_lisp);
}

int S_EMEMLST()
{
    int n = 1;
    court_optionnel(n);
    if (n < 1) n = 1;
    liste_codee* l = emem_liste(n, 100000);
    if (!l) return cad::retNil();
    // Only the entity names go into the pending result; other nodes of the list are passed over.
    // The list belongs to this call and is freed before the result is sent.
    for (cad::ResBuf* e = liste_tete(l); e; e = e->rbnext)
        if (e->restype == cad::RTENAME) res_ajoute(cad::RTENAME, e->resval.rlname);
    liste_free(l);
    return ret_pendante();
}

int S_RIEN()
{
    return cad::retVoid();
}

int S_AGETES()
{
    cad::AdsName nom = {0, 0};
    // One entity is read per call, and an argument that names none gives nil without the argument
    // report.
    if (arg_suivant_entite(nom) != cad::RTENAME) return cad::retNil();
    return lisp_ret_record(AutoCAD_lit_e_s(nullptr, nom, 1));
}

namespace {

// The handle of the next argument and its kind; 0 when it is no handle.
int handle_arg(int64_t h[2])
{
    // Unlike record_arg this makes no report, so the caller chooses between silence and a message
    // of its own.
    const arg_valeur a = arg_lu();
    if (a.type != cad::RTENAME || !a.v) return 0;
    std::memcpy(h, a.v, 2 * sizeof(int64_t));
    return eh_valide(h);
}

int modifie(bool sous)
{
    int64_t h[2];
    const int genre = handle_arg(h);
    if (genre < 1 || genre > 10) return cad::retNil();
    auto* r = static_cast<_UENT*>(eh_record(h));
    if (!r || !(sous ? e_smod(r) : e_mod(r))) return cad::retNil();
    // The handle received goes back unchanged, so LISP can use the result as the record in a
    // further call.
    return ret_name(h, cad::RTENAME);
}

}  // namespace

int S_EMAKE()
{
    int64_t h[2];
    const int genre = handle_arg(h);
    // No handle at all gives a silent nil; a valid handle of another kind gets the message and the
    // beep.
    if (genre == 0) return cad::retNil();
    if (genre != 1) {
        dpri("\nCE N'EST PAS UNE ENTITE VALIDE\n");
        beep_erreur();
        return cad::retNil();
    }
    auto* r = static_cast<_UENT*>(eh_record(h));
    if (!r || e_make(r) != cad::RTNORM) return cad::retNil();
    // The new entity is found as the last one of the drawing, so nothing may be added to the
    // drawing between e_make and this query.
    cad::AdsName dernier = {0, 0};
    if (cad::entLast(dernier) != cad::RTNORM) return cad::retNil();
    return ret_name(dernier, cad::RTENAME);
}

int S_EMOD()
{
    return modifie(false);
}

int S_ESMOD()
{
    return modifie(true);
}

int S_EDEPLACE()
{
    _UENT* r = record_arg([](int g) { return g >= 1 && g <= 10; });
    if (!r) return 0;
    // All three offsets are read and checked before e_deplace runs, so a bad dz leaves the record
    // unmoved.
    double d[3];
    for (double& x : d) {
        const arg_valeur a = arg_lu();
        if (!a.nombre()) return lisp_erreur_arg();
        x = a.n();
    }
    const int n = e_deplace(r, d[0], d[1], d[2]);
    // Only -1 stands for failure; a count of 0 is returned as the integer 0, not as nil.
    if (n == -1) return cad::retNil();
    return cad::retInt(n);
}

int S_EMAJSLV()
{
    const arg_valeur a = arg_lu();
    if (a.type != cad::RTENAME || !a.v) {
        dpri("emajslv ->1er = SSNAME )");
        return cad::retNil();
    }
    int64_t entite[2];
    std::memcpy(entite, a.v, sizeof entite);
    double s = 0, l = 0, v = 0;
    _UENT* poly = nullptr;
    const arg_valeur b = arg_lu();
    // The second argument decides the form. A record supplies area and length by calculation and
    // the value stays 0; a number is the area, and length and value must follow as numbers.
    if (b.type == cad::RTENAME && b.v) {
        int64_t h[2];
        std::memcpy(h, b.v, sizeof h);
        const int genre = eh_valide(h);
        if (genre < 1 || genre > 10) return cad::retNil();
        poly = static_cast<_UENT*>(eh_record(h));
        if (!poly) return cad::retNil();
        s = ent_poly_surface(poly, &l, 0, 0);
    } else {
        if (!b.nombre()) return cad::retNil();
        s = b.n();
        const arg_valeur c = arg_lu();
        const arg_valeur d = arg_lu();
        if (!c.nombre() || !d.nombre()) return cad::retNil();
        l = c.n();
        v = d.n();
    }
    const int drapeaux = e_majslv(entite, s, l, v, 0);
    // The first update tells through bit 256 that a 3D area is wanted. Only then is the polyline
    // opened for surface3D, with 0.01 when bit 512 is set and 1.0 otherwise, and a second update
    // carries the result. The form with three reals has no polyline and skips this.
    if (poly && (drapeaux & 256)) {
        e_contexte_poly ctx{};
        if (e_poly_ouvre(&ctx, poly, 1, nullptr, nullptr) && ctx.objet) {
            const double valeur = ctx.objet->surface3D((drapeaux & 512) ? 0.01 : 1.0);
            e_majslv(entite, 0, 0, 0, valeur);
            e_poly_ferme(&ctx);
        }
    }
    // The low byte of the argument's kind word: the record's kind, or that
    // of the real type code 5001.
    return cad::retInt(poly ? poly->genre : (5001 & 0xFF));
}

int S_EMAJALTI()
{
    int decimales = 0, separateur = 0;
    // The separator comes as a character code: 44 is a comma, 46 a point.
    if (!lisp_arg_entier(decimales) || !lisp_arg_entier(separateur)) return lisp_erreur_arg();
    // The progress display starts only once both integers are valid, so the error return above
    // leaves none open; it is closed below before either return.
    arg_progression(u"Mise a jour des Attributs ALTI");
    cad::AdsName nom = {0, 0};
    // Two counts are needed: vus tells a call without entities, which is an argument error, from
    // one where no attribute was rewritten, which answers 0.
    int n = 0, vus = 0;
    while (arg_suivant_entite(nom) == cad::RTENAME) {
        ++vus;
        if (e_majalti(nom, decimales, static_cast<char>(separateur)) > 0) ++n;
    }
    arg_progression(nullptr);
    if (vus == 0) return lisp_erreur_arg();
    return cad::retInt(n);
}
