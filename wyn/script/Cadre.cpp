/*
 * Carries BASIC handlers between 8-byte keys and 16-byte entity names, walks their list argument,
 * reports misuse and passes the turn to the BASIC program. Both list walkers share the reading
 * position in b2c_ctx with b2c_liste_lit, so one of them restores it and the other leaves the list
 * consumed. The in-place conversions go through a local copy, because key and name occupy the same
 * bytes. S_B2C lowers b2c_commande_nouvelle once a new command has led to a restart or a fresh
 * start.
 */
#include "wyn/script/Cadre.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "fundal/settings/settings.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Lisp.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Listes.h"
#include "wyn/drafting/Messages.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/SessionBasic.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/Fichiers.h"
#include "wyn/vectorbase/Variables.h"

char b2c_commande[257] = "";
bool b2c_commande_nouvelle = false;

int b2c_ent_valide(void* zone)
{
    if (!zone) return 0;
    // The name is built in a local array because the key being read lies in the first half of the
    // zone the name will overwrite.
    int64_t nom[2];
    b2c_cle_nom(zone, nom);
    std::memcpy(zone, nom, sizeof nom);
    return eh_valide(static_cast<int64_t*>(zone));
}

int b2c_ent_decode(void* zone, int64_t* mot1, int64_t* mot2)
{
    if (!zone) return 0;
    int64_t nom[2];
    b2c_cle_nom(zone, nom);
    std::memcpy(zone, nom, sizeof nom);
    return eh_decode(static_cast<int64_t*>(zone), mot1, mot2);
}

int b2c_ent_cle(void* zone)
{
    if (!zone) return 0;
    int64_t nom[2];
    std::memcpy(nom, zone, sizeof nom);
    const int genre = eh_maj(nom);
    b2c_nom_cle(nom, zone);
    return genre;
}

int b2c_rec_cle(const void* record, void* cle)
{
    if (!cle) return 0;
    ent_handle h;
    eh_pose(h, record);
    // A null name gets the empty key, four blanks then four zero bytes, and the kind 0.
    if (h[0] == 0 && h[1] == 0) {
        std::memcpy(cle, "    \0\0\0\0", 8);
        return 0;
    }
    b2c_nom_cle(h, cle);
    return rec_type(record, 0);
}

int b2c_ent_resultat(const void* record)
{
    unsigned char cle[8];
    const int genre = b2c_rec_cle(record, cle);
    b2c_ecrit_res(cle, 8, 'b', 0);
    return genre;
}

void* b2c_record_cle(int decalage, int famille)
{
    unsigned char cle[8];
    if (b2c_lit_arg(cle, 8, 'b', decalage) != 8) return nullptr;
    int64_t nom[2];
    if (!b2c_ent_charge(cle, nom)) return nullptr;
    void* r = eh_record(nom);
    return rec_type(r, famille) ? r : nullptr;
}

std::string b2c_lit_texte(int decalage, int max)
{
    // Room for what the input holds there, not the whole maximum: most
    // texts are short beside the limits callers give.
    const long long reste = static_cast<long long>(b2c_ctx.lg_entree) - decalage;
    // With 20 bytes of input, offset 8 and max 256, max becomes 12; an offset past the end gives 0
    // and so an empty text.
    if (reste < max) max = static_cast<int>(std::max<long long>(reste, 0));
    std::string t(static_cast<size_t>(max > 0 ? max : 0) + 1, '\0');
    const int n = b2c_lit_arg(t.data(), max, 's', decalage);
    t.resize(static_cast<size_t>(n > 0 ? n : 0));
    return t;
}

int b2c_liste_imprime()
{
    // Walked from its first element; the cursor then put back (a list not
    // read yet is read again from the input by the next reader).
    const int32_t avant = b2c_ctx.liste_position;
    // Position 4 is the first element. When nothing has been read yet the position is left alone,
    // so that b2c_liste_lit begins the list itself.
    if (avant != 0 && b2c_ctx.liste_lus > 0) b2c_ctx.liste_position = 4;
    for (;;) {
        const int32_t ici = b2c_ctx.liste_position;
        void* v = nullptr;
        const int code = b2c_liste_lit(&v);
        if (code == cad::RTNIL) break;
        // The position travels as a number in a pointer parameter: an element read from position 4
        // is shown at 9, past its 4 leading bytes and counted from 1.
        liste_dump(code, reinterpret_cast<const void*>(static_cast<intptr_t>(ici + 4 + 1)), v);
    }
    b2c_ctx.liste_position = avant;
    return 1;
}

int b2c_liste_vers_codee(liste_codee*& liste)
{
    if (!liste) liste = liste_new(1000);
    if (!liste) return 0;
    for (;;) {
        void* v = nullptr;
        const int code = b2c_liste_lit(&v);
        if (code == cad::RTNIL) break;
        liste_ajoute(liste, code, v, 0, 0);
    }
    return 0;
}

namespace {

std::string majuscules(const char* texte)
{
    std::string s = texte ? texte : "";
    // The cast to unsigned char keeps accented letters, negative in a signed char, from reaching
    // the table function as negative codes.
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

// The pause of the listing: a key on a terminal, else nothing to wait for.
void attendTouche()
{
    if (!::isatty(STDIN_FILENO)) return;
    char c;
    (void)!::read(STDIN_FILENO, &c, 1);
}

}  // namespace

int b2c_erreur_aide(const char* fonction)
{
    char valeur[64] = "";
    // An error code already set in this call is kept; 24 fills in only when there is none.
    if (gets_ini("tavik", "basic2c", "LR", "error", valeur, sizeof valeur) > 0 && b2c_ctx.erreur == 0)
        b2c_ctx.erreur = 24;
    std::string nom = majuscules(fonction);
    if (nom.find_first_of("*?") != std::string::npos) {
        for (int i = 0; const b2c_fonc* f = b2c_trie(i); ++i)
            if (STR::Teste_ASCII(f->nom, nom.c_str(), nullptr)) {
                nom = f->nom;
                break;
            }
    }
    // The help level asks for the help file's page for the time of the
    // report.
    const int8_t aide = variables_generales.AID;
    variables_generales.AID = 3;
    char genre[] = "B";
    ads_erreur_param(nom.data(), genre, 0);
    variables_generales.AID = aide;
    return 0;
}

int b2c_fonctions_liste(const char* motif)
{
    const std::string m = majuscules(motif);
    ut_cls();
    int n = 0, depuisPause = 0;
    for (int i = 0; const b2c_fonc* f = b2c_trie(i); ++i) {
        // Rows of mode 0 are listed in either mode, the others only when their mode equals the
        // current one.
        if (f->mode != 0 && f->mode != mode_acad) continue;
        if (!STR::Teste_ASCII(f->nom, m.c_str(), nullptr)) continue;
        _print("\nFonction :\"%-8s\" : %s", f->nom, f->desc);
        ++n;
        // For 45 matching rows the pauses come after 20 and 40, and the prompt after the loop
        // covers the last 5.
        if (++depuisPause == 20) {
            _print("\nAppuyez sur une TOUCHE :");
            attendTouche();
            depuisPause = 0;
        }
    }
    if (depuisPause) _print("\nAppuyez sur une TOUCHE :");
    attendTouche();
    return n;
}

int S_B2C()
{
    cad::retInt(0);
    // The arguments are saved before the status is looked at, so that arg_restaure(1) can give the
    // program the list from its start, status included.
    arg_sauve(1);
    int statut = -1;
    void* v = nullptr;
    if (arg_suivant(&v) == cad::RTSHORT && v) statut = *static_cast<const int16_t*>(v);
    if (statut == 1) {
        cad::retInt(b2c_lance(0) ? 1 : 0);
        return 1;
    }
    if (statut == 0) {
        cad::retInt(1);
        b2c_fichiers_ferme();
        b2c_fin();
        return 0;
    }
    // The BASIC program reads every argument itself (AREAD).
    arg_restaure(1);
    // A running program must be interrupted before "run" is typed; one started afresh needs no
    // such restart, so the mark is just lowered.
    if (b2c_lance(0)) {
        if (b2c_commande_nouvelle) {
            b2c_interrompt();
            b2c_tape("run\r", 0);
            b2c_commande_nouvelle = false;
        }
    } else {
        if (!b2c_lance(1)) return 0;
        b2c_commande_nouvelle = false;
    }
    b2c_attend_retour(2);
    return 1;
}
