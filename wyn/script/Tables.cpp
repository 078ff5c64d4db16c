/*
 * Serves the BASIC functions on sorted tables, style sets and sorted vectors. The caller passes a
 * handle of 8 bytes at the head of the input, which is turned back into a table, a style set or a
 * sort result by its type letter, and the rest of the input is read from byte 8 on. Element
 * lookups of both table kinds end in tbl_element_ecrit, which writes the record and gives the
 * element's index. Code that frees a table, a set or a sort result retires the handles concerned
 * first, since they are tied to its address. Sort results live in a registry between VTRIE, which
 * makes them, VTRIPOS, which reads them, and VTRIDEL, which frees them.
 */
#include "wyn/script/Tables.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/console/console.h"
#include "fundal/strings/STR.h"
#include "widgal/sort/CTri.h"
#include "widgal/sort/tri_de_fichier.h"
#include "widgal/tables/CEDynamique.h"
#include "widgal/tables/CTbl.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Poignees.h"
#include "wyn/script/Cadre.h"
#include "wyn/script/TblTexte.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/CWauPage.h"
#include "wyn/styles/CWauPlan.h"
#include "wyn/styles/CWauStyle.h"
#include "wyn/styles/CWauSymbole.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/styles/wau_lecteur.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Tri.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// The letter is the record type expected at that offset of the input, 'W' for a table and 'X' for
// a style set. The callers test for null before any use.
CTbl* table_cle(int decalage = 0) { return static_cast<CTbl*>(b2c_record_cle(decalage, 'W')); }
wau_jeu* jeu_cle(int decalage = 0) { return static_cast<wau_jeu*>(b2c_record_cle(decalage, 'X')); }

// A 32-bit integer of the input in the caller's order.
int lit_entier(int decalage)
{
    // A read of fewer than 4 bytes gives 0, so callers that must tell a missing number from a real
    // 0 check the input length first.
    std::uint32_t v = 0;
    if (b2c_lit_arg(&v, 4, 'b', decalage) != 4) return 0;
    return static_cast<int>(b2c_swap32(v));
}

// Low byte first, and only the low 16 bits are kept: 300 gives the bytes 44 and 1, 65537 gives 1
// and 0. Written byte by byte because the record's offsets are odd.
void pose16(std::string& r, size_t ou, std::int32_t v)
{
    r[ou] = static_cast<char>(v);
    r[ou + 1] = static_cast<char>(v >> 8);
}

// Copies no terminator, so the blanks already in the record stay as padding. The caller must have
// made the record at least ou + max bytes long.
void pose_texte(std::string& r, size_t ou, const char* t, size_t max)
{
    const size_t n = std::min(std::strlen(t), max);
    std::memcpy(&r[ou], t, n);
}

// Type 1000 is the one TBLINIT gives its tables. This test decides whether an element is cast to
// CEDynamique or to CWauElement, so it must come before any access to the element's fields. A null
// table counts as not dynamic.
bool est_dynamique(const CTbl* t) { return t && t->typeElement == 1000; }

// Must run while the table still exists, as the handle is found by the table's address.
void oublie_table(CTbl* t)
{
    if (t) poignee_retire(t);
}

}  // namespace

// Writes the element as the result and returns its index, or -1 with nothing written when e is
// null; callers pass a failed lookup straight in. t may be null, in which case only the name, aux
// and a type of 0 are written.
int tbl_element_ecrit(const CElement* e, const CTbl* t, const char* cle_zone)
{
    if (!e) return -1;
    if (est_dynamique(t)) {
        const auto* d = static_cast<const CEDynamique*>(e);
        // Key and value lie one after the other in texte, so a single raw write gives both. They
        // may hold zero bytes, hence the explicit length.
        b2c_ecrit_res(d->texte, d->lgNom + d->lgValeur, 'b', 0);
        return e->index;
    }
    const auto* w = static_cast<const CWauElement*>(e);
    // The value comes back as an allocated string that this function must free. An empty zone name
    // counts as no zone.
    char* valeur = cle_zone && *cle_zone ? wau_zone_valeur(w->zones, cle_zone) : nullptr;
    const size_t lv = valeur ? std::strlen(valeur) : 0;
    // A fixed record of 100 blanks, lengthened by the zone's value. The name goes in first, and
    // the fields from byte 9 on then overwrite whatever part of a longer name reaches them.
    std::string r(100 + lv, ' ');
    pose_texte(r, 0, w->nom, 32);
    switch (t ? t->typeElement : 0) {
    case WAU_SYMBOLE: {
        const auto* s = static_cast<const CWauSymbole*>(e);
        pose16(r, 9, s->couleur);
        pose16(r, 11, s->plan1);
        pose16(r, 13, s->plan2);
        pose16(r, 15, s->plan3);
        break;
    }
    case WAU_LIGNE: {
        const auto* l = static_cast<const CWauLigne*>(e);
        pose16(r, 9, l->couleur);
        pose16(r, 11, l->plan);
        pose16(r, 13, l->trait);
        break;
    }
    case WAU_STYLE: {
        const auto* s = static_cast<const CWauStyle*>(e);
        pose16(r, 9, s->couleur);
        pose16(r, 11, s->plan);
        pose_texte(r, 13, s->police, 8);
        const double hc = s->hc;
        // Copied as raw bytes, since byte 22 is not an aligned place for a double. It fills 22 to
        // 29, the float 30 to 33, and the text after it starts at 34.
        std::memcpy(&r[22], &hc, 8);
        const float lc = s->lc;
        std::memcpy(&r[30], &lc, 4);
        pose_texte(r, 34, s->posit, 8);
        break;
    }
    case WAU_PLAN: pose16(r, 9, static_cast<const CWauPlan*>(e)->couleur); break;
    case WAU_PAGE: {
        const auto* p = static_cast<const CWauPage*>(e);
        const std::int32_t v[4] = {p->table, p->appel, p->mini, p->maxi};
        std::memcpy(&r[9], v, 16);
        break;
    }
    default: break;
    }
    // Bytes 97 and 98 are common to the style types and are set after the type's own fields.
    r[97] = static_cast<char>(e->aux);
    r[98] = static_cast<char>(t ? t->typeElement : 0);
    if (valeur) {
        // The value starts at byte 99 and a zero byte closes the record: a value of 5 characters
        // fills 99 to 103 and the record is 106 bytes long. Without a value the record stays at
        // 100 bytes with no terminator.
        std::memcpy(&r[99], valeur, lv);
        r.push_back('\0');
        std::free(valeur);
    }
    b2c_ecrit_res(r.data(), static_cast<int>(r.size()), 'b', 0);
    return e->index;
}

int TBLINIT(int statut)
{
    std::string nom, description;
    // A non-zero code from the analysis of the text is the function's result as it stands, and no
    // table is touched.
    if (const int k = tbl_init_analyse(b2c_lit_texte(0, 500), nom, description)) return k;
    // A table already bearing this name loses its handle before the new one is made, so a key the
    // caller kept from it is no longer honoured.
    if (!nom.empty()) oublie_table(CTbl::Localise(nom.c_str()));
    CTbl* table = nullptr;
    try {
        table = CTbl::NewCTbl(nom.c_str(), 1000, tri_CEDynamique_binaire, description.c_str());
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!table) return 0;
    b2c_ent_resultat(table);
    return statut;
}

int TBLLOC(int statut)
{
    std::string nom = b2c_lit_texte(0, 100);
    if (nom.size() < 2) return -2;
    CTbl* t = CTbl::Localise(nom.c_str());
    if (!t) return 0;
    b2c_ent_resultat(t);
    return statut;
}

int TBLDEL(int)
{
    CTbl* t = table_cle();
    if (!t) return -1;
    // The handle goes first: after DeleteCTbl the address no longer belongs to a table.
    oublie_table(t);
    return CTbl::DeleteCTbl(t);
}

int TBLCHR(int statut)
{
    CTbl* t = table_cle();
    if (!t) return -2;
    if (!t->tri || t->tri->nb == 0) return 0;
    // Status 3 searches with mode 1, 2 and -2 with mode -1, any other with 0. The mode is handed
    // to Find or FindCWauElement unchanged.
    const int mode = statut == 3 ? 1 : (statut == 2 || statut == -2) ? -1 : 0;
    std::string cle(500, '\0');
    const int n = b2c_lit_arg(cle.data(), 500, 'b', 8);
    cle.resize(static_cast<size_t>(std::max(n, 0)));
    CElement* e = nullptr;
    if (est_dynamique(t)) {
        // Create is told to take lgCle bytes, so a shorter key is filled with zeros: 4 bytes given
        // for a key length of 10 are followed by 6 zeros.
        cle.resize(std::max<size_t>(cle.size(), t->lgCle), '\0');
        CEDynamique* k = CEDynamique::Create(cle.data(), t->lgCle, 0);
        if (!k) return -1;
        e = t->Find(k, mode);
        // Only the temporary search key is deleted; e belongs to the table.
        delete k;
    } else {
        e = t->FindCWauElement(cle.c_str(), mode);
    }
    return tbl_element_ecrit(e, t, nullptr);
}

int TBLREAD(int statut)
{
    if (b2c_ctx.lg_entree < 8) return -3;
    CTbl* t = table_cle();
    if (!t) return -2;
    return tbl_element_ecrit(t->At(statut), t, nullptr);
}

int TBLWRITE(int statut)
{
    if (b2c_ctx.lg_entree < 9) return -3;
    CTbl* t = table_cle();
    if (!t) return -2;
    if (!est_dynamique(t)) return -2;
    std::string o(300, '\0');
    const int n = b2c_lit_arg(o.data(), 300, 'b', 8);
    // Create takes lgCle + lgValeur bytes from the buffer, so it is never left shorter. With a key
    // of 10 and a value of 20, an object of 12 bytes is completed by 18 zeros.
    o.resize(std::max<size_t>(static_cast<size_t>(std::max(n, 0)), static_cast<size_t>(t->lgCle + t->lgValeur)),
             '\0');
    CEDynamique* e = CEDynamique::Create(o.data(), t->lgCle, t->lgValeur);
    if (!e) return -1;
    // Any negative status becomes the index -1 for Add; zero or above is passed on as the index
    // wanted. The record written back carries the index the element really has.
    return tbl_element_ecrit(t->Add(statut < 0 ? -1 : statut, e), t, nullptr);
}

int TBLEDEL(int statut)
{
    if (b2c_ctx.lg_entree < 8) return -3;
    CTbl* t = table_cle();
    if (!t) return -2;
    // An index with no element gives -3, so 0 is left to mean that Erase itself refused.
    if (!t->At(statut)) return -3;
    return t->Erase(statut) ? 1 : 0;
}

int TBLPOS(int statut)
{
    if (b2c_ctx.lg_entree < 12) return -3;
    CTbl* t = table_cle();
    if (!t) return -2;
    const int debut = lit_entier(8);
    CElement* e = nullptr;
    if (!t->tri) return -1;
    // A negative start takes an end of the sorted order, the first element for a negative status
    // and the last otherwise. From a real index the function moves |status| places in sorted
    // order: start 4 with status -2 gives the element two places before index 4. Walking past an
    // end leaves e null, hence -1.
    if (debut < 0) {
        e = static_cast<CElement*>(statut < 0 ? t->tri->Next(TRI_DEBUT) : t->tri->Back(TRI_FIN));
    } else {
        e = t->At(debut);
        for (int i = 0; e && i < std::abs(statut); ++i)
            e = static_cast<CElement*>(statut > 0 ? t->tri->Next(e) : t->tri->Back(e));
    }
    return tbl_element_ecrit(e, t, nullptr);
}

// Bit 1 of the status walks the table with iNext instead of through the sort; bit 2 prints bytes
// in hexadecimal. Returns the number of elements printed.
int TBLLISTE(int statut)
{
    CTbl* t = table_cle();
    if (!t) return -2;
    auto texte = [&](const char* p, int n) {
        std::string s;
        static const char* h = "0123456789ABCDEF";
        for (int i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            if (statut & 2) {
                s += h[c >> 4];
                s += h[c & 15];
            } else {
                // Zero bytes become blanks, otherwise the %s of the print would stop at the first
                // one. In hexadecimal the byte 0x4A gives "4A".
                s += c ? static_cast<char>(c) : ' ';
            }
        }
        return s;
    };
    int n = 0;
    auto imprime = [&](const CElement* e) {
        ++n;
        if (est_dynamique(t)) {
            const auto* d = static_cast<const CEDynamique*>(e);
            mprintf("\nIndice:%d Type=%d ;Ltri=%d Ldata=%d :", e->index, e->typeElement, d->lgNom, d->lgValeur);
            mprintf(" TRI:%s", texte(d->texte, d->lgNom).c_str());
            // At most 20 bytes of the value are shown, though Ldata gives its full length.
            mprintf(" DATA:%s", texte(d->texte + d->lgNom, std::min<int>(d->lgValeur, 20)).c_str());
        } else {
            mprintf("\nIndice:%d Type=%d %s", e->index, e->typeElement, static_cast<const CWauElement*>(e)->nom);
        }
    };
    if (statut & 1) {
        int i = CTbl::iBOF;
        for (CElement* e = t->iNext(i); e; e = t->iNext(i)) imprime(e);
    } else if (t->tri) {
        for (void* e = t->tri->Next(TRI_DEBUT); e; e = t->tri->Next(e)) imprime(static_cast<CElement*>(e));
    }
    return n;
}

int WAUEXIST(int)
{
    std::string nom = b2c_lit_texte(0, 260);
    for (char& c : nom) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t slash = nom.find_last_of("\\:");
    const size_t point = nom.rfind('.');
    // A dot counts as an extension only after the last separator: "C:/a.b/fic" becomes
    // "C:\A.B\FIC" and then gets ".WAU", while "fic.dat" keeps its own.
    if (point == std::string::npos || (slash != std::string::npos && point < slash)) nom += ".WAU";
    const char* c = wau_chemin(nom.c_str());
    if (!c || !*c) return 0;
    const std::string chemin = c;
    b2c_ecrit_res(chemin.data(), static_cast<int>(chemin.size()), 's', 0);
    return 1;
}

int WAULOAD(int statut)
{
    const std::string nom = b2c_lit_texte(0, 260);
    wau_jeu* j = wau_charge(nom.c_str());
    if (!j) return 0;
    int64_t h[2] = {0, 0};
    eh_pose(h, j);
    b2c_liste_ecrit(cad::RTENAME, h);
    // The current set is the one the general variable WAU holds, which the
    // style readers of the plug-in use.
    if (statut == 1) variables_generales.WAU = j;
    return statut;
}

// Reads a further file into a set that is already loaded. The set's handle does not change, and
// the set becomes the current one only with status 1.
int WAUINSER(int statut)
{
    if (b2c_ctx.lg_entree < 10) return -1;
    wau_jeu* j = jeu_cle();
    if (!j) return -2;
    const std::string nom = b2c_lit_texte(8, 260);
    const char* c = wau_chemin(nom.c_str());
    if (!c || !*c) return 0;
    const std::string chemin = c;
    if (wau_lit(j, chemin.c_str()) <= 0) return 0;
    if (statut == 1) variables_generales.WAU = j;
    return statut;
}

int WAUDEL(int statut)
{
    if (b2c_ctx.lg_entree < 8) return -3;
    wau_jeu* j = jeu_cle();
    if (!j) return -2;
    // Status 0 or 1 destroys the whole set; any other status is an element type, whose table alone
    // is emptied and keeps its handle.
    if (statut == 0 || statut == 1) {
        // The order matters: the handles of the tables are retired while j->tables can still be
        // walked, the count is taken as the set is emptied, and the set is freed last.
        for (CTbl* t : j->tables) oublie_table(t);
        const int n = wau_vide(j);
        wau_detache(j);
        wau_libere(j);
        return n;
    }
    CTbl* t = wau_table(j, statut);
    return t ? t->Clear() : 0;
}

int WAULOC(int statut)
{
    if (b2c_ctx.lg_entree != 8) return -1;
    wau_jeu* j = jeu_cle();
    if (!j) return -2;
    CTbl* t = wau_table(j, statut);
    if (!t) return 0;
    b2c_ent_resultat(t);
    return statut;
}

int WAUCHR(int statut)
{
    if (b2c_ctx.lg_entree < 9) return -3;
    wau_jeu* j = jeu_cle();
    if (!j) return -2;
    // The text is "name{zone", the zone being optional: "MUR{EP" looks up MUR and returns its zone
    // EP.
    std::string texte = b2c_lit_texte(8, 42);
    std::string zone;
    if (const size_t a = texte.find('{'); a != std::string::npos) {
        zone = texte.substr(a + 1);
        // With no blank, find gives npos, the largest size_t, so min keeps the whole zone.
        zone.resize(std::min(zone.size(), zone.find(' ')));
        texte.resize(a);
    }
    STR::Espace(texte.data());
    // Espace works on the buffer in place, so the string's length is set again from its
    // terminator.
    texte.resize(std::strlen(texte.c_str()));
    int type = statut, option = -10;
    // The status carries both type and search option. A type t is given as it is or as t - 10000
    // for option -10, and as t + 10000 for option 10: 10003 gives type 3 with option 10, -9997
    // gives type 3 with option -10.
    if (statut >= 5001) {
        type = statut - 10000;
        option = 10;
    } else if (statut < -5000) {
        type = statut + 10000;
    }
    CWauElement* e = wau_cherche(j, type, texte.c_str(), option);
    if (type == WAU_XDATA || type == WAU_GATTRIB) {
        if (!e) return -1;
        // The element's fields as pairs of the result list.
        liste_codee* l = e->vers_liste(nullptr, nullptr, nullptr, j);
        // These two types answer through the BASIC result list rather than a record. The
        // intermediate list is released here once liste_xdata has used it.
        liste_codee* cible = LISTE_BASIC;
        const int ok = l ? liste_xdata(cible, l) : 0;
        if (l) liste_free(l);
        return ok ? 1 : -10;
    }
    return tbl_element_ecrit(e, wau_table(j, type), zone.c_str());
}

int WAUREAD(int statut)
{
    if (b2c_ctx.lg_entree < 12) return -3;
    wau_jeu* j = jeu_cle();
    if (!j) return -2;
    const int numero = lit_entier(8);
    std::string zone = b2c_lit_texte(12, 40);
    // A blank or a zero byte at the start means that no zone is wanted.
    if (!zone.empty() && (zone[0] == ' ' || zone[0] == '\0')) zone.clear();
    zone.resize(std::min(zone.size(), zone.find(' ')));
    return tbl_element_ecrit(wau_element(j, statut, numero), wau_table(j, statut), zone.c_str());
}

// Takes two handles, the style set at byte 0 and an entity at byte 8, then the zone name at 16.
// Only the last digit of the status reaches e_wau_applique.
int WAUENT(int statut)
{
    if (b2c_ctx.lg_entree < 16) return -5;
    wau_jeu* j = jeu_cle();
    if (!j) return -4;
    auto* r = static_cast<_UENT*>(b2c_record_cle(8, 1));
    if (!r) return -3;
    std::string zone = b2c_lit_texte(16, 34);
    zone.resize(std::min(zone.size(), zone.find(' ')));
    CWauElement* e = e_wau_applique(r, j, statut % 10);
    // The element found tells which table describes it, so the record layout follows its own type.
    // With no element the table is null and the result is -1.
    return tbl_element_ecrit(e, e ? wau_table(j, e->typeElement) : nullptr, zone.c_str());
}

int WAUINFO(int)
{
    wau_jeu* j = jeu_cle();
    if (!j) return -1;
    char* v = wau_zone_valeur(j->items, nullptr);
    if (!v) return 0;
    // Copied so that the allocated value can be freed before the result is written.
    const std::string t = v;
    std::free(v);
    b2c_ecrit_res(t.data(), static_cast<int>(t.size()), 's', 0);
    return static_cast<int>(t.size());
}

int FTRIE(int statut)
{
    const std::string nom = b2c_lit_texte(0, 300);
    if (nom.size() < 2) return -3;
    // The result is narrowed to a signed 16-bit number, so 65535 would read as -1.
    return static_cast<std::int16_t>(tri_de_fichier(nom.c_str(), statut, 0));
}

namespace {

// A sort result: the handles of the vectors in sorted order (never their
// addresses), so that a vector freed since reads as gone.
struct ResultatTri {
    // The 'U' mark is what resultat_cle asks for when it turns the caller's key back into a
    // result.
    rec_marque tete{'U', 254};
    std::int32_t capacite = 0;
    std::int32_t nombre = 0;
    std::vector<std::array<int64_t, 2>> vecteurs;
};

// The results alive now. It holds the only lasting pointer to them: VTRIE adds one,
// resultat_libere takes it out.
std::set<ResultatTri*>& resultats()
{
    static std::set<ResultatTri*> r;
    return r;
}

ResultatTri* resultat_cle()
{
    auto* r = static_cast<ResultatTri*>(b2c_record_cle(0, 'U'));
    // The type letter alone is not enough: the pointer must also be in the registry before its
    // vectors are read.
    return r && resultats().count(r) ? r : nullptr;
}

void resultat_libere(ResultatTri* r)
{
    poignee_retire(r);
    resultats().erase(r);
    // The mark is overwritten before the memory is given back, so that the record no longer reads
    // as type 'U'.
    r->tete = {255, 255};
    delete r;
}

}  // namespace

// Mode 1 reorders the vectors of the base and returns the sum of what vc_tri_applique gave. Modes
// 2 and 3 leave the base as it is and build a result of handles, returning their number. A
// negative status reverses the sort.
int VTRIE(int statut)
{
    const int mode = std::abs(statut);
    if (mode < 1 || mode > 3) return -5;
    if (b2c_ctx.lg_entree < 9) return -1;
    unsigned char cle[8];
    int64_t nom[2];
    if (b2c_lit_arg(cle, 8, 'b', 0) != 8 || !b2c_ent_charge(cle, nom)) return -2;
    unsigned char premier = 0;
    b2c_lit_arg(&premier, 1, 'b', 8);
    std::string cle_tri = b2c_lit_texte(8, 92);
    if (premier == ' ' || premier == 0 || cle_tri.empty()) return -3;
    void* x = eh_record(nom);
    if (rec_type(x, 8182) == 0) return -4;
    // The reversed order is asked for through the key's name: status -2 with "X1" sorts on
    // "X1_INV".
    if (statut < 0) cle_tri += "_INV";
    Couche* couches[500];
    int n = 0;
    if (rec_type(x, 'Q') || mode == 3) {
        couches[0] = static_cast<Couche*>(x);
        n = 1;
    } else {
        n = vc_couches_de(x, couches);
    }
    if (n <= 0) return 0;
    std::unique_ptr<ResultatTri> r;
    if (mode > 1) {
        r = std::make_unique<ResultatTri>();
        // The capacity covers the whole record, not one layer, and bounds the total over the
        // layers sorted below.
        r->capacite = vc_compte(x, 0, 0) + 10;
        r->vecteurs.reserve(static_cast<size_t>(r->capacite));
    }
    Projet* projet = rec_type(x, 'Q') ? static_cast<Couche*>(x)->projet : static_cast<Application*>(x)->projet;
    int somme = 0;
    for (int i = 0; i < n; ++i) {
        CTri index;
        // A key that SetFunc refuses ends the function with -4. The unfinished result is then
        // freed by its unique_ptr, as it is not yet in the registry.
        if (!index.SetFunc(cle_tri.c_str(), CleTriVect)) return -4;
        if (mode == 1) {
            if (vc_tri_charge(couches[i], &index) < 0) continue;
            somme += vc_tri_applique(&index, projet);
            continue;
        }
        // Only the order is wanted: a sorted list, not the tree. The
        // handles are given in the order the vectors lie in memory.
        std::vector<uint32_t> ordre;
        // ordre holds positions in vus, best first; vus itself stays in memory order.
        const std::vector<Vecteur*> vus = vc_tri_ordre(couches[i], index, ordre);
        const size_t place = static_cast<size_t>(std::max(0, r->capacite - r->nombre));
        if (ordre.size() > place) ordre.resize(place);
        // Each vector's place in the result, then its handle posed there;
        // vect_poignee so that deleting the vector or freeing its block
        // retires the handle.
        constexpr uint32_t kHors = ~uint32_t{0};
        // rang is the inverse of ordre. With ordre 2, 0, 1 the ranks are 1, 2, 0, so if debut is 5
        // the handle of vus[0] goes to slot 6. Vectors cut off by the capacity keep kHors and get
        // no handle.
        std::vector<uint32_t> rang(vus.size(), kHors);
        for (size_t j = 0; j < ordre.size(); ++j) rang[ordre[j]] = static_cast<uint32_t>(j);
        const size_t debut = r->vecteurs.size();
        r->vecteurs.resize(debut + ordre.size());
        for (size_t k = 0; k < vus.size(); ++k)
            if (rang[k] != kHors) vect_poignee(r->vecteurs[debut + rang[k]].data(), vus[k]);
        r->nombre += static_cast<std::int32_t>(ordre.size());
    }
    if (mode == 1) return somme;
    if (r->nombre == 0) return 0;
    // From here the registry keeps the result alive until VTRIDEL. An empty result never gets this
    // far and is freed on return.
    ResultatTri* p = r.release();
    resultats().insert(p);
    b2c_ent_resultat(p);
    return p->nombre;
}

int VTRIPOS(int statut)
{
    if (b2c_ctx.lg_entree < 8) return -1;
    ResultatTri* r = resultat_cle();
    if (!r) return -2;
    // Positions start at 1. One outside the result returns minus its absolute value: 12 in a
    // result of 10 gives -12.
    if (statut < 1 || statut > r->nombre) return -std::abs(statut);
    // The check works on a copy, so the stored handle is not altered. A vector deleted since the
    // sort returns minus its position, and the positions after it do not shift.
    std::array<int64_t, 2> h = r->vecteurs[static_cast<size_t>(statut - 1)];
    void* v = eh_valide(h.data()) ? eh_record(h.data()) : nullptr;
    if (!v || rec_type(v, 0) == 0) return -statut;
    b2c_ent_resultat(v);
    return statut;
}

int VTRIDEL(int statut)
{
    if (b2c_ctx.lg_entree < 8) return -1;
    ResultatTri* r = resultat_cle();
    if (!r) return -2;
    resultat_libere(r);
    return statut;
}

int VTRIECRX(int statut)
{
    if (b2c_ctx.lg_entree < 11) return -1;
    unsigned char cle[8];
    int64_t nom[2];
    if (b2c_lit_arg(cle, 8, 'b', 0) != 8 || !b2c_ent_charge(cle, nom)) return -2;
    unsigned char premier = 0;
    b2c_lit_arg(&premier, 1, 'b', 8);
    std::string cles = b2c_lit_texte(8, 92);
    // The keys come as "first$second", for example "X2$Y2". A blank or empty text keeps X1 and Y1;
    // a text without '$' is refused with -3.
    std::string c1 = "X1", c2 = "Y1";
    if (!(premier == ' ' || cles.empty())) {
        const size_t dollar = cles.find('$');
        if (dollar == std::string::npos) return -3;
        c1 = cles.substr(0, dollar);
        c2 = cles.substr(dollar + 1);
    }
    void* x = eh_record(nom);
    if (rec_type(x, 8182) == 0) return -5;
    Couche* couches[500];
    int n = 1;
    if (rec_type(x, 'Q')) couches[0] = static_cast<Couche*>(x);
    else n = vc_couches_de(x, couches);
    // The result is the largest value vc_trie gave over the layers, never below 0.
    double plus = 0;
    for (int i = 0; i < n; ++i) plus = std::max(plus, vc_trie(couches[i], c1.c_str(), c2.c_str(), statut));
    b2c_ecrit_res(&plus, 8, 'b', 0);
    // The exact value goes out as a raw double of 8 bytes; the return value is the same in
    // ten-thousandths, cut to an integer: 0.25 gives 2500.
    return static_cast<int>(plus * 10000);
}
