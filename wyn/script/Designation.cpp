/*
 * Turns the 8-byte keys of a script call into live records and back, and reads raw numbers from
 * the same input. Reading goes from key to entity name to the handle registry, and a record is
 * returned only if its live mark and its kind agree with the name. Both b2c_designe and
 * b2c_nom_record rely on that one check in trouve.
 */
#include "wyn/script/Designation.h"

#include <cstring>

#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Poignees.h"
#include "wyn/script/B2cListes.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Stockage.h"

namespace {

// Vector kinds: the five types, + 10 while marked.
bool genreVecteur(int g)
{
    // The range runs to 65 so that a marked vector, its type raised by 10, still counts as one.
    return g >= 50 && g <= 65;
}

bool estVecteur(const void* r)
{
    const auto* t = static_cast<const rec_marque*>(r);
    return t && t->marque == MARQUE_VIVANT && genreVecteur(t->type);
}

}  // namespace

bool Designation::entite(int famille) const
{
    if (!lue()) return false;
    if (famille == 110) return genre >= 1 && genre <= 10;
    return rec_type(record, famille) != 0;
}

namespace {

// The record a name designates, a shortcut resolved in h (its message
// printed when the project has no such record): one registry lookup.
void* trouve(int64_t h[2], int* genre)
{
    if (genre) *genre = 0;
    // Second words 1 to 4 are shortcuts; eh_valide rewrites h, so this must come before the kind
    // is taken from h[0].
    if (h[1] >= 1 && h[1] <= 4 && !eh_valide(h)) return nullptr;
    // Smaller values are not looked up at all and name nothing.
    const auto* t = static_cast<const rec_marque*>(h[1] >= 0x1000 ? poignee_cherche(h[1], GENRE_POIGNEE_RECORD) : nullptr);
    if (!t || t->marque != MARQUE_VIVANT) return nullptr;
    const auto w0 = static_cast<uint64_t>(h[0]);
    // Bits 8-15 hold the kind the key was made with. A key with 0x3300 gives 51; if that vector is
    // now 61, the types differ but both end in 1, so it is accepted and 61 is reported.
    const int g = static_cast<int>((w0 >> 8) & 0xFF);
    // A vector marked since its key was given keeps its type under another
    // mark: the vector itself says what it is.
    const bool ok = (g != 0 && t->type == g) ||
                    ((w0 & ~uint64_t(0xFFFF)) == 0 && genreVecteur(g) && genreVecteur(t->type) && t->type % 10 == g % 10);
    if (!ok) return nullptr;
    if (genre) *genre = t->type;
    return const_cast<rec_marque*>(t);
}

}  // namespace

void* b2c_nom_record(const int64_t nom[2], int* genre)
{
    if (genre) *genre = 0;
    if (!nom) return nullptr;
    int64_t h[2] = {nom[0], nom[1]};
    return trouve(h, genre);
}

Designation b2c_designe(int decalage)
{
    Designation d;
    unsigned char cle[8];
    if (b2c_lit_arg(cle, 8, 'b', decalage) != 8) return d;
    b2c_cle_nom(cle, d.nom);
    // Tested before the lookup, so that a null name is reported as empty and not as refused.
    if (d.nom[0] == 0 && d.nom[1] == 0) {
        d.etat = CLE_VIDE;
        return d;
    }
    // A shortcut resolved: the name of the record it stands for.
    d.record = trouve(d.nom, &d.genre);
    d.etat = d.record ? CLE_LUE : CLE_REFUSEE;
    return d;
}

int b2c_cle_de(const void* record, unsigned char cle[8], bool zeros)
{
    int64_t h[2] = {0, 0};
    // Vectors get their name from their own handle, other records from eh_pose; a name of two
    // zeros means there is nothing to designate.
    if (estVecteur(record)) vect_poignee(h, static_cast<const Vecteur*>(record));
    else eh_pose(h, record);
    if (h[0] == 0 && h[1] == 0) {
        std::memcpy(cle, zeros ? "\0\0\0\0\0\0\0\0" : "    \0\0\0\0", 8);
        return 0;
    }
    b2c_nom_cle(h, cle);
    return static_cast<const rec_marque*>(record)->type;
}

int b2c_cle_ecrit(const void* record, int decalage, bool zeros)
{
    unsigned char cle[8];
    const int genre = b2c_cle_de(record, cle, zeros);
    b2c_ecrit_res(cle, 8, 'b', decalage);
    return genre;
}

int b2c_lg_entree()
{
    return static_cast<int>(b2c_ctx.lg_entree);
}

double b2c_lit_reel(int decalage)
{
    double v = 0;
    if (b2c_lit_arg(&v, 8, 'b', decalage) != 8) return 0;
    return v;
}

bool b2c_lit_point(int decalage, double p[3])
{
    // The zeroed copy makes a short input predictable: 16 bytes give x and y, z = 0 and a false
    // result.
    double v[3] = {0, 0, 0};
    const int n = b2c_lit_arg(v, 24, 'b', decalage);
    std::memcpy(p, v, sizeof v);
    return n == 24;
}

int16_t b2c_lit_court(int decalage)
{
    uint16_t v = 0;
    if (b2c_lit_arg(&v, 2, 'b', decalage) != 2) return 0;
    // The swap is done on the unsigned value, and the sign is applied last: 0xFFFF becomes -1.
    return static_cast<int16_t>(b2c_swap16(v));
}

int32_t b2c_lit_long(int decalage)
{
    uint32_t v = 0;
    if (b2c_lit_arg(&v, 4, 'b', decalage) != 4) return 0;
    return static_cast<int32_t>(b2c_swap32(v));
}
