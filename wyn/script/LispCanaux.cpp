/*
 * Gives LISP its functions for the drawing-exchange channels, the help and the exchange with
 * BASIC. Each takes its arguments in order from a shared cursor through small readers that check
 * type and range, calls the channel or BASIC layer, and answers through the cad::ret functions.
 * Wrong arguments go to lisp_erreur_arg, which reports under the name in fonction_courante. The
 * cursor and that name are shared state: a_dwrite rewinds the first to go through its entities
 * twice, and S_AWYN replaces both while it runs other functions.
 */
#include "wyn/script/LispCanaux.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "fundal/console/console.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Application.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Selection.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/window.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/SessionBasic.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/Cadre.h"
#include "wyn/vectorbase/Variables.h"

// Nonzero makes a_dwrite count its entities first and show a progress meter.
int option_progression = 1;

int lisp_erreur_arg()
{
    // The report names fonction_courante, so whoever runs a function outside the normal call must
    // set it first, as S_AWYN does.
    char genre[] = "A";
    ads_erreur_paramW(fonction_courante, genre, 0);
    return 0;
}

int lisp_erreur(const char* ligne)
{
    _print("%s", ligne ? ligne : "");
    beep_erreur();
    cad::retNil();
    return 0;
}

bool lisp_arg_entier(int& v)
{
    // The argument is consumed even when refused, and v is then left as it was. A real such as 2.0
    // is not accepted.
    arg_valeur a = arg_lu();
    if (a.type == cad::RTSHORT && a.v) {
        v = a.s();
        return true;
    }
    if (a.type == cad::RTLONG && a.v) {
        v = a.i();
        return true;
    }
    return false;
}

void* lisp_record(int type, const void* valeur, int* genre)
{
    if (genre) *genre = 0;
    if (type != cad::RTENAME || !valeur) return nullptr;
    int64_t h[2];
    // Both 64-bit halves of the name are copied out before the check. genre receives the check's
    // answer even when the result is null.
    std::memcpy(h, valeur, sizeof h);
    const int g = eh_valide(h);
    if (genre) *genre = g;
    return g > 0 ? eh_record(h) : nullptr;
}

int lisp_ret_record(const void* record)
{
    ent_handle h;
    eh_pose(h, record);
    // A key with both halves zero answers nil; any other goes through eh_maj before LISP receives
    // it.
    if (h[0] == 0 && h[1] == 0) return cad::retNil();
    eh_maj(h);
    return ret_name(h, cad::RTENAME);
}

namespace {

// A channel argument within its range; false when it is not.
bool canal(int& c, int maxi)
{
    // The range is tested after a successful read, so c is not looked at while unset.
    return lisp_arg_entier(c) && c >= 1 && c <= maxi;
}

bool texte(std::string& t)
{
    arg_valeur a = arg_lu();
    if (!a.texte()) return false;
    t = a.t();
    return true;
}

// An optional mode of fewer than 6 characters: false for a longer one or
// an argument of another type.
bool mode(std::string& m)
{
    // With no argument m keeps the caller's value, which is how S_DWOPEN's default holds; a
    // refused mode leaves it unchanged too.
    arg_valeur a = arg_lu();
    if (a.type == cad::RTNIL) return true;
    if (!a.texte() || std::strlen(a.t()) >= 6) return false;
    m = a.t();
    return true;
}

std::string majuscules(const char* t)
{
    std::string s = t ? t : "";
    // Byte by byte in code page 1252, so accented letters are raised as well and the length does
    // not change.
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

int S_DROPEN()
{
    int c;
    std::string nom, m;
    if (!canal(c, 50) || !texte(nom) || !mode(m)) return lisp_erreur_arg();
    // Success is 1 exactly, and the answer is then 1, not the channel number that S_DWOPEN gives.
    return d_ropen(c, nom.c_str(), nullptr) == 1 ? cad::retInt(1) : cad::retNil();
}

int S_DRCLOSE()
{
    int c;
    if (!canal(c, 50)) return lisp_erreur_arg();
    return d_rclose(c) ? cad::retInt(c) : cad::retNil();
}

int S_DRTEST()
{
    int c;
    std::string t[5];
    if (!canal(c, 50)) return lisp_erreur_arg();
    // All five texts are required, in this order; the first one missing ends the call as a misuse.
    for (std::string& x : t)
        if (!texte(x)) return lisp_erreur_arg();
    if (!d_rtest(c, t[0].c_str(), t[1].c_str(), t[2].c_str(), t[3].c_str(), t[4].c_str()))
        return lisp_erreur("\n!!! No de fichier invalide ou parametres incompatibles !!!\n");
    return cad::retInt(c);
}

int S_DGETES()
{
    int c;
    if (!canal(c, 50)) return lisp_erreur_arg();
    arg_valeur a = arg_lu();
    _UENT* r = nullptr;
    // Tells who owns r. Without an entity argument r starts null and DGETES fills it, so a failure
    // must free it here; a record named by the caller is kept.
    bool nouveau = true;
    if (a.type == cad::RTENAME && a.v) {
        int64_t h[2];
        std::memcpy(h, a.v, sizeof h);
        if (!eh_valide(h)) {
            _print("\n!!! Entité non valide !!!\n");
            beep_erreur();
            return lisp_erreur_arg();
        }
        r = static_cast<_UENT*>(eh_record(h));
        nouveau = false;
    } else if (a.type != cad::RTNIL) {
        return lisp_erreur_arg();
    }
    const int n = DGETES(c, &r);
    // On success the record stays allocated, since LISP now holds its key.
    if (n > 0) return lisp_ret_record(r);
    if (nouveau) e_libere(&r);
    if (n == -1) return cad::retInt(0);
    return lisp_erreur_arg();
}

int S_DWOPEN()
{
    int c;
    // Kept when no mode is given. Writing channels go up to 10, reading ones up to 50.
    std::string nom, m = "A     ";
    if (!canal(c, 10) || !texte(nom) || !mode(m)) return lisp_erreur_arg();
    return d_wopen(c, nom.c_str(), m.c_str(), nullptr, 0) ? cad::retInt(c) : cad::retNil();
}

int S_DWCLOSE()
{
    int c;
    if (!canal(c, 10)) return lisp_erreur_arg();
    return d_wclose(c, 0) ? cad::retInt(c) : cad::retNil();
}

int S_DWRITE()
{
    return a_dwrite();
}

int a_dwrite()
{
    int c;
    if (!canal(c, 10)) return lisp_erreur_arg();
    // Saved after the channel is read, so that the restore below returns to the first entity and
    // not to the channel number.
    arg_sauve(0);
    // The meter follows the whole write: the entities counted first.
    const int option = option_progression;
    int total = 0;
    if (option) {
        cad::AdsName n;
        while (arg_suivant_entite(n) == cad::RTENAME) ++total;
        arg_restaure(0);
        progression(total, "Ecrit DXF :");
    }
    // Set to 1 for the loop; another value afterwards makes a line end be printed. It is put back
    // to 0 on the way out.
    d_canaux.hors_limites = 1;
    errno = 0;
    // plusPetit keeps the lowest result. Results 1, 0, 1 answer 2 written; results 1, -1, 1 answer
    // -1 although two were written.
    int ecrits = 0, plusPetit = 1, vus = 0;
    bool plein = false;
    _UENT* r = nullptr;
    try {
        cad::AdsName nom;
        while (arg_suivant_entite(nom) == cad::RTENAME) {
            ++vus;
            if (option && vus % 100 == 0) progression(vus, nullptr);
            // The previous record is handed back to the reader. A null reading is skipped without
            // touching r, so the e_libere at the end still has the last record.
            _UENT* lu = AutoCAD_lit_e_s(r, nom, 1);
            if (!lu) continue;
            r = lu;
            f_dxf_ecr* e = d_canaux.ecriture[c];
            // The error mark is noted before the write: a mark newly set by this entity makes its
            // result -1, one already standing does not.
            const bool avant = e && e->erreur;
            // Cleared again because reading the entity may have left a value; the test below must
            // concern this write.
            errno = 0;
            int res = d_putes(r, c);
            // A result of 0 for a POLYLINE counts as written.
            if (res == 0 && r->type == T_POLYLINE) res = 1;
            // A full disk or a file too large would fail for the following entities too: the loop
            // stops and the answer is -1.
            if (errno == ENOSPC || errno == EFBIG) {
                plein = true;
                break;
            }
            if (e && e->erreur && !avant) res = -1;
            if (res < plusPetit) plusPetit = res;
            if (res > 0) ++ecrits;
        }
    } catch (...) {
        // ecrits holds the entities counted before the exception. Control then goes on to the
        // common end, which frees r and closes the meter.
        char t[200];
        std::snprintf(t, sizeof t, "\n****** ZONE NON SAUVEGARDEE Prevenir Vormanel (BUG 'a_dwrite') nbre=%d ", ecrits);
        dpri("%s", t);
        sys::messageBox(0, t, "Wyn", sys::MB_OK | sys::MB_ICONWARNING);
    }
    e_libere(&r);
    if (option) progression(-1, nullptr);
    // The value read at the start is put back, whatever the calls between did to it.
    option_progression = option;
    int resultat = ecrits;
    if (plein) {
        resultat = -1;
    } else {
        if (d_canaux.hors_limites != 1) _print("\n");
        if (plusPetit < 0) resultat = -1;
    }
    d_canaux.hors_limites = 0;
    return cad::retInt(resultat);
}

int S_AIDE()
{
    std::string nom = "Aide";
    arg_valeur a = arg_lu();
    if (a.texte()) nom = a.t();
    // Further arguments are read and left.
    while (arg_lu().type != cad::RTNIL) {
    }
    // The variables are saved and restored round the call, so AID = 3 holds for this one display.
    var_sauve(1);
    variables_generales.AID = 3;
    ads_erreur_param(nom.data(), nullptr, 0);
    var_restaure(1);
    return cad::retVoid();
}

int S_MAIDE()
{
    std::string premier, second;
    if (!texte(premier)) return lisp_erreur_arg();
    arg_valeur a = arg_lu();
    if (a.texte()) second = a.t();
    // With two texts the second is passed first; with one, that text takes the first place and the
    // other is null.
    const int r = a.texte() ? aide_affiche(second.c_str(), premier.c_str(), 2) : aide_affiche(premier.c_str(), nullptr, 2);
    return cad::retInt(r);
}

int S_BWYN()
{
    int option;
    // Without a leading integer the usage is printed and the answer is nil, with no misuse report.
    if (!lisp_arg_entier(option)) {
        _print("\n(BWYN opt \"fonction$\"); Aide sur TOUTE FONCTION BASIC NIAKWA");
        _print("\n(opt = 1 Pour aide DETAILLE ;");
        _print("\n\"fonction$\" = liste avec jocker des FONCTIONS sur lesquelles on veut une aide");
        _print("\n");
        return cad::retNil();
    }
    arg_valeur a = arg_lu();
    // Without a text, "*" lists all the functions.
    b2c_fonctions_liste(a.texte() ? a.t() : "*");
    return cad::retInt(5);
}

int S_AWYN()
{
    int option;
    if (!lisp_arg_entier(option) || option < 0 || option > 1) return lisp_erreur_arg();
    arg_valeur a = arg_lu();
    const std::string motif = majuscules(a.texte() ? a.t() : "");
    // The rows run with an empty argument list, then the call's back.
    const curseur_args garde = arg_curseur;
    const char16_t* fonction = fonction_courante;
    for (int i = 0; lisp_foncs[i].nom && lisp_foncs[i].nom[0]; ++i) {
        const lisp_fonc& f = lisp_foncs[i];
        const std::string nom = sys::fromUtf16(f.nom);
        // An empty pattern keeps every row. The pattern was raised to capitals, the table's names
        // are compared as they stand.
        if (!motif.empty() && !STR::Teste_ASCII(nom.c_str(), motif.c_str(), nullptr)) continue;
        _print("\nFonction : %-10s : %s", nom.c_str(), f.description ? f.description : "");
        if (option != 1 || !f.fonction) continue;
        _print("\n");
        arg_curseur = curseur_args{};
        fonction_courante = f.nom;
        try {
            // With no arguments, a function that requires one goes to its own misuse message or
            // usage text; one that requires none does its real work here.
            f.fonction();
        } catch (...) {
            _print("\nProbleme avec %s\n", nom.c_str());
        }
        // What a row left as its pending result is freed before the next one runs.
        res_pendante_libere();
        _print("\n============================================================================\n");
    }
    arg_curseur = garde;
    fonction_courante = fonction;
    return cad::retVoid();
}

int S_BALT()
{
    b2c_interrompt();
    return cad::retInt(1);
}

int S_B2CLIR()
{
    int n;
    if (!lisp_arg_entier(n)) return lisp_erreur_arg();
    // The input of the last call stays in the session's block until the
    // runtime's next call.
    if (!b2c_ctx.partage || b2c_ctx.partage != b2c_session.partage || b2c_ctx.lg_entree < 2) return cad::retNil();
    // The position goes to 0 so that the conversion starts at the first element; the list is then
    // emptied and the position reset for the next use.
    b2c_ctx.liste_position = 0;
    b2c_liste_vers_codee(res_pendante);
    b2c_liste_argument.clear();
    b2c_ctx.liste_position = 0;
    return cad::retNil();
}

int S_B2CECR()
{
    int n = 0;
    for (;;) {
        void* v = nullptr;
        const int type = arg_suivant(&v);
        if (type == cad::RTNIL) break;
        b2c_liste_ecrit(type, v);
        ++n;
    }
    // An empty call is a misuse; otherwise the answer is the number of elements added to the list.
    if (n == 0) return lisp_erreur_arg();
    return cad::retInt(n);
}

int S_BCMDE()
{
    std::string t;
    if (!texte(t)) return lisp_erreur_arg();
    t = majuscules(t.c_str());
    // Cut before the comparison, so that the same overlong text sent twice is recognised as
    // unchanged. The copy below takes up to 257 bytes with its terminator.
    if (t.size() > 256) t.resize(256);
    if (majuscules(b2c_commande) == t) return cad::retNil();
    std::memcpy(b2c_commande, t.c_str(), t.size() + 1);
    // Raised after the text is in place; an unchanged command has already answered nil and does
    // not raise it.
    b2c_commande_nouvelle = true;
    return cad::retInt(static_cast<int>(t.size()));
}

int S_BPICK()
{
    // The head of the list is looked at directly, without consuming it. If it is not a selection
    // set, the selection fixed earlier stays.
    const cad::ResBuf* tete = arg_curseur.tete;
    if (!tete || tete->restype != cad::RTPICKS) return cad::retVoid();
    cad::AdsName ss = {tete->resval.rlname[0], tete->resval.rlname[1]};
    int32_t n = -1;
    if (cad::ssLength(ss, n) != cad::RTNORM) {
        // A set whose length cannot be read clears the fixed selection and its index, so no stale
        // one is used.
        d_selection_fixe(nullptr);
        d_canaux.index_selection = -1;
        return cad::retVoid();
    }
    d_selection_fixe(ss);
    return cad::retInt(n);
}

int S_FORGROUND()
{
    // The desktop comes first and the main window second: the order leaves the main window in
    // front.
    MyForegroundWindow(sys::getDesktopWindow());
    MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    return cad::retVoid();
}
