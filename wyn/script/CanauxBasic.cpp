/*
 * Runs the script functions that open, close, inspect, position and copy through numbered drawing
 * channels. Each function reads its input with the b2c helpers, checks the channel or key, hands
 * the work to the d_ or e_ routines and writes its result back. Open channels live in the shared
 * tables of d_canaux, one for reading and one for writing, where a null entry means not open. A
 * channel is either a DXF file, placed by byte offset, or a side drawing, placed by entity handle,
 * so the position functions branch on base.
 */
#include "wyn/script/CanauxBasic.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cad/Database.h"
#include "platform/cad/Object.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Operations.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/Cadre.h"
#include "wyn/vectorbase/Base.h"

namespace {

std::string texteEntree(int max)
{
    return b2c_lit_texte(0, max);
}

// The record of a key when it is a live record of that family; null else.
_UENT* recordDe(const unsigned char* cle, int famille)
{
    // The key is first turned into an entity name, then into a record; the cast is made only once
    // rec_type has confirmed the family, so callers need only test for null.
    int64_t nom[2];
    if (!b2c_ent_charge(cle, nom)) return nullptr;
    void* r = eh_record(nom);
    return rec_type(r, famille) ? static_cast<_UENT*>(r) : nullptr;
}

bool cleVide(const unsigned char* cle)
{
    // Two forms count as empty: eight zero bytes, or four blanks whatever the last four bytes
    // hold.
    static const unsigned char kZeros[8] = {};
    return std::memcmp(cle, kZeros, 8) == 0 || std::memcmp(cle, "    ", 4) == 0;
}

int ecritPosition(int canal, int64_t mot1, int64_t mot2)
{
    const int64_t nom[2] = {mot1, mot2};
    unsigned char cle[8];
    b2c_nom_cle(nom, cle);
    b2c_ecrit_res(cle, 8, 'b', 0);
    // The key is written in either case; a second word of 0 only changes the returned value to 0.
    return mot2 == 0 ? 0 : canal;
}

int ecritPositionDxf(int canal, long position)
{
    // The first word carries the channel in its second byte: channel 3 gives (3 + 100) x 256 =
    // 26368, or 0x6700. A negative offset is stored as 0, so the caller gets 0 back.
    return ecritPosition(canal, static_cast<int64_t>(canal + 100) * 256, position < 0 ? 0 : position);
}

int ecritPositionBase(int canal, uint64_t poignee)
{
    return ecritPosition(canal, static_cast<int64_t>(poignee >> 32), static_cast<int64_t>(poignee & 0xFFFFFFFFu));
}

// The iterator of a side drawing moved to the entity of a handle, or to
// the first one after it: true when found.
bool placeIterateur(IterateurIds* it, uint64_t voulu)
{
    if (!it) return false;
    // An exact match anywhere in the list wins, wherever the iterator stands.
    for (size_t i = 0; i < it->size(); ++i)
        if (it->at(i).handle().value() == voulu) {
            it->place(i);
            return true;
        }
    // Without an exact match, the search for the next higher handle goes on from the current
    // place, or from the start when that place is at the end or already beyond the handle. With
    // handles 10, 20, 30, the iterator on 30 and 15 wanted, it restarts at 0 and stops on 20.
    size_t depart = it->index();
    if (depart >= it->size() || it->at(depart).handle().value() > voulu) depart = 0;
    for (size_t i = depart; i < it->size(); ++i)
        if (it->at(i).handle().value() >= voulu) {
            it->place(i);
            return true;
        }
    // Nothing qualifies: the iterator is left at the end of the list, not where it was.
    it->place(it->size());
    return false;
}

// DSETPOS and DWSETPOS on a side drawing.
int placeBase(int canal, IterateurIds* it, const int64_t nom[2])
{
    uint64_t voulu;
    // The input may be the key of a drawing entity, whose handle is looked up, or a position
    // value, whose two words are joined again into one handle.
    if (cad::isEntityName(nom)) {
        cad::ObjectId id;
        if (cad::getObjectId(id, nom) != cad::eOk) return 0;
        voulu = id.handle().value();
    } else {
        // The mask keeps a negative second word from spreading its sign bits over the upper half.
        voulu = static_cast<uint64_t>(nom[0]) << 32 | (static_cast<uint64_t>(nom[1]) & 0xFFFFFFFFu);
    }
    try {
        return placeIterateur(it, voulu) ? canal : 0;
    } catch (...) {
        // An exception stops here: the user sees a message, error 8 is left in the call context
        // and the script receives 0.
        sys::messageBox(0, "erreur b_DsetPos sur DWG ", "Wyn", sys::MB_OK);
        b2c_ctx.erreur = 8;
        return 0;
    }
}

// The 8 input bytes as an entity name; false when they are not 8.
bool positionEntree(int64_t nom[2])
{
    unsigned char cle[9];
    // Asking for 9 bytes lets an input longer than 8 be told apart from one of exactly 8.
    if (b2c_lit_arg(cle, 9, 'b', 0) != 8) return false;
    b2c_cle_nom(cle, nom);
    return true;
}

}  // namespace

int DROPEN(int statut)
{
    std::string nom = texteEntree(200);
    const size_t barre = nom.find('|');
    if (barre != std::string::npos) nom.resize(barre);
    char titre[200] = "";
    if (d_ropen(statut, nom.c_str(), titre) != 1) return 0;
    const int canal = statut & 0xFFFF;
    const double* l = d_rinfo(canal);
    char info[400];
    const int n = snprintf_c(info, sizeof info, "TITRE$%sLIMIT$, %.1f,%.1f,%.1f,%.2f,%.1f,%.1f,%.1f", titre, l[0], l[1],
                             l[2], 100.0, l[3], l[4], l[5]);
    // The formatted length can exceed the buffer, so it is capped: a text needing 450 characters
    // is written as the 399 that fit before the terminator.
    b2c_ecrit_res(info, n < static_cast<int>(sizeof info) ? n : static_cast<int>(sizeof info) - 1, 's', 0);
    return canal;
}

int DRCLOSE(int statut)
{
    if (statut == -10 || statut == -11) {
        d_ferme_tout(0, statut == -11);
        return statut;
    }
    return statut >= 0 && statut <= 50 && d_rclose(statut) ? statut : 0;
}

int DRINFO(int statut)
{
    if (statut < 0 || statut > 50) return -1;
    const f_dxf* d = d_canaux.lecture[statut];
    if (!d) return -2;
    return b2c_ecrit_res(&d->o, sizeof d->o, 'b', 0);
}

int DRTEST(int statut)
{
    if (statut != 0) {
        std::string t = texteEntree(1000);
        char* champs[7];
        // The fields point into t, so t must outlive the filter call; an absent field is passed on
        // as an empty string.
        b2c_champs_separe(t.data(), champs, 7);
        auto champ = [&](int i) { return champs[i] ? champs[i] : ""; };
        if (d_rtest(statut, champ(0), champ(1), champ(2), champ(3), champ(4))) return statut;
        _print("\nNo de fichier non ouvert ou parametres incompatibles ");
    }
    b2c_erreur_aide("drtest");
    return 0;
}

int DRTITRE(int statut)
{
    if (statut != 0) {
        std::string t = texteEntree(150);
        if (t.compare(0, 6, "TITRE$") == 0) t.erase(0, 6);
        if (d_rtitre(statut, t.c_str())) return statut;
    }
    b2c_erreur_aide("drtitre");
    return 0;
}

int DGETES(int statut)
{
    const int n = statut < 0 ? -statut : statut;
    if (n > 49) return -2;
    unsigned char cle[8] = {};
    const int lus = b2c_lit_arg(cle, 8, 'b', 0);
    _UENT* r = nullptr;
    bool nouveau = false;
    // A short or empty key leaves r null, and nouveau records that the record belongs to this
    // call.
    if (lus < 8 || cleVide(cle)) {
        nouveau = true;
    } else {
        r = recordDe(cle, 1);
        // A record that has a predecessor is refused: reading needs the head of a chain.
        if (!r || r->precedent) return -2;
    }
    // This calls the overload that takes a record pointer, which does the actual reading.
    const int reponse = DGETES(statut, &r);
    if (reponse > 0) {
        b2c_ent_resultat(r);
        return n == 49 ? reponse : n;
    }
    // Only a record made for this call is freed; one supplied by key stays with the script.
    if (nouveau) e_libere(&r);
    b2c_ecrit_res("    \0\0\0\0", 8, 'b', 0);
    return -1;
}

int DGETPOS(int statut)
{
    if (statut < 0 || statut > 50) return -1;
    f_dxf* d = d_canaux.lecture[statut];
    if (!d) return -1;
    if (d->base) {
        IterateurIds* it = d->iterateur;
        // With no iterator, or one past its last entity, the handle is 0 and the result therefore
        // 0.
        const uint64_t h = it && !it->done() ? it->objectId().handle().value() : 0;
        return ecritPositionBase(statut, h);
    }
    // The start of the group code read last: after DGETES, where the next
    // entity begins, a place DSETPOS can read from.
    return ecritPositionDxf(statut, d_getpos(statut, 1));
}

int DSETPOS(int statut)
{
    if (statut < 1 || statut > 50) return -2;
    // Channel 49 goes back to its start before the input is read, so it needs no position value.
    if (statut == 49) {
        d_setpos(49, 0);
        return 49;
    }
    int64_t nom[2];
    if (!positionEntree(nom)) return -2;
    f_dxf* d = d_canaux.lecture[statut];
    if (!d) return -1;
    if (d->base) return placeBase(statut, d->iterateur, nom);
    const long position = static_cast<long>(nom[1]);
    if (d_setpos(statut, position) < 0) return 0;
    // The place reached is the one DGETPOS gives until the next read.
    d->o.pos_code = static_cast<int32_t>(position);
    return statut;
}

int DWOPEN(int statut)
{
    if (statut == 0) {
        b2c_erreur_aide("dwopen");
        return 0;
    }
    std::string t = texteEntree(1000);
    char* champs[8];
    b2c_champs_separe(t.data(), champs, 8);
    // Eight blanks and a terminator: a shorter mode overwrites the front and stays padded, and a
    // longer one is cut at 8.
    char mode[9] = "        ";
    if (champs[1]) {
        const size_t lg = std::strlen(champs[1]);
        std::memcpy(mode, champs[1], lg < 8 ? lg : 8);
    }
    char titre[200] = "";
    // The title may be in any field from the third on, its prefix in either case; the first match
    // is used and cut to 199 characters.
    for (int i = 2; i < 8; ++i)
        if (champs[i] && sys::equalsNoCase(std::string(champs[i]).substr(0, 6), "TITRE$")) {
            std::snprintf(titre, sizeof titre, "%s", champs[i] + 6);
            break;
        }
    if (!d_wopen(statut, champs[0], mode, titre, 0)) return 0;
    const std::string sortie = std::string("TITRE$") + titre;
    b2c_ecrit_res(sortie.data(), static_cast<int>(sortie.size()), 's', 0);
    return statut;
}

int DWCLOSE(int statut)
{
    if (statut == -10 || statut == -11) {
        d_ferme_tout(0, statut == -11);
        return statut;
    }
    // The sign carries the abandon flag: -3 closes channel 3 with flag 1 and returns -3 on
    // success.
    const int canal = statut < 0 ? -statut : statut;
    if (canal > 10) return 0;
    return d_wclose(canal, statut < 0 ? 1 : 0) ? statut : 0;
}

int DWINFO(int statut)
{
    if (statut < 0 || statut > 10) return -1;
    const f_dxf_ecr* e = d_canaux.ecriture[statut];
    if (!e) return -2;
    return b2c_ecrit_res(&e->o, sizeof e->o, 'b', 0);
}

int DWGETPOS(int statut)
{
    if (statut < 0 || statut > 10) return -1;
    f_dxf_ecr* e = d_canaux.ecriture[statut];
    if (!e) return -1;
    if (e->base) return ecritPositionBase(statut, e->base->handseed().value());
    return ecritPositionDxf(statut, d_wgetpos(statut));
}

int DWSETPOS(int statut)
{
    if (statut < 1 || statut > 10) return -2;
    int64_t nom[2];
    if (!positionEntree(nom)) return -2;
    f_dxf_ecr* e = d_canaux.ecriture[statut];
    if (!e) return -1;
    if (e->base) return placeBase(statut, e->iterateur, nom);
    return d_wsetpos(statut, static_cast<long>(nom[1])) < 0 ? 0 : statut;
}

int DPUTE(int statut)
{
    unsigned char cle[8];
    if (b2c_lit_arg(cle, 8, 'b', 0) != 8) return 0;
    _UENT* r = recordDe(cle, 1);
    return r && d_pute(r, statut) > 0 ? statut : 0;
}

int DPUTES(int statut)
{
    unsigned char cle[8];
    if (b2c_lit_arg(cle, 8, 'b', 0) != 8) return -2;
    _UENT* r = recordDe(cle, 1);
    if (!r) return -2;
    // Rounding changes the keyed record itself, before the destination is chosen, and is not
    // undone if the output fails.
    e_arrondi(r, 4, 0, 0);
    bool fait;
    if (statut == 100) fait = e_make(r) == cad::RTNORM;
    else if (statut == 101) fait = ed_entite(r) > 0;
    else fait = d_putes(r, statut) > 0;
    return fait ? statut : -1;
}

int DCOPY(int statut)
{
    if (statut == 0) {
        b2c_erreur_aide("dcopy");
        return 0;
    }
    // Output channels start at 0, meaning none, so an input of one byte sends the rejected
    // entities nowhere.
    unsigned char sorties[2] = {};
    b2c_lit_arg(sorties, 2, 'b', 0);
    return d_copy(statut, sorties[0], sorties[1]);
}

int DZCOPY(int statut)
{
    // Layout: byte 0 the inside channel, byte 1 the outside channel, bytes 4-11 the layer key,
    // hence the minimum of 12.
    unsigned char e[12];
    if (b2c_lit_arg(e, 12, 'b', 0) < 12) return -1;
    int64_t nom[2];
    if (!b2c_ent_charge(e + 4, nom)) return -2;
    const auto* item = static_cast<const ItemBase*>(eh_record(nom));
    if (!rec_type(item, 8182)) return -2;
    return dz_copy(statut, e[0], e[1], item->nom);
}
