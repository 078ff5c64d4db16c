/*
 * Gives BASIC programs the basic operations on entity records: make, chain, copy, read, write,
 * list and free them. A function resolves its key with b2c_designe, checks the kind of record,
 * then calls the record library, and a record it makes or finds goes back as a key. Functions that
 * exist for one record and for its chain of sub-records share a helper with the flag sous. Those
 * that make records read a kind, and often a type, out of the status. The last four act on the
 * memory list and its numbering.
 */
#include "wyn/script/Enregistrements.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cad/ResBuf.h"
#include "wyn/channels/Attributs.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/script/B2cListes.h"
#include "wyn/script/Cadre.h"
#include "wyn/script/Designation.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/vectorbase/XData.h"

namespace {

_UENT* entite(const Designation& d)
{
    return static_cast<_UENT*>(d.record);
}

// Kind and type of a status; false when out of range.
bool genreType(int statut, int& genre, int& type)
{
    // Below 1000 the status is the kind itself; from 1000 the thousands give the kind and the rest
    // the type. So 1070 is kind 1, type 70, and 5 is kind 5 without a type, while 11 to 999 fail
    // the range test. The sign is left to the caller.
    const int s = std::abs(statut);
    genre = s, type = 0;
    if (s > 2100) return false;
    if (s >= 1000) {
        genre = s / 1000;
        type = s % 1000;
    }
    return genre >= 0 && genre <= 10;
}

// The record's key as the result, its type written first when given.
int resultat(_UENT* r, int type)
{
    if (!r) return 0;
    if (type) {
        const int8_t t = static_cast<int8_t>(type);
        e_write(r, 811, &t);
    }
    return b2c_cle_ecrit(r, 0);
}

int copie(bool sous)
{
    const Designation s = b2c_designe(0);
    if (!s.entite()) return -1;
    const Designation c = b2c_designe(8);
    // No key at 8 means a new record, but a refused key, or one for something else, is an error:
    // otherwise a stale target would quietly produce a new copy.
    if (c.etat == CLE_REFUSEE || (c.lue() && !c.entite())) return -2;
    _UENT* cible = c.lue() ? entite(c) : nullptr;
    _UENT* r = sous ? e_scopie(cible, entite(s), 3) : e_copie(cible, entite(s), 3);
    if (!r) return 0;
    b2c_cle_ecrit(r, 0);
    return 1;
}

int ecrit(int statut, bool sous)
{
    if (statut > 6000) return 0;
    int taille = 0;
    dxf_code_type(statut, &taille);
    // A code without a size of its own is given up to 256 bytes.
    if (taille <= 0) taille = 256;
    alignas(16) unsigned char entree[8 + 256 + 16] = {};
    const int n = b2c_lit_arg(entree, 8 + taille, 'b', 0);
    // At least one byte of value must follow the key.
    if (n < 9) return 0;
    const Designation d = b2c_designe(0);
    if (!d.entite(110)) return 0;
    // Zeroed and 16 bytes longer than the largest value, so that a text of 256 bytes still ends
    // with a zero; aligned so that the value can be read as reals.
    alignas(16) unsigned char valeur[256 + 16] = {};
    std::memcpy(valeur, entree + 8, static_cast<size_t>(n - 8));
    // Converts the value in place from its BASIC form, and so must come before the write.
    b2c_valeur_lit(statut, valeur, n - 8);
    return sous ? e_swrite(entite(d), statut, valeur) : e_write(entite(d), statut, valeur);
}

int imprime(int statut, bool sous)
{
    const Designation d = b2c_designe(0);
    if (!d.entite(110)) return 0;
    if (sous) e_simp(entite(d));
    else e_imp(entite(d));
    return statut;
}

int versListe(int statut, bool sous)
{
    // Status 0 asks for help, which leaves 0 free to mean failure below, where success returns the
    // status.
    if (statut == 0) return b2c_erreur_aide(sous ? "lputes" : "lpute");
    const Designation d = b2c_designe(0);
    if (!d.entite(110)) return 0;
    const std::string codes = b2c_lit_texte(8, 490);
    liste_codee* l = sous ? e_s_vers_liste(nullptr, entite(d), 3, codes.c_str())
                          : e_vers_liste(nullptr, entite(d), 3, codes.c_str());
    return l ? statut : 0;
}

// Lisp and BASIC calls number their records separately. The counter comes back by reference, so
// callers change it directly.
int& compteur()
{
    return origine_appel == 1 ? emem_numero_lisp : emem_numero_basic;
}

}  // namespace

int EINIT(int statut)
{
    int genre, type;
    if (!genreType(statut, genre, type)) return 0;
    _UENT* r = nullptr;
    unsigned char cle[8];
    uint32_t mot = 0;
    // Three cases follow. A non-zero second half of the key means an existing record, made again
    // in place; an empty key or a short entry means a new one, outside the memory list when the
    // status is negative. With an existing record the sign has no effect.
    if (b2c_lit_arg(cle, 8, 'b', 0) == 8) std::memcpy(&mot, cle + 4, 4);
    if (mot != 0) {
        const Designation d = b2c_designe(0);
        if (!d.entite(110)) return 0;
        r = entite(d);
    } else if (statut < 0) {
        // Outside the memory list: never numbered, never listed.
        r = e_calloc(e_taille(genre), 0);
        if (!r) return 0;
    }
    _UENT* fait = e_alloc(genre, r);
    if (!fait) {
        // Frees only the block made in this call; a record of the program's is not touched.
        if (r && mot == 0) e_cfree(r);
        return 0;
    }
    resultat(fait, type);
    return fait->genre;
}

int EDEL(int)
{
    const Designation d = b2c_designe(0);
    if (!d.entite(110)) return 0;
    _UENT* r = entite(d);
    return e_libere(&r);
}

int EADD(int statut)
{
    int genre, type;
    if (!genreType(statut, genre, type)) return 0;
    const Designation d = b2c_designe(0);
    // A record with a predecessor is refused: adding starts from the head of a chain.
    if (!d.entite(1) || entite(d)->precedent) return 0;
    _UENT* r = e_ajoute(genre, entite(d));
    if (!r) return 0;
    resultat(r, type);
    return r->genre;
}

int EINSERT(int statut)
{
    int genre = statut, type = 0;
    bool donne = false;
    // Three forms of status: 1070 inserts a new record of kind 1, type 70; 102 inserts with kind 2
    // the record keyed at 8; 100 or less is the kind as it stands.
    if (statut >= 1000) {
        if (!genreType(statut, genre, type)) return 0;
    } else if (statut > 100) {
        genre = statut - 100;
        donne = true;
    }
    const Designation d = b2c_designe(0);
    if (!d.entite(110)) return 0;
    _UENT* e = nullptr;
    if (donne) {
        // The record moved must be a live one.
        const Designation x = b2c_designe(8);
        if (!x.entite(110)) return 0;
        e = entite(x);
    }
    _UENT* r = e_insere(genre, entite(d), e);
    if (!r) return 0;
    resultat(r, type);
    return r->genre;
}

int ECOPY(int)
{
    return copie(false);
}

int ESCOPY(int)
{
    return copie(true);
}

int EPERMUTE(int statut)
{
    const Designation a = b2c_designe(0), b = b2c_designe(8);
    if (!a.entite(110) || !b.entite(110)) return 0;
    return e_permute(entite(a), entite(b), statut);
}

int EPOS(int statut)
{
    const Designation d = b2c_designe(0);
    if (!d.entite(110)) return -2;
    // -100 and -101 are set aside for the last and first vertex; other values are positions for
    // e_pos.
    _UENT* r = statut == -100   ? ent_poly_dernier_vertex(entite(d))
               : statut == -101 ? ent_poly_premier_vertex(entite(d))
                                : e_pos(entite(d), statut);
    if (!r) return -1;
    b2c_cle_ecrit(r, 0);
    // Made positive so that it cannot be confused with the errors -1 and -2.
    return statut < 0 ? -statut : statut;
}

int EREAD(int statut)
{
    if (statut < 0 || statut > 6000) return 0;
    const Designation d = b2c_designe(0);
    if (!d.entite(110)) return 0;
    _UENT* r = entite(d);
    const std::string texte = statut >= 1000 ? b2c_lit_texte(8, 256) : std::string();
    if (statut == 1000 && !texte.empty()) {
        // With code 1000, a text holding the separator names a key of the WYN application: the
        // part before the separator is looked up and its value returned, an empty text when it has
        // none. Without a separator the ordinary read below is used.
        const size_t sep = texte.find(variables_generales.XDS);
        if (sep != std::string::npos) {
            if (r->genre != 1 || !xd_appli_cherche(r, "WYN")) return -10;
            XdCle* k = xd_lit(r, texte.substr(0, sep).c_str());
            if (!k) return -11;
            const char* v = k->valeur ? k->valeur : "";
            b2c_ecrit_res(v, static_cast<int>(std::strlen(v)), 'b', 0);
            return 2;
        }
    }
    const void* v = e_read(r, statut, texte.empty() ? nullptr : texte.c_str());
    if (v == LISTE_BASIC) return 1000;
    // Values below 3 are codes, not addresses, and must be stopped before b2c_valeur_ecrit reads
    // through the pointer.
    if (reinterpret_cast<uintptr_t>(v) < 3) return 0;
    return b2c_valeur_ecrit(statut, v);
}

int EWRITE(int statut)
{
    return ecrit(statut, false);
}

int ESWRITE(int statut)
{
    return ecrit(statut, true);
}

int EIMP(int statut)
{
    return imprime(statut, false);
}

int ESIMP(int statut)
{
    return imprime(statut, true);
}

int ELCOPY(int statut)
{
    return versListe(statut, false);
}

int ESLCOPY(int statut)
{
    return versListe(statut, true);
}

int LECOPY(int statut)
{
    if (statut == 0) return b2c_erreur_aide("lgete");
    if (b2c_lg_entree() < 15) return 0;
    return e_depuis_liste(nullptr, 3);
}

int EMAJ(int statut)
{
    if (b2c_lg_entree() < 8) return -2;
    const Designation d = b2c_designe(0);
    if (!d.entite(1)) return -3;
    _UENT* r = entite(d);
    // With -1 and -3 the polyline is closed before e_complete, which thus works on the closed
    // form. With -2 it is completed open, then closed and its last vertex freed, and only if
    // completion succeeded.
    if (statut == -1 || statut == -3) r->e.c70[0] |= 1;
    const int complete = e_complete(r);
    if (r->type == T_POLYLINE) {
        r->e.c70[2] |= 2;
        if (complete > 0 && statut == -2) {
            r->e.c70[0] |= 1;
            if (_UENT* dernier = ent_poly_dernier_vertex(r)) e_libere(&dernier);
        }
        if (complete > 0 && statut == -3) r->e.c70[0] |= 1;
    }
    return complete;
}

int EMAJSLV(int)
{
    if (b2c_lg_entree() < 32) return 0;
    unsigned char cle[8];
    b2c_lit_arg(cle, 8, 'b', 0);
    int64_t nom[2];
    // The key is turned into a name without a record being looked up here, as e_majslv takes a
    // name.
    b2c_cle_nom(cle, nom);
    double v[3];
    b2c_lit_arg(v, 24, 'b', 8);
    return e_majslv(nom, v[0], v[1], v[2], 0);
}

int ETTOMT(int statut)
{
    const Designation d = b2c_designe(0);
    if (!d.entite(110)) return 0;
    return e_texte_mtexte(entite(d), statut);
}

int TRACEDEL(int)
{
    const Designation d = b2c_designe(0);
    if (!d.entite(1)) return 0;
    XdAppli* bloc = xd_appli_cherche(entite(d), "TRACES");
    if (!bloc) return 0;
    return xd_libere(entite(d), bloc, 0);
}

int XDTDEL(int statut)
{
    const Designation d = b2c_designe(0);
    if (!d.entite(1)) return 0;
    XdAppli* bloc = nullptr;
    if (statut & 2) {
        const std::string nom = b2c_lit_texte(8, 71);
        bloc = nom.empty() ? nullptr : xd_appli_cherche(entite(d), nom.c_str());
        // Stops here when the application is not found, because a null block stands for the call
        // without a name. Status 6 frees the block named at 8 with the option set; 4 sets the
        // option and names none.
        if (!bloc) return -1;
    }
    return xd_libere(entite(d), bloc, (statut & 4) ? 1 : 0);
}

int EMEMVIDE(int statut)
{
    int premier = statut, dernier = -1;
    // A positive status is the first number, with -1 as an open end. Otherwise the range comes
    // from two 16-bit integers in the entry, the second optional.
    if (statut <= 0 && b2c_lg_entree() >= 2) {
        premier = b2c_lit_court(0);
        if (b2c_lg_entree() >= 4) dernier = b2c_lit_court(2);
    }
    if (premier < 0 || (dernier >= 0 && premier > dernier)) return -1;
    return emem_vide(premier, dernier);
}

int EMEMLST(int statut)
{
    int premier = statut, dernier = -1;
    if (b2c_lg_entree() >= 2) {
        // Here the entry wins over the status whenever it has 2 bytes; the -1 stays when the
        // second number is absent.
        int16_t n[2] = {0, -1};
        b2c_lit_arg(n, b2c_lg_entree() >= 4 ? 4 : 2, 'b', 0);
        premier = n[0];
        dernier = n[1];
    }
    if (dernier >= 0 && premier > dernier) return -1;
    liste_codee* l = emem_liste(premier, dernier);
    if (!l) return 0;
    int n = 0;
    for (cad::ResBuf* e = liste_tete(l); e; e = e->rbnext) {
        if (e->restype != cad::RTENAME) continue;
        unsigned char cle[8];
        b2c_nom_cle(e->resval.rlname, cle);
        // Keys are packed 8 bytes apart, with other list items skipped. When the result is full
        // the loop ends, and the list must still be freed.
        if (b2c_ecrit_res(cle, 8, 'b', 8 * n) != 8) break;
        ++n;
    }
    liste_free(l);
    return n;
}

int EMEMINUM(int statut)
{
    // Status 0 reads the counter without changing it.
    compteur() += statut;
    return compteur();
}

int EMEMENUM(int statut)
{
    compteur() = statut;
    return statut;
}
