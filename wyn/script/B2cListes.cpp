/*
 * Carries typed values between a BASIC program and the host, as lists or one at a time. A list has
 * a four-byte head (byte count, then FE FE) followed by elements made of a code, a size that
 * includes these four bytes, and data. The type of the code decides the conversion: integer byte
 * order, grades or radians, padded or terminated text, keys or entity names. Reading copies the
 * argument on the first call, then advances one element per call through b2c_ctx; writing appends
 * to b2c_liste_resultat. Values read lie in shared buffers, so they must be used before the next
 * read.
 */
#include "wyn/script/B2cListes.h"

#include <cmath>
#include <cstring>

#include "fundal/geometry/angles.h"
#include "platform/cad/ResBuf.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/Basic.h"

namespace {

// Converted numbers and copied texts of the element read last.
alignas(16) char g_travail[1000];
// Separate from g_travail because the key being decoded is first copied there.
alignas(16) int64_t g_nom[2];

uint16_t natif16(const unsigned char* p)
{
    // Copied byte by byte because elements may start at odd addresses.
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

uint16_t lit16(const unsigned char* p)
{
    // Used for the list's byte count only; the codes and sizes of the elements are read in native
    // order.
    return b2c_ctx.ordre_basic == 1 ? static_cast<uint16_t>(p[0] << 8 | p[1]) : natif16(p);
}

// The list argument copied into the bridge's buffer; false when refused.
bool litListe()
{
    unsigned char tete[5] = {};
    const int n = b2c_lit_arg(tete, 5, 'b', 0);
    const int compte = lit16(tete);
    // Nine bytes are the least possible: the list's head, one element's head and a final byte.
    if (n < 4 || compte < 9 || b2c_ctx.lg_entree < 9 || tete[2] != 0xFE || tete[3] != 0xFE) return false;
    const uint32_t taille = (b2c_ctx.lg_entree < static_cast<uint32_t>(compte) ? b2c_ctx.lg_entree
                                                                              : static_cast<uint32_t>(compte));
    // The five extra bytes stay zero beyond the text read.
    b2c_liste_argument.assign(taille + 5, 0);
    const int lus = b2c_lit_arg(b2c_liste_argument.data(), static_cast<int>(taille), 'l', 0);
    if (lus < 4) return false;
    b2c_ctx.liste_lus = lus;
    b2c_ctx.liste_fin = lus - 2;
    // The first element follows the four-byte head.
    b2c_ctx.liste_position = 4;
    return true;
}

double grades(double g)
{
    return g * grade_en_radian;
}

}  // namespace

int64_t* b2c_cle_nom(const void* cle, int64_t nom[2])
{
    unsigned char k[8];
    std::memcpy(k, cle, 8);
    // The key is read as two 16-bit words and one 32-bit word, copied out because it may be
    // unaligned.
    uint16_t mot1, mot2;
    uint32_t mot3;
    std::memcpy(&mot1, k, 2);
    std::memcpy(&mot2, k + 2, 2);
    std::memcpy(&mot3, k + 4, 4);
    // A key that begins with four spaces is the null name.
    if (std::memcmp(k, "    ", 4) == 0) {
        nom[0] = nom[1] = 0;
    } else if (mot2 & 0x0700) {
        int32_t debut;
        std::memcpy(&debut, k, 4);
        // A negative first half followed by all ones is kept as a special name, sign extended,
        // instead of being taken apart as a handle.
        if (debut < 0 && mot3 == 0xFFFFFFFFu) {
            nom[0] = debut;
            nom[1] = -1;
        } else {
            // Any of bits 0x0700 in the second word marks a name held in one piece. They land on
            // bits 40 to 42 of nom[0], where b2c_nom_cle looks for them.
            nom[0] = static_cast<int64_t>(static_cast<uint64_t>(mot2) << 32 | mot3);
            nom[1] = 0;
        }
    } else {
        // Otherwise the name has two parts: words 5, 1 and 0x20 give 5 and 0x100000020.
        nom[0] = mot1;
        nom[1] = static_cast<int64_t>(static_cast<uint64_t>(mot2) << 32 | mot3);
    }
    return nom;
}

void b2c_nom_cle(const int64_t nom[2], void* cle)
{
    const auto w0 = static_cast<uint64_t>(nom[0]), w1 = static_cast<uint64_t>(nom[1]);
    uint16_t mot1, mot2;
    uint32_t mot3;
    // The same bits tell which form to write. A null name comes out as eight zero bytes, which
    // b2c_cle_nom also reads as null.
    if (w0 & (uint64_t(7) << 40)) {
        mot1 = 0;
        mot2 = static_cast<uint16_t>(w0 >> 32);
        mot3 = static_cast<uint32_t>(w0);
    } else {
        mot1 = static_cast<uint16_t>(w0);
        mot2 = static_cast<uint16_t>(w1 >> 32);
        mot3 = static_cast<uint32_t>(w1);
    }
    auto* k = static_cast<unsigned char*>(cle);
    std::memcpy(k, &mot1, 2);
    std::memcpy(k + 2, &mot2, 2);
    std::memcpy(k + 4, &mot3, 4);
}

int b2c_ent_charge(const void* cle, int64_t nom[2])
{
    if (!cle || !nom) return 0;
    // The name is filled in before the check, so it is there even when eh_valide refuses it.
    b2c_cle_nom(cle, nom);
    return eh_valide(nom);
}

int b2c_liste_lit(void** valeur)
{
    if (valeur) *valeur = nullptr;
    // Position 0 means the argument has not been fetched yet. A refusal sets -1, so later calls
    // answer RTNIL without trying again.
    if (b2c_ctx.liste_position == 0 && !litListe()) b2c_ctx.liste_position = -1;
    const int pos = b2c_ctx.liste_position;
    if (pos < 4 || pos >= b2c_ctx.liste_fin) {
        b2c_ctx.liste_position = -1;
        return cad::RTNIL;
    }
    unsigned char* e = b2c_liste_argument.data() + pos;
    const int code = static_cast<int16_t>(natif16(e));
    const int taille = static_cast<int16_t>(natif16(e + 2));
    // A size under 4 would not move past the element's own head, and one beyond the bytes read
    // would leave the buffer; both end the reading.
    if (taille < 4 || code == cad::RTNIL || pos + taille > b2c_ctx.liste_lus) {
        b2c_ctx.liste_position = -1;
        return cad::RTNIL;
    }
    b2c_ctx.liste_position = pos + taille;
    unsigned char* d = e + 4;
    const int n = taille - 4;
    int attendu = 0;
    const int type = dxf_code_type(code, &attendu);
    // A fixed value shorter than its type is read as zeros beyond its bytes.
    auto fixe = [&](int lg) {
        // Only 32 bytes are cleared, which is why the default case limits its size to 32.
        std::memset(g_travail, 0, 32);
        std::memcpy(g_travail, d, static_cast<size_t>(n < lg ? n : lg));
        return g_travail;
    };
    void* v;
    switch (type) {
    case cad::RTSHORT: {
        uint16_t s;
        std::memcpy(&s, fixe(2), 2);
        const uint16_t w = static_cast<uint16_t>(b2c_swap16(s));
        std::memcpy(g_travail, &w, 2);
        v = g_travail;
        break;
    }
    case cad::RTLONG: {
        uint32_t s;
        std::memcpy(&s, fixe(4), 4);
        const uint32_t w = b2c_swap32(s);
        std::memcpy(g_travail, &w, 4);
        v = g_travail;
        break;
    }
    case cad::RTANG:
    case cad::RTORINT: {
        double g;
        std::memcpy(&g, fixe(8), 8);
        // An orientation is measured from a direction 100 grades away: 150 becomes 50 grades, that
        // is π/4.
        const double r = type == cad::RTANG ? grades(g) : grades(g - 100);
        std::memcpy(g_travail, &r, 8);
        v = g_travail;
        break;
    }
    case cad::RTSTR: {
        if (n <= 0) {
            g_travail[0] = 0;
            v = g_travail;
        } else if (d[n - 1] != ' ' && d[n - 1] != 0 && n < static_cast<int>(sizeof g_travail)) {
            // The text fills its element to the last byte, and a terminator added in place would
            // fall on the next element's code. It is copied out instead.
            std::memcpy(g_travail, d, static_cast<size_t>(n));
            g_travail[n] = 0;
            v = g_travail;
        } else {
            // The last byte is padding here, so the terminator can replace it within the list, and
            // the spaces before it are removed.
            d[n - 1] = 0;
            for (int i = n - 2; i >= 0 && d[i] == ' '; --i) d[i] = 0;
            v = d;
        }
        break;
    }
    case cad::RTENAME:
        b2c_cle_nom(fixe(8), g_nom);
        v = g_nom;
        break;
    case RTBIN_CODEE:
        // A length word then the bytes, as they lie (at least the word).
        v = n >= 2 ? static_cast<void*>(d) : fixe(2);
        // A length word larger than the element is cut to what is there: with 10 data bytes and a
        // word of 50, it becomes 8.
        if (n >= 2 && natif16(d) > n - 2) {
            const uint16_t lg = static_cast<uint16_t>(n - 2);
            std::memcpy(d, &lg, 2);
        }
        break;
    default:
        v = attendu > 0 ? fixe(attendu > 32 ? 32 : attendu) : static_cast<void*>(d);
    }
    if (valeur) *valeur = v;
    return code;
}

namespace {

// Room for one element in the result list: its head written, the data's
// place returned; null when it does not fit.
unsigned char* elementResultat(int code, int taille)
{
    std::vector<unsigned char>& l = b2c_liste_resultat;
    // An output capacity under 20 is taken as 200.
    const size_t capacite = b2c_ctx.cap_sortie < 20 ? 200 : b2c_ctx.cap_sortie;
    if (l.empty()) l = {0x00, 0x04, 0xFE, 0xFE, 0};
    // The final zero byte belongs to no element and is overwritten by the next one.
    const size_t utilise = l.size() - 1;
    if (utilise + 4 + static_cast<size_t>(taille) > capacite || taille + 4 > 32767) return nullptr;
    // This may move the list, so the place returned by an earlier call must no longer be used. A
    // first element with 2 data bytes makes the list 4 + 4 + 2 + 1 = 11 bytes.
    l.resize(utilise + 4 + static_cast<size_t>(taille) + 1);
    unsigned char* e = l.data() + utilise;
    const uint16_t c = static_cast<uint16_t>(code), t = static_cast<uint16_t>(taille + 4);
    std::memcpy(e, &c, 2);
    std::memcpy(e + 2, &t, 2);
    l.back() = 0;
    // The byte count: the bytes used plus one.
    const uint16_t compte = static_cast<uint16_t>(l.size());
    std::memcpy(l.data(), &compte, 2);
    return e + 4;
}

}  // namespace

int b2c_liste_ecrit(int code, const void* valeur)
{
    // This code is answered as a success but adds nothing to the list.
    if (code == cad::RTLE) return code;
    int taille = 0;
    const int type = dxf_code_type(code, &taille);
    const char* texte = nullptr;
    if (type == cad::RTSTR) {
        texte = valeur ? static_cast<const char*>(valeur) : "";
        if (taille == 0) taille = static_cast<int>(std::strlen(texte)) + 1;
    } else if (type == RTBIN_CODEE && taille == 0) {
        if (!valeur) return 0;
        int16_t lg;
        // Binary data starts with its own 16-bit length, and those two bytes are stored too. A
        // negative length counts as 0.
        std::memcpy(&lg, valeur, 2);
        taille = (lg < 0 ? 0 : lg) + 2;
    } else if (type == cad::RTENAME) {
        taille = 8;
    }
    if (taille > 0 && !valeur && !texte) return 0;
    unsigned char* d = elementResultat(code, taille);
    if (!d) return 0;
    if (type == cad::RTSTR) {
        const size_t n = std::strlen(texte);
        // A text longer than its fixed size is cut; a shorter one is ended with a zero, which the
        // conversion below turns into spaces to the end.
        std::memcpy(d, texte, n < static_cast<size_t>(taille) ? n : static_cast<size_t>(taille));
        if (n < static_cast<size_t>(taille)) d[n] = 0;
    } else if (type == cad::RTENAME) {
        int64_t nom[2];
        std::memcpy(nom, valeur, sizeof nom);
        // Written directly as a key: b2c_valeur_vers_basic would read a full 16-byte name from a
        // place of only 8 bytes.
        b2c_nom_cle(nom, d);
        return code;
    } else if (taille > 0) {
        std::memcpy(d, valeur, static_cast<size_t>(taille));
    }
    b2c_valeur_vers_basic(code, d, taille);
    return code;
}

int b2c_liste_ecrit_chaine(int code, const char16_t* texte)
{
    if (dxf_code_type(code) != cad::RTSTR) return 0;
    size_t n = 0;
    if (texte)
        while (texte[n]) ++n;
    unsigned char* d = elementResultat(code, static_cast<int>(n + 1));
    if (!d) return 0;
    // Only the low byte of each character is kept.
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(texte[i] & 0xFF);
    // Ends like the texts of b2c_liste_ecrit, whose terminator becomes a space.
    d[n] = ' ';
    return code;
}

int b2c_valeur_vers_basic(int code, void* valeur, int lg)
{
    if (!valeur) return code;
    auto* d = static_cast<unsigned char*>(valeur);
    switch (dxf_code_type(code)) {
    case cad::RTSTR: {
        if (lg <= 0) break;
        const void* fin = std::memchr(d, 0, static_cast<size_t>(lg));
        const size_t n = fin ? static_cast<size_t>(static_cast<const unsigned char*>(fin) - d) : static_cast<size_t>(lg);
        // Everything from the first zero becomes spaces: AB, a zero and a leftover byte become AB
        // and two spaces.
        std::memset(d + n, ' ', static_cast<size_t>(lg) - n);
        break;
    }
    case cad::RTSHORT: {
        uint16_t s;
        std::memcpy(&s, d, 2);
        const uint16_t w = static_cast<uint16_t>(b2c_swap16(s));
        std::memcpy(d, &w, 2);
        break;
    }
    case cad::RTLONG: {
        uint32_t s;
        std::memcpy(&s, d, 4);
        const uint32_t w = b2c_swap32(s);
        std::memcpy(d, &w, 4);
        break;
    }
    case cad::RTANG:
    case cad::RTORINT: {
        double r;
        std::memcpy(&r, d, 8);
        double g = r * radian_en_grade;
        if (dxf_code_type(code) == cad::RTORINT) g += 100;
        std::memcpy(d, &g, 8);
        break;
    }
    case cad::RTENAME: {
        int64_t nom[2];
        // The buffer must hold 16 bytes on entry, though only the first eight carry the key
        // afterwards.
        std::memcpy(nom, d, sizeof nom);
        b2c_nom_cle(nom, d);
        break;
    }
    default: break;
    }
    return code;
}

int b2c_valeur_lit(int code, void* valeur, int lg)
{
    if (!valeur) return code;
    auto* d = static_cast<unsigned char*>(valeur);
    switch (dxf_code_type(code)) {
    case cad::RTSTR: {
        int n = lg < 0 ? 0 : lg;
        // The terminator goes just after the text, so the buffer needs lg + 1 bytes.
        d[n] = 0;
        while (n > 0 && d[n - 1] == ' ') d[--n] = 0;
        break;
    }
    case cad::RTSHORT:
    case cad::RTLONG:
        // The swap is its own inverse.
        b2c_valeur_vers_basic(code, d, lg);
        break;
    case cad::RTANG:
    case cad::RTORINT: {
        double g;
        std::memcpy(&g, d, 8);
        double r;
        // An angle converts directly; for an orientation, the empty value _RVIDE is read as 0.
        if (dxf_code_type(code) == cad::RTANG) r = grades(g);
        else r = g == _RVIDE ? 0 : grades(g - 100);
        std::memcpy(d, &r, 8);
        break;
    }
    case cad::RTENAME: {
        int64_t nom[2];
        b2c_cle_nom(d, nom);
        // The value grows from 8 to 16 bytes in place, so the caller must leave room for it.
        std::memcpy(d, nom, sizeof nom);
        break;
    }
    default: break;
    }
    return code;
}

int b2c_valeur_ecrit(int code, const void* valeur)
{
    if (!valeur) return 0;
    int taille = 0;
    const int type = dxf_code_type(code, &taille);
    if (type == cad::RTSTR && taille == 0) {
        // Measured up to 2001 so that a text over 2000 bytes is refused below and not cut. An
        // empty text measures 0 and is refused as well.
        taille = static_cast<int>(strnlen(static_cast<const char*>(valeur), 2001));
    } else if (type == RTBIN_CODEE && taille == 0) {
        int16_t lg;
        std::memcpy(&lg, valeur, 2);
        taille = (lg < 0 ? 0 : lg) + 2;
    }
    if (taille <= 0 || taille > 2000) return 0;
    // The conversion is done on a copy, leaving the caller's value as it was.
    alignas(16) unsigned char tampon[2000];
    if (type == cad::RTSTR) {
        // A fixed-size text is padded from its end: copy no further.
        const size_t n = strnlen(static_cast<const char*>(valeur), static_cast<size_t>(taille));
        std::memcpy(tampon, valeur, n);
        if (n < static_cast<size_t>(taille)) tampon[n] = 0;
    } else {
        std::memcpy(tampon, valeur, static_cast<size_t>(taille));
    }
    b2c_valeur_vers_basic(code, tampon, taille);
    // Once converted, a name is only the eight bytes of its key.
    if (type == cad::RTENAME) taille = 8;
    return b2c_ecrit_res(tampon, taille, 'b', 0);
}

int b2c_champs_separe(char* texte, char** champs, int n)
{
    if (!texte || !champs || n < 1) return 0;
    int k = 1;
    champs[0] = texte;
    // Splits in place, so the fields point into the caller's text. The last slot keeps the
    // remaining bars: a|b|c with n = 2 gives a and b|c. An empty text gives one empty field.
    for (char* p = texte; *p && k < n; ++p)
        if (*p == '|') {
            *p = 0;
            champs[k++] = p + 1;
        }
    // Slots with no field are set to null.
    for (int i = k; i < n; ++i) champs[i] = nullptr;
    return k;
}
