/*
 * Carries values and records between a BASIC program and the CAD host, in both directions. Keys
 * from the input are resolved to records or drawing names, checked for kind, then passed to the
 * host or to the entity engine. AWRITE, APUTE and APUTES build up one shared list, res_pendante,
 * which AWRITE creates on its first value and the other two require to exist. Reading goes through
 * a shared argument position that AREAD advances and AGETPOS and ASETPOS save and restore.
 */
#include "wyn/script/EchangeAcad.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Object.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Operations.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/Cadre.h"

namespace {

// famille selects which kinds of record are accepted: EDRAW and pute ask for 124. Null means the
// key was refused.
_UENT* recordCle(int famille)
{
    return static_cast<_UENT*>(b2c_record_cle(0, famille));
}

// A drawing object's name from a key; false for anything else.
bool nomDessin(const unsigned char* cle, cad::AdsName nom)
{
    b2c_cle_nom(cle, nom);
    // The zero test comes first, so an empty name is refused without asking the host.
    return nom[0] != 0 && cad::isEntityName(nom);
}

bool dansAcad()
{
    return mode_acad == 1;
}

int pute(int statut, bool sous)
{
    if (!res_pendante) return 0;
    _UENT* r = recordCle(124);
    if (!r) return 0;
    // The count of open lists is taken before the append, so group codes just added cannot alter
    // the answer. The record is appended either way; only the result depends on the count.
    const int ouvertes = res_pendante->ouvertes;
    if (sous) res_ajoute_entite_s(r);
    else res_ajoute_entite(r);
    return ouvertes ? statut : 0;
}

}  // namespace

int AREAD(int)
{
    void* v = nullptr;
    const int type = arg_suivant(&v);
    if (type == cad::RTNIL) return cad::RTNIL;
    b2c_valeur_ecrit(type, v);
    return type;
}

int AWRITE(int statut)
{
    if (statut > 6000) return 0;
    int taille = 0;
    const int type = dxf_code_classe(statut, &taille);
    // A known value of a fixed size up to an entity name or a point (the
    // usual case) in a small zeroed buffer, its class looked up once: the
    // element res_ajoute would place.
    if (type != 0 && taille > 0 && taille + 5 <= 32 && type != cad::RTSTR && type != RTBIN_CODEE) {
        alignas(16) unsigned char valeur[32];
        // Zeroed because a short input fills only its first bytes and the rest is still part of
        // the element added.
        std::memset(valeur, 0, sizeof valeur);
        const int n = b2c_lit_arg(valeur, taille + 5, 'b', 0);
        if (n <= 0) return 0;
        b2c_valeur_lit(statut, valeur, n);
        if (!res_pendante) res_pendante = liste_new(2000);
        liste_ajoute(res_pendante, statut, valeur, type, taille);
        return 1;
    }
    dxf_code_type(statut, &taille);
    // A code without a fixed size is given 256 bytes, the most the buffer below allows for besides
    // its spare room.
    if (taille <= 0) taille = 256;
    alignas(16) unsigned char valeur[256 + 5 + 16] = {};
    const int n = b2c_lit_arg(valeur, taille + 5, 'b', 0);
    if (n <= 0) return 0;
    b2c_valeur_lit(statut, valeur, n);
    res_ajoute(statut, valeur);
    return 1;
}

int AGETPOS(int statut)
{
    // Slots are numbered from 1 outside and from 0 inside; the range test comes first, so
    // arg_sauve is not called with an index outside 0 to 9.
    return statut >= 1 && statut <= 10 && arg_sauve(statut - 1) ? statut : 0;
}

int ASETPOS(int statut)
{
    return statut >= 1 && statut <= 10 && arg_restaure(statut - 1) ? statut : 0;
}

int AGETES(int statut)
{
    unsigned char entree[26] = {};
    const int n = b2c_lit_arg(entree, 25, 'b', 0);
    if (n < 8) return 0;
    _UENT* r = nullptr;
    bool nouveau = false;
    int32_t debut, fin;
    std::memcpy(&debut, entree, 4);
    std::memcpy(&fin, entree + 4, 4);
    // The key is judged by its two 4-byte halves: if either is zero, or the first is blank, a new
    // record is made. nouveau remembers this, because a failure must free that record but leave
    // the caller's own alone.
    if (debut != 0 && fin != 0 && std::memcmp(entree, "    ", 4) != 0) {
        int64_t h[2];
        if (!b2c_ent_charge(entree, h)) return 0;
        r = static_cast<_UENT*>(eh_record(h));
        if (rec_type(r, 1) != 1) return 0;
    } else {
        r = e_alloc(1, nullptr);
        if (!r) return 0;
        nouveau = true;
    }
    cad::AdsName nom = {0, 0};
    bool trouve = false;
    if (statut >= 0) {
        trouve = n >= 16 && nomDessin(entree + 8, nom);
    } else {
        char texte[26] = {};
        // The input is read again as text, since the handle is made of hexadecimal characters
        // after the 8-byte key.
        const int lg = b2c_lit_arg(texte, 25, 's', 0);
        if (lg > 8) {
            texte[lg] = 0;
            trouve = cad::handEnt(sys::toUtf16(texte + 8), nom) == cad::RTNORM;
        }
    }
    _UENT* lu = trouve ? AutoCAD_lit_e_s(r, nom, 1) : nullptr;
    if (!lu) {
        if (nouveau) e_libere(&r);
        return 0;
    }
    b2c_ent_resultat(lu);
    return statut < 0 ? -statut : statut;
}

int APUTE(int statut)
{
    return pute(statut, false);
}

int APUTES(int statut)
{
    return pute(statut, true);
}

int ADEL(int)
{
    unsigned char cle[8];
    if (b2c_lit_arg(cle, 8, 'b', 0) != 8) return 0;
    cad::AdsName nom;
    cad::ObjectId id;
    if (!nomDessin(cle, nom) || cad::getObjectId(id, nom) != cad::eOk) return cad::RTERROR;
    cad::Object* o = nullptr;
    if (cad::openObject(o, id, cad::OpenMode::Write) != cad::eOk || !o) return cad::RTERROR;
    const cad::ErrorStatus es = o->erase(true);
    // Closed whatever erase answered: an object left open for writing would block later opens.
    o->close();
    return es == cad::eOk ? cad::RTNORM : cad::RTERROR;
}

int EMAKE(int statut)
{
    unsigned char entree[10];
    if (b2c_lit_arg(entree, 10, 'b', 0) < 8) {
        b2c_erreur_aide("emake");
        return 0;
    }
    int64_t h[2];
    const int genre = b2c_ent_charge(entree, h);
    if (genre < 1 || genre > 10) return 0;
    auto* r = static_cast<_UENT*>(eh_record(h));
    if (!rec_type(r, 124)) return 0;
    // Rounds the caller's record itself, not a copy: a coordinate of 1.23456 stays 1.2346 in it
    // after the call.
    e_arrondi(r, 4, 0, 0);
    _UENT* fait = r;
    _UENT* temporaire = nullptr;
    // A calculation record cannot go to e_make as it is, so its two points are copied into a
    // temporary entity. Both 0 and _RVIDE in group 42 count as no bulge and give a line.
    if (r->genre == 4) {
        temporaire = e_alloc(1, nullptr);
        if (!temporaire) return 0;
        std::memcpy(temporaire->e.pts[0], r->c.pts[0], sizeof r->c.pts[0]);
        std::memcpy(temporaire->e.pts[1], r->c.pts[1], sizeof r->c.pts[1]);
        // Group 42 of a calculation record.
        const double renflement = r->c.reels[2];
        temporaire->type = renflement != 0 && renflement != _RVIDE ? T_ARC : T_LINE;
        fait = temporaire;
    }
    const int resultat = e_make(fait);
    if (resultat == cad::RTNORM && statut == 1) {
        cad::AdsName dernier = {0, 0};
        // The name goes into r, not into the temporary entity, which is freed just below.
        if (cad::entLast(dernier) == cad::RTNORM) std::memcpy(r->source, dernier, sizeof dernier);
    }
    if (temporaire) e_libere(&temporaire);
    return resultat;
}

namespace {

int modifie(bool sous)
{
    unsigned char zone[16] = {};
    if (b2c_lit_arg(zone, 8, 'b', 0) != 8) return 0;
    // Decoding is done in place: 8 bytes of key go in and the 16-byte record name used on the next
    // line comes out, hence the size of zone.
    if (b2c_ent_decode(zone, nullptr, nullptr) != 1) return 0;
    auto* r = static_cast<_UENT*>(eh_record(reinterpret_cast<int64_t*>(zone)));
    if (rec_type(r, 1) != 1) return 0;
    return sous ? e_smod(r) : e_mod(r, 0);
}

}  // namespace

int EMOD(int)
{
    return modifie(false);
}

int ESMOD(int)
{
    return modifie(true);
}

int EDRAW(int statut)
{
    _UENT* r = recordCle(124);
    if (!r) return 0;
    // Status 770 is 3 * 256 + 2, so colour 2 and mode 3. The colour must be set before ed_entite
    // draws.
    ed_couleur(statut % 256, statut / 256);
    return ed_entite(r);
}

int SDRAWMAJ(int)
{
    sd_maj();
    return 1;
}

int BCMDE(int statut)
{
    if (statut == 1) {
        char texte[257] = {};
        const int n = b2c_lit_arg(texte, 256, 's', 0);
        texte[n > 0 ? n : 0] = 0;
        // Copies as many bytes as b2c_commande holds, so texte must stay at least that large. The
        // name is kept for later calls with another status.
        std::memcpy(b2c_commande, texte, sizeof b2c_commande);
    }
    const int lg = static_cast<int>(std::strlen(b2c_commande));
    b2c_ecrit_res(b2c_commande, lg, 's', 0);
    return lg;
}

int KEYBECR(int)
{
    char texte[201] = {};
    const int n = b2c_lit_arg(texte, 200, 'b', 0);
    if (n <= 0) return 0;
    return acad_tape(texte, n);
}

int CMD(int)
{
    if (!dansAcad()) return 0;
    liste_codee* l = nullptr;
    b2c_liste_vers_codee(l);
    const int resultat = cad::commandList(liste_tete(l));
    // The list belongs to this function and is freed once the command has returned.
    liste_free(l);
    return resultat;
}

int COMMAND(int)
{
    if (!dansAcad()) return 0;
    char texte[1000] = {};
    const int n = b2c_lit_arg(texte, 999, 's', 0);
    if (n <= 0) return 0;
    texte[n] = 0;
    return cad::runCommandText(sys::toUtf16(texte));
}

int ACLS(int statut)
{
    if (!dansAcad()) return 0;
    char texte[1000] = {};
    int resultat;
    if (statut <= 0) {
        resultat = -1;
    } else if (statut <= 4 || statut == 10) {
        // The host has no separate text and graphics screens.
        resultat = 1;
    } else if (statut == 5 || statut == 7) {
        const int n = b2c_lit_arg(texte, 999, 's', 0);
        texte[n > 0 ? n : 0] = 0;
        if (statut == 5) {
            // The text is passed as an argument, not as the format, so a percent sign in it is
            // printed as it is.
            _print("%s", texte);
            return static_cast<int>(std::strlen(texte));
        }
        cad::prompt(sys::toUtf16(texte));
        resultat = static_cast<int>(std::strlen(texte));
    } else {
        resultat = -1;
    }
    b2c_ecrit_res("01.06", 5, 's', 0);
    return resultat;
}

int GETDIST(int)
{
    unsigned char entree[151] = {};
    const int n = b2c_lit_arg(entree, 150, 'b', 0);
    if (n < 25) return 0;
    double base[3];
    std::memcpy(base, entree, sizeof base);
    std::u16string invite;
    if (n >= 27) {
        int fin = n;
        while (fin > 24 && (entree[fin - 1] == ' ' || entree[fin - 1] == 0)) --fin;
        invite = sys::toUtf16(std::string(reinterpret_cast<const char*>(entree) + 24, static_cast<size_t>(fin - 24)));
    }
    const cad::Point3 point{base[0], base[1], base[2]};
    double d = 0;
    if (cad::getDist(base[0] != 0.0 ? &point : nullptr, invite, d) != cad::RTNORM) return 0;
    const double v = std::trunc(d * 10000);
    // Limits are applied before the cast, as converting an out-of-range double to int is
    // undefined. 12.34567 gives 123456, and 300000 is held at 2147483647. The negated test also
    // sends a NaN to the lower limit.
    if (!(v > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (!(v < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int>(v);
}
