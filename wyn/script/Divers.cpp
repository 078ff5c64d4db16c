/*
 * Unpacks the arguments a BASIC program passed, hands them to a terrain, table, drawing or file
 * engine, and turns the outcome into a written result plus an integer code. Input is read by byte
 * offset through b2c_lit_arg and its kin; results leave as bytes through b2c_ecrit_res or as a
 * record key through b2c_ent_resultat. Some state outlives a call: the contour definition that
 * CRBDEF fills before COURBES and CRBMAKE can work, the variable tables, and the name DLISTFIC
 * keeps between its two calls. The unnamed-namespace helpers hold the key checks and table work
 * that several functions share.
 */
#include "wyn/script/Divers.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/STR.h"
#include "fundal/geometry/angles.h"
#include "platform/cad/Database.h"
#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/msgbox.h"
#include "widgal/sort/CTri.h"
#include "widgal/tables/CEDynamique.h"
#include "widgal/tables/CTbl.h"
#include "wyn/channels/Attributs.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Carres.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/drafting/ObjetsCarto.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/B2cListes.h"
#include "wyn/script/Cadre.h"
#include "wyn/script/TblTexte.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Selection.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/zones/DListFich.h"

namespace {

// The layer or application of the key at that offset: 0 and the record,
// 1 a key that names nothing, 2 a record of another kind.
int couche_cle(int decalage, int famille, void*& r)
{
    // r stays null on both failures. The nonzero code lets a caller test and map it in one if: 1
    // gives the first of its two error codes, 2 the second. A key shorter than 8 bytes counts as
    // naming nothing.
    r = nullptr;
    unsigned char cle[8];
    int64_t nom[2];
    if (b2c_lit_arg(cle, 8, 'b', decalage) != 8 || !b2c_ent_charge(cle, nom)) return 1;
    void* x = eh_record(nom);
    if (rec_type(x, famille) == 0) return 2;
    r = x;
    return 0;
}

// Returns defaut itself after a short read, because v may have been partly overwritten. This is
// what makes trailing arguments optional: COURBES given 16 bytes finds nothing at offset 16 and
// gets mode 0.
double lit_reel(int decalage, double defaut = 0)
{
    double v = defaut;
    if (b2c_lit_arg(&v, 8, 'b', decalage) != 8) return defaut;
    return v;
}

Projet* projet_de(void* r) { return r ? static_cast<ItemBase*>(r)->projet : nullptr; }

// Callers zero maille_faces_verticales_vues just before the engine call, so a nonzero value here
// belongs to that call and not to an earlier one.
void faces_verticales(void* couche)
{
    if (maille_faces_verticales_vues) maille_demarque(couche);
}

// Turns an engine's record pointer into a function result: null writes nothing and gives 0,
// anything else has its key written and gives 1.
int ecrit_cle_resultat(void* r)
{
    if (!r) return 0;
    b2c_ent_resultat(r);
    return 1;
}

// --- Dynamic variables ---

CTbl* table_module()
{
    // Built at the first call and kept until the program ends, so BV* values persist from one
    // BASIC call to the next.
    static CTbl t(1000, nullptr, "");
    return &t;
}

// BVWRITE on a table, the text read from offset decalage.
int variable_ecrit(CTbl* t, int statut, int decalage)
{
    // statut is the length of the value, and the 500 extra bytes leave room for the rest of the
    // text, such as the name: a value of 20 bytes gets a 520-byte buffer.
    const int max = std::max(statut, 0) + 500;
    std::string o(static_cast<size_t>(max), '\0');
    const int n = b2c_lit_arg(o.data(), max, 'b', decalage);
    o.resize(static_cast<size_t>(std::max(n, 0)));
    std::string nom, valeur;
    const int lg = bv_analyse(o, statut, nom, valeur);
    // An error from the parser is passed on unchanged, before the table has been touched.
    if (lg < 0) return lg;
    // This element has no value and serves as a search key; it is not put in the table, hence the
    // delete once iFind has run.
    CEDynamique* cle = CEDynamique::Create(nom.c_str(), nullptr, 0);
    if (!cle) return -3;
    const int i = t->iFind(cle, 0);
    delete cle;
    // The old entry goes before the new one is added, so a name does not end up with two. A value
    // of length 0 stops right after this, which is how a single variable is deleted.
    if (i != CTbl::iEOF && i >= 0) t->Erase(i);
    if (lg <= 0) return 0;
    CEDynamique* e = CEDynamique::Create(nom.c_str(), valeur.data(), lg);
    if (!e) return -3;
    // The free slot is looked up after the erase, so the one just released can be used again. Its
    // index is the result.
    const int index = t->iLibre(0);
    return t->Add(index, e) ? index : -3;
}

int variable_lit(CTbl* t, int decalage)
{
    const std::string nom = b2c_lit_texte(decalage, 200);
    CEDynamique* cle = CEDynamique::Create(nom.c_str(), nullptr, 0);
    if (!cle) return -2;
    // A table that has no sort tree is treated like one that lacks the name: both give -2.
    CElement* e = t->tri ? static_cast<CElement*>(t->tri->Find(cle, 0)) : nullptr;
    delete cle;
    if (!e) return -2;
    auto* d = static_cast<CEDynamique*>(e);
    // texte holds the name, its closing zero, then the value, and lgNom counts that zero: for the
    // name "AB" the value starts at byte 3. The size comes from lgValeur, so a value may contain
    // zero bytes.
    b2c_ecrit_res(d->texte + d->lgNom, d->lgValeur, 'b', 0);
    return d->lgValeur;
}

// Prints the entries in the order of the sort tree and returns how many there were. With hexa the
// value is dumped as digits, for tables whose values may be binary.
int variable_liste(CTbl* t, bool hexa)
{
    int n = 0;
    if (!t->tri) return 0;
    for (void* p = t->tri->Next(TRI_DEBUT); p; p = t->tri->Next(p)) {
        auto* d = static_cast<CEDynamique*>(p);
        std::string v;
        if (hexa) {
            static const char* h = "0123456789ABCDEF";
            for (int i = 0; i < std::min<int>(d->lgValeur, 20); ++i) {
                // Two digits per byte, for the first 20 bytes: 0x3F gives '3' then 'F'. Without
                // the unsigned cast, a byte above 127 could become a negative index into h.
                const auto c = static_cast<unsigned char>(*(d->Nom() + d->lgNom + i));
                v += h[c >> 4];
                v += h[c & 15];
            }
        } else {
            // Copied by length first, since nothing here guarantees a zero after the value, then
            // cut at the first zero byte found inside it.
            v.assign(d->texte + d->lgNom, d->lgValeur);
            v.resize(std::strlen(v.c_str()));
        }
        mprintf("\n%s=%s", d->Nom(), v.c_str());
        ++n;
    }
    return n;
}

// The table named by the key at offset 0, null when the key gives none. Callers test that before
// use and read their own text from offset 8, just past the key.
CTbl* table_tbv() { return static_cast<CTbl*>(b2c_record_cle(0, 'W')); }

}  // namespace

// --- Mesh and contour lines ---

int T3DVCMAIL(int statut)
{
    const int lg = static_cast<int>(b2c_ctx.lg_entree);
    if (lg < 24) return -1;
    void* r = nullptr;
    if (const int k = couche_cle(0, 8182, r)) return k == 1 ? -2 : -3;
    const double a = lit_reel(8), f = lit_reel(16);
    std::string critere;
    if (lg > 26) {
        critere = b2c_lit_texte(24, 8);
        // Espace edits the buffer in place, so the string's length has to be set again from the
        // closing zero.
        STR::Espace(critere.data());
        critere.resize(std::strlen(critere.c_str()));
    }
    // Also covers an input too short to carry a criterion, and one that is down to a single
    // character after the spaces are handled.
    if (critere.size() < 2) critere = "LPENTE";
    int32_t h = 10000, i = 200;
    // The two limits come as a pair: 48 bytes are needed to cover the reals at offsets 32 and 40,
    // otherwise both defaults stand.
    if (lg >= 48) {
        h = coord_en_entier(lit_reel(32));
        i = coord_en_entier(lit_reel(40));
    }
    // statut packs four settings in decimal digits: 30112 gives 30 passes, option1 = 1, option2 =
    // 0 (its digit is inverted) and, from the last digit 2, mode 1. A status of 0 gives 50 passes,
    // option1 = 0, option2 = 1 and mode 2, the same mode as a last digit of 3.
    const int passes = statut / 1000 ? statut / 1000 : 50;
    const int option1 = (statut / 100) % 10 ? 1 : 0;
    const int option2 = (statut / 10) % 10 ? 0 : 1;
    const int u = statut % 10;
    const int mode = u ? u - 1 : 2;
    // The layer becomes the project's mesh before the calculation and remains so even when that
    // returns null.
    if (Projet* p = projet_de(r)) p->maillage = r;
    void* faces = maille_calcule(r, critere.c_str(), a, mode, option2, option1, passes, f, 0, h, i);
    if (!faces) return -4;
    b2c_ent_resultat(faces);
    return 1;
}

int T3DVCMLIS(int) { return maille_criteres_liste(); }

int T3DEPOSE(int statut)
{
    if (b2c_ctx.lg_entree < 16) return -1;
    void* r = nullptr;
    if (const int k = couche_cle(0, 8182, r)) return k == 1 ? -2 : -3;
    void* e = nullptr;
    if (const int k = couche_cle(8, 1, e)) return k == 1 ? -4 : -5;
    // Must be zeroed before the engine runs, as faces_verticales tests it afterwards.
    maille_faces_verticales_vues = 0;
    const int n = poly_pose(static_cast<_UENT*>(e), r, statut != 1 ? 1 : 0, 1);
    faces_verticales(r);
    return n;
}

int T3DZFACE(int statut)
{
    if (b2c_ctx.lg_entree < 24) return -1;
    void* r = nullptr;
    if (const int k = couche_cle(0, 8182, r)) return k == 1 ? -2 : -3;
    // The engine is given project-relative coordinates, so the point is converted first; its own
    // height is 0 because the height is what is being asked for.
    double pt[3] = {lit_reel(8), lit_reel(16), 0}, relatif[3];
    prj_pt_relatif(relatif, pt, projet_de(r));
    maille_faces_verticales_vues = 0;
    const double z = maille_z_point(r, relatif, statut != 1 ? 1 : 0, nullptr);
    faces_verticales(r);
    // _RVIDE means no height was found: nothing is written and the result is 0, so a height of 0.0
    // stays distinct from no answer.
    if (z == _RVIDE) return 0;
    // The height takes the first 8 of 16 bytes; the others are written as zeros.
    unsigned char o[16] = {};
    std::memcpy(o, &z, 8);
    b2c_ecrit_res(o, 16, 'b', 0);
    return 1;
}

int T3DVOLUME(int statut)
{
    if (b2c_ctx.lg_entree < 16) return -1;
    void* r = nullptr;
    if (const int k = couche_cle(0, 81, r)) return k == 1 ? -2 : -3;
    double somme[10];
    volume_init(somme, lit_reel(8));
    maille_volume(somme, r, 0, statut);
    // Nine doubles, somme[1] to somme[9], make the 72 bytes; somme[0] is not passed back.
    b2c_ecrit_res(somme + 1, 72, 'b', 0);
    return 1;
}

int T3DSELDD(int statut)
{
    if (b2c_ctx.lg_entree != 8) return -1;
    void* r = nullptr;
    if (const int k = couche_cle(0, 8182, r)) return k == 1 ? -2 : -3;
    vc_sel_dessus_dessous(r, statut);
    return 1;
}

int T3DINTERS(int)
{
    if (b2c_ctx.lg_entree < 8) return -1;
    void* r = nullptr;
    if (const int k = couche_cle(0, 8182, r)) return k == 1 ? -2 : -3;
    void* s = nullptr;
    // The second layer is optional. Below 16 bytes s stays null and the engine is called with the
    // first layer alone.
    if (b2c_ctx.lg_entree >= 16)
        if (const int k = couche_cle(8, 8182, s)) return k == 1 ? -4 : -5;
    return ecrit_cle_resultat(maille_intersection(r, s, 0, 0));
}

int T3DINTECL(int statut) { return statut; }
int T3DINTMRQ(int statut) { return statut; }

int T3DVCFSUP(int statut)
{
    if (b2c_ctx.lg_entree < 8) return -1;
    void* r = nullptr;
    if (const int k = couche_cle(0, 8182, r)) return k == 1 ? -2 : -3;
    int32_t filtre = 0;
    // The filter arrives with its bytes in the reverse of the machine's order: 00 00 00 05 loads
    // as 0x05000000 on a little-endian machine and becomes 5 once swapped. When absent it stays 0.
    if (b2c_lit_arg(&filtre, 4, 'b', 8) == 4) filtre = static_cast<int32_t>(b2c_swap32(static_cast<uint32_t>(filtre)));
    const double s = maille_surface(r, statut, filtre);
    b2c_ecrit_res(&s, 8, 'b', 0);
    return 1;
}

int T3DVCF43(int)
{
    if (b2c_ctx.lg_entree < 8) return -1;
    void* r = nullptr;
    if (const int k = couche_cle(0, 8182, r)) return k == 1 ? -2 : -3;
    return maille_face43(r, 0);
}

int T3DVCBORD(int)
{
    if (b2c_ctx.lg_entree < 8) return -1;
    void* r = nullptr;
    if (const int k = couche_cle(0, 8182, r)) return k == 1 ? -2 : -3;
    return ecrit_cle_resultat(maille_bord(r, nullptr, 0));
}

int CRBDEF(int)
{
    const std::string texte = b2c_lit_texte(0, 999);
    char message[1024] = "";
    // Fills the shared definition that COURBES and CRBMAKE read later. The message goes back when
    // n is at least 1, cut to 999 bytes; otherwise the code alone is returned.
    const int n = crb_definit(&crb_definition_basic, texte.c_str(), message, sizeof message);
    if (n >= 1) b2c_ecrit_res(message, static_cast<int>(std::min<size_t>(std::strlen(message), 999)), 's', 0);
    return n;
}

int COURBES(int)
{
    // The definition is tested before the input, so calling this ahead of CRBDEF gives -1 whatever
    // the arguments are.
    if (crb_definition_basic.nombre == 0) return -1;
    if (b2c_ctx.lg_entree < 8) return -2;
    void* r = nullptr;
    if (const int k = couche_cle(0, 8182, r)) return k == 1 ? -3 : -4;
    const double espacement = lit_reel(8);
    // The third argument is read as a real and truncated.
    const int mode = static_cast<int>(lit_reel(16));
    const crb_definition& d = crb_definition_basic;
    return ecrit_cle_resultat(crb_calcule(r, espacement, d.plus_petit, d.unites, d.nombre, 0, mode));
}

int CRBMAKE(int statut)
{
    if (io_table[100] == 255) return -2;
    if (crb_definition_basic.nombre == 0) return -3;
    if (b2c_ctx.lg_entree < 24) return -1;
    void* r = nullptr;
    // This accepts a layer of family 81, whereas COURBES takes 8182, so the same key can pass one
    // and be refused by the other.
    if (const int k = couche_cle(0, 81, r)) return k == 1 ? -4 : -5;
    const crb_definition& d = crb_definition_basic;
    return crb_cree(r, lit_reel(8), lit_reel(16), d.styles, d.calques, statut != 1 ? 1 : 0);
}

int POLYCENT(int)
{
    if (b2c_ctx.lg_entree < 8) return -1;
    void* r = nullptr;
    if (const int k = couche_cle(0, 8182, r)) return k == 1 ? -2 : -3;
    // With fewer than 16 bytes of input the distance is 0.0001.
    const double distance = lit_reel(8, 0.0001);
    int32_t ipt[3] = {0, 0, 0};
    const int n = vc_polycent(static_cast<Couche*>(r), ipt, distance);
    if (n <= 0) return 0;
    double pt[3];
    // The engine answers in integer base coordinates; the layer's project supplies the conversion
    // to the three doubles written.
    prj_base_vers_pt(pt, ipt, projet_de(r));
    b2c_ecrit_res(pt, 24, 'b', 0);
    return n;
}

// --- Dynamic variables ---

int BVWRITE(int statut)
{
    // A negative length is no length.
    if (statut < 0) return -3;
    return variable_ecrit(table_module(), statut, 0);
}

int BVREAD(int) { return variable_lit(table_module(), 0); }

int BVDEL(int)
{
    // Empties the whole table; no name is read. A single variable is removed by BVWRITE with a
    // length of 0.
    table_module()->Clear();
    return 1;
}

int BVLISTE(int) { return variable_liste(table_module(), false); }

int TBVINIT(int statut)
{
    const std::string nom = b2c_lit_texte(0, 500);
    if (nom.empty()) return -1;
    // Withdraws the handle of a table already bearing this name before NewCTbl is asked for the
    // name again.
    if (CTbl* ancien = CTbl::Localise(nom.c_str())) poignee_retire(ancien);
    CTbl* t = CTbl::NewCTbl(nom.c_str(), 1000, nullptr, "");
    if (!t) return 0;
    b2c_ent_resultat(t);
    return statut;
}

int TBVDEL(int)
{
    if (b2c_ctx.lg_entree < 8) return -1;
    CTbl* t = table_tbv();
    if (!t) return -2;
    // The handle goes while the table still exists, since t must not be used once DeleteCTbl has
    // run.
    poignee_retire(t);
    return CTbl::DeleteCTbl(t);
}

int TBVWRITE(int statut)
{
    CTbl* t = table_tbv();
    if (!t) return -4;
    if (statut < 0) return -3;
    return variable_ecrit(t, statut, 8);
}

int TBVREAD(int)
{
    CTbl* t = table_tbv();
    if (!t) return -4;
    return variable_lit(t, 8);
}

int TBVLISTE(int)
{
    if (b2c_ctx.lg_entree < 8) return -1;
    CTbl* t = table_tbv();
    if (!t) return -2;
    return variable_liste(t, true);
}

// --- Other functions ---

int IOREDIR(int statut) { return io_redir(statut / 4096, statut % 4096); }
int IOLISTE(int) { return io_liste(); }

int ETOB(int)
{
    if (b2c_ctx.lg_entree < 8) return -3;
    unsigned char zone[486] = {};
    auto* z = reinterpret_cast<e_zone*>(zone);
    // The key is placed in the zone itself, where e_vers_zone finds it; the zone is written back
    // whole, at 486 bytes, unless the code is negative.
    b2c_lit_arg(z->cle, 8, 'b', 0);
    const int n = e_vers_zone(z);
    if (n < 0) return n;
    b2c_ecrit_res(zone, 486, 'b', 0);
    return n;
}

int BTOE(int)
{
    unsigned char zone[486] = {};
    // A partial zone is refused, so no record is built from fields that were not supplied.
    if (b2c_lit_arg(zone, 486, 'b', 0) < 486) return -3;
    return e_depuis_zone(reinterpret_cast<const e_zone*>(zone));
}

int DZFICH(int)
{
    if (b2c_ctx.lg_entree < 9) return -3;
    void* r = nullptr;
    if (couche_cle(0, 81, r)) return -2;
    const std::string texte = b2c_lit_texte(8, 491);
    liste_codee* fichiers = liste_new(1000);
    liste_ajoute(fichiers, cad::RTSTR, texte.c_str(), cad::RTSTR, 0);
    // Entry 101 is set to 255 for the duration of dz_fich and put back straight after, before any
    // return, so later calls find it unchanged.
    const uint8_t ecran = io_table[101];
    io_table[101] = 255;
    liste_codee* l = dz_fich(static_cast<Couche*>(r), fichiers, 8, 0, nullptr);
    io_table[101] = ecran;
    liste_free(fichiers);
    if (!l) return -1;
    double v[3] = {0, 0, 0};
    int k = 0;
    // Takes the first three reals, skipping elements of other types; missing ones stay 0. They are
    // copied out before the list is freed.
    for (const cad::ResBuf* p = liste_tete(l); p && k < 3; p = p->rbnext)
        if (p->restype == cad::RTREAL) v[k++] = p->resval.rreal;
    liste_free(l);
    if (k == 0) return -1;
    // The first two values are swapped on output. The result is 100 times the root of v[1],
    // truncated: 6.25 gives 250, and a negative v[1] gives 0.
    const double sortie[3] = {v[1], v[0], v[2]};
    b2c_ecrit_res(sortie, 24, 'b', 0);
    return static_cast<int>(100 * std::sqrt(std::max(v[1], 0.0)));
}

namespace {

// Shared body of the three update functions: f does the work, and its positive result is replaced
// by the caller's statut.
int modif(int statut, int (*f)(_UENT*, int))
{
    auto* r = static_cast<_UENT*>(b2c_record_cle(0, 1));
    if (!r) return 0;
    return f(r, statut) > 0 ? statut : 0;
}

}  // namespace

int DEMOD(int statut) { return modif(statut, d_emod); }
int DESMOD(int statut) { return modif(statut, d_esmod); }
int DWESMOD(int statut) { return modif(statut, d_wesmod); }

int DEDEL(int)
{
    unsigned char zone[16] = {};
    if (b2c_lit_arg(zone, 8, 'b', 0) != 8) return 0;
    int64_t nom[2];
    const int genre = b2c_ent_charge(zone, nom);
    // A positive kind means the key names a record, so the drawing entity is the one in its source
    // field; otherwise nom already is the drawing name.
    if (genre > 0) {
        auto* r = static_cast<_UENT*>(eh_record(nom));
        if (rec_type(r, 1) == 0) return 0;
        nom[0] = r->source[0];
        nom[1] = r->source[1];
    }
    return ut_entdel(nom) == cad::RTNORM ? 1 : 0;
}

namespace {

// The drawing entity of the key at 0 (an entity record's own); false
// for a key refused.
bool entite_cle(int64_t nom[2])
{
    unsigned char zone[8] = {};
    if (b2c_lit_arg(zone, 8, 'b', 0) != 8) return false;
    const int genre = b2c_ent_charge(zone, nom);
    if (genre > 0) {
        auto* r = static_cast<_UENT*>(eh_record(nom));
        if (rec_type(r, 1) == 0) return false;
        nom[0] = r->source[0];
        nom[1] = r->source[1];
    }
    // A record with no drawing entity behind it has a zero source and is refused here.
    return nom[0] || nom[1];
}

}  // namespace

int MGETKEYS(int)
{
    if (b2c_ctx.lg_entree < 8) return -2;
    int64_t nom[2] = {0, 0};
    if (!entite_cle(nom)) return -3;
    std::vector<std::string> entrees;
    ut_od_lit(nom, entrees);
    std::string o;
    // A carriage return follows each entry, the last included: two entries A and B give "A\rB\r"
    // and the result 2.
    for (const std::string& e : entrees) o += e + "\r";
    b2c_ecrit_res(o.data(), static_cast<int>(o.size()), 'b', 0);
    return static_cast<int>(entrees.size());
}

int MGETVKEY(int)
{
    if (b2c_ctx.lg_entree < 10) return -2;
    int64_t nom[2] = {0, 0};
    if (!entite_cle(nom)) return -3;
    const std::string champ = b2c_lit_texte(8, 502);
    std::string v;
    ut_od_champ(v, nom, champ.c_str(), "");
    b2c_ecrit_res(v.data(), static_cast<int>(v.size()), 'b', 0);
    return static_cast<int>(v.size());
}

int DLISTFIC(int statut)
{
    static std::string nom;
    // Status 1 stores the name for a later call and opens no dialog; another status shows the
    // dialog with whatever name was stored last.
    if (statut == 1) {
        nom = b2c_lit_texte(0, 99);
        return static_cast<int>(nom.size());
    }
    std::vector<std::string> fichiers;
    for (;;) {
        void* v = nullptr;
        const int code = b2c_liste_lit(&v);
        if (code == cad::RTNIL || code == 5019) break;
        if (code == cad::RTSTR && v) fichiers.emplace_back(static_cast<const char*>(v));
    }
    DListFich d(nom.c_str(), nullptr, nullptr, nullptr);
    for (const std::string& f : fichiers) d.AjouteFichier(f.c_str());
    d.m_TypeCharge = 4;
    d.DoModal();
    if (d.m_Resultat == 2) {
        b2c_ecrit_res("A ", 2, 's', 0);
        return 100000;
    }
    // The first three elements of m_Liste are not sent back. The count returned comes from walking
    // the files afterwards, not from the number of elements written.
    for (int i = 3; i < static_cast<int>(d.m_Liste.size()); ++i) b2c_liste_ecrit(cad::RTSTR, d.m_Liste[i].c_str());
    d.Rembobine();
    int n = 0;
    for (std::string chemin; d.FichierSuivant(chemin);) ++n;
    return n;
}

int TESTASC(int)
{
    const std::string t = b2c_lit_texte(0, 499);
    // Splits at the first semicolon: "ABC;A*" tests "ABC" against "A*", and further semicolons
    // stay in the second part.
    const size_t p = t.find(';');
    if (t.size() < 2 || p == std::string::npos) return -2;
    return STR::Teste_ASCII(t.substr(0, p).c_str(), t.substr(p + 1).c_str(), nullptr);
}

int FXN(int) { return 0; }

int WYN(int)
{
    char debug[32] = "", fichier[300] = "";
    gets_ini("TAVIK", "ACAD", "LR", "Debug", debug, sizeof debug - 1);
    gets_ini("TAVIK", "ACAD", "LR", "TestLoad", fichier, sizeof fichier - 1);
    if (std::strcmp(debug, "1") != 0 || !*fichier) {
        _print("\nFonction de test");
        return 0;
    }
    mprintf("$G$");
    const auto debut = std::chrono::steady_clock::now();
    {
        // The inner block destroys the database before the clock is read again, so the time covers
        // releasing the drawing as well as reading it.
        auto db = std::make_unique<cad::Database>(false);
        if (db_lit_dwg(db.get(), fichier, 1, 0) != 0) sys::messageBox(0, "Erreur Read Fichier _SH_DENYNO", "", sys::MB_OK);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - debut);
    mprintf("\nTemp pour lire le DWG =%d", static_cast<int>(ms.count()));
    return 1;
}

int CMOVE(int)
{
    unsigned char o[5];
    // The bytes are dropped and the count is not looked at, so a short input also gives 1.
    b2c_lit_arg(o, 5, 'b', 0);
    return 1;
}

int CPOS(int)
{
    const unsigned char o[5] = {};
    b2c_ecrit_res(o, 5, 'b', 0);
    return 1;
}
