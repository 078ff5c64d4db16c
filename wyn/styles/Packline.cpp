// The CARTO text compiler.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "wyn/host/AcadUtil.h"
#include "wyn/styles/CWauUser.h"
#include "wyn/styles/tligne_compilee.h"

namespace {

using namespace tligne;

// The definition does not fit the block.
struct Debordement : std::runtime_error {
    Debordement() : std::runtime_error("packline") {}
};

class Compilateur {
public:
    // The header buffer is two bytes longer than the ENTETE bytes that compile() copies out. Both
    // buffers start zeroed and are never resized, so record pointers into zone_ stay valid and a
    // header field that no instruction fills reads as zero.
    explicit Compilateur(CWauUser& u) : u_(u), entete_(ENTETE + 2, 0), zone_(ZONE_MAX, 0) {}

    // Reads the type and header values first, then one instruction per item, and joins header and
    // record zone in a single calloc block. The caller owns that block and must release it with
    // free. A type that cannot be read or lies outside 1 to 4 gives nullptr without a message.
    unsigned char* compile(int* taille)
    {
        std::int16_t type = 0;
        if (u_.LitShort(&type) < 0 || type < 1 || type > 4) return nullptr;
        pose16(entete_.data(), TYPE, type);
        reel(entete_.data(), ECHELLE);
        if (type == 4) {
            // Type 4 takes its second name and colour from the next item, so that item must be
            // consumed here, before the instruction loop would read it as a code.
            u_.ItemSuivant();
            char nom[CWauUser::VALEUR_MAX + 1];
            nomFixe(entete_.data(), NOM2, nom, NOM_COURT);
            int couleur = 0;
            u_.LitInt(&couleur);
            pose32(entete_.data(), COULEUR2, couleur);
        }
        while (u_.ItemSuivant() == 1) instruction();
        // The main run of records ends in -1 and each section in -10. Once a section has been
        // opened, the run closed here is the last section.
        fin(sections_ ? -10 : -1);
        // pos_ already counts the final terminator. The two extra bytes are left zero by calloc.
        const int n = ENTETE + pos_ + 2;
        auto* bloc = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(n), 1));
        if (!bloc) throw std::bad_alloc();
        std::memcpy(bloc, entete_.data(), ENTETE);
        std::memcpy(bloc + ENTETE, zone_.data(), static_cast<size_t>(pos_));
        if (taille) *taille = n;
        return bloc;
    }

private:
    // A real value into b at o; a missing or empty value leaves the field.
    void reel(unsigned char* b, std::size_t o)
    {
        double v = 0;
        if (u_.LitDouble(&v) > 0) poseReel(b, o, v);
    }
    // A name into a field of max characters and its NUL.
    void nomFixe(unsigned char* b, std::size_t o, char* tampon, int max)
    {
        const int n = u_.LitChaine(tampon);
        // The length is checked before the copy, since the field has room for max characters and
        // the NUL only. A name that is too long abandons the whole compilation instead of being
        // cut.
        if (n > max) throw Debordement();
        if (n > 0) std::memcpy(b + o, tampon, static_cast<size_t>(n) + 1);
    }
    // Room for a record of n bytes and the terminator after it.
    unsigned char* place(int n)
    {
        // The 4 spare bytes are held back for the terminator, so fin() can still succeed after a
        // record that just fits.
        if (pos_ + n + 4 > ZONE_MAX) throw Debordement();
        return zone_.data() + pos_;
    }
    // A zeroed record of taille bytes holding its code and size; the write
    // position moves past it.
    unsigned char* enregistrement(int code, int taille)
    {
        unsigned char* r = place(taille);
        std::memset(r, 0, static_cast<size_t>(taille));
        pose16(r, 0, code);
        pose16(r, 2, taille);
        pos_ += taille;
        return r;
    }
    // A terminator occupies 4 bytes although its size field says 0, so its code, not its size,
    // must stop a walk over the records.
    void fin(int code)
    {
        unsigned char* r = place(0);
        pose16(r, 0, code);
        pose16(r, 2, 0);
        pos_ += 4;
    }
    // Fills the two header values only while they are zero: values set by an earlier 254 are kept,
    // and a later 254 can still replace them.
    void defauts2022()
    {
        if (litReel(entete_.data(), DIVISEUR_LARGEUR) == 0) poseReel(entete_.data(), DIVISEUR_LARGEUR, 50);
        if (litReel(entete_.data(), VALEUR254) == 0) poseReel(entete_.data(), VALEUR254, 20);
    }
    // Reals at 4, 12, ... of a record of size taille.
    void reels(int code, int taille, int n)
    {
        // taille must equal 4 + 8 * n: 12 for one real, 20 for two, 28 for three. A value missing
        // from the text leaves 0 in its slot.
        unsigned char* r = enregistrement(code, taille);
        for (int k = 0; k < n; ++k) reel(r, 4 + 8 * static_cast<size_t>(k));
    }
    // Two names (102, 103, 105).
    void deuxNoms(int code)
    {
        char a[CWauUser::VALEUR_MAX + 1], b[CWauUser::VALEUR_MAX + 1];
        const int na = std::max(0, u_.LitChaine(a));
        const int nb = std::max(0, u_.LitChaine(b));
        // The size counts 4 bytes of code and size, each name with its NUL, and one spare byte.
        // With names of 3 and 2 characters it is 3 + 6 + 3 = 12: the first name sits at 4 to 7,
        // the second at 8 to 10, and byte 11 stays zero.
        const int taille = na + 6 + (nb > 0 ? nb + 1 : 0);
        unsigned char* r = enregistrement(code, taille);
        std::memcpy(r + 4, a, static_cast<size_t>(na) + 1);
        if (nb > 0) std::memcpy(r + 4 + na + 1, b, static_cast<size_t>(nb) + 1);
    }

    void instruction()
    {
        std::int16_t code = 0;
        if (u_.LitShort(&code) < 0) return;
        char t[CWauUser::VALEUR_MAX + 1];
        switch (code) {
        case 0: case 1: case 4: case 5: case 9: case 13:
            reels(code, 12, 1);
            break;
        case 20: case 21:
            defauts2022();
            reels(code, 12, 1);
            break;
        case 22: case 23:
            defauts2022();
            reels(code, 28, 3);
            break;
        case 2: case 3: case 6: case 7:
            reels(code, 28, 3);
            break;
        case 8: {
            reels(code, 28, 3);
            // reels() has just moved pos_ past this 28-byte record, so it starts 28 bytes back.
            // Its second and third reals are stored times 100, so 0.5 becomes 50; the first is
            // left as read.
            unsigned char* r = zone_.data() + pos_ - 28;
            poseReel(r, 12, litReel(r, 12) * 100);
            poseReel(r, 20, litReel(r, 20) * 100);
            break;
        }
        case 10:
            reels(code, 20, 2);
            break;
        case 11: {
            const int n = std::max(0, u_.LitChaine(t));
            unsigned char* r = enregistrement(code, n + 6);
            std::memcpy(r + 4, t, static_cast<size_t>(n) + 1);
            break;
        }
        case 12: {
            // The name starts at 4 and the five reals fill 24 to 63, which gives the record's 64
            // bytes.
            unsigned char* r = enregistrement(code, 64);
            nomFixe(r, 4, t, NOM_LONG);
            for (int k = 0; k < 5; ++k) reel(r, 24 + 8 * static_cast<size_t>(k));
            break;
        }
        case 101: {
            unsigned char* r = enregistrement(code, 22);
            std::int16_t couleur = 0;
            if (u_.LitShort(&couleur) > 0) pose16(r, 4, couleur);
            reel(r, 6);
            // This text is read only to step over it, so that the next real comes from the right
            // value.
            u_.LitChaine(t);
            reel(r, 14);
            break;
        }
        case 102: case 103: case 105:
            deuxNoms(code);
            break;
        case 104: {
            unsigned char* r = enregistrement(code, 6);
            std::int16_t m = 0, n = 0;
            u_.LitShort(&m);
            u_.LitShort(&n);
            // Only the low byte of each number is stored, so 300 is kept as 44.
            r[4] = static_cast<unsigned char>(m);
            r[5] = static_cast<unsigned char>(n);
            break;
        }
        case 300: {
            unsigned char* r = enregistrement(code, 46);
            nomFixe(r, 4, t, NOM_LONG);
            std::int16_t couleur = 0;
            if (u_.LitShort(&couleur) > 0) pose16(r, 24, couleur);
            reel(r, 26);
            reel(r, 34);
            nomFixe(r, 42, t, OPTIONS_300);
            break;
        }
        case 301: case 302: {
            // The record's size depends on the option text, which is read last. The fixed 60 bytes
            // are therefore built aside and copied once the size is known.
            unsigned char tete[60] = {};
            pose16(tete, 0, code);
            nomFixe(tete, 4, t, NOM_LONG);
            double nd = 0;
            if (u_.LitDouble(&nd) > 0 && std::isfinite(nd)) {
                // A 16-bit field: a number beyond it is cut to its limits.
                nd = std::clamp(nd, -32768.0, 32767.0);
                const int n = static_cast<int>(nd);
                pose16(tete, 24, n);
                // The first decimal goes into a field of its own: 2.3 gives 2 and 3. The 0.01
                // makes up for binary rounding, as (2.3 - 2) * 10 comes out just under 3 and would
                // be cut to 2.
                pose16(tete, 26, static_cast<int>((nd - n) * 10 + 0.01));
            }
            for (int k = 0; k < 4; ++k) reel(tete, 28 + 8 * static_cast<size_t>(k));
            const int no = std::max(0, u_.LitChaine(t));
            // The text area never falls below 3 bytes, enough for 2 characters and a NUL. A text
            // of 5 gives a record of 68 bytes.
            const int taille = no > 2 ? 60 + no + 3 : 63;
            pose16(tete, 2, taille);
            unsigned char* r = enregistrement(code, taille);
            std::memcpy(r, tete, 60);
            std::memcpy(r + 60, t, static_cast<size_t>(no) + 1);
            break;
        }
        case 254: {
            reel(entete_.data(), DIVISEUR_LARGEUR);
            reel(entete_.data(), VALEUR254);
            reel(entete_.data(), DIVISEUR_EPAISSEUR);
            break;
        }
        case 255:
            reel(entete_.data(), COTE);
            reel(entete_.data(), COTE2);
            break;
        case 260:
            // Up to nine names go into header slots 9 bytes apart. The first empty or missing one
            // ends the list, and the slots after it keep what they held.
            for (int k = 0; k < 9; ++k) {
                const int n = u_.LitChaine(t);
                if (n <= 0) break;
                if (n > NOM_COURT) throw Debordement();
                std::memcpy(entete_.data() + ALTERNATIVES + 9 * k, t, static_cast<size_t>(n) + 1);
            }
            break;
        case 240: case 241: case 249: case 250: case 251: case 252:
            // The run before the section must be closed first: the offset noted below then points
            // just past that terminator, at the section's first record. It is counted from the
            // start of the zone and is at least 4, so 0 in the table means the section is absent.
            // A repeated code replaces the offset of the earlier one.
            fin(sections_ ? -10 : -1);
            sections_ = true;
            pose32(entete_.data(), SECTIONS + 4 * (code - 240), pos_);
            break;
        default:
            break;
        }
    }

    CWauUser& u_;
    std::vector<unsigned char> entete_, zone_;
    int pos_ = 0;
    bool sections_ = false;
};

}  // namespace

// On any failure the result is nullptr and *taille is 0. Only exceptions, such as a definition too
// large for the block or a failed allocation, also print a message.
unsigned char* packline(const char* texte, int* taille, const char* nom_ligne)
{
    if (taille) *taille = 0;
    CWauUser u;
    if (!u.Init(texte)) return nullptr;
    try {
        Compilateur c(u);
        return c.compile(taille);
    } catch (...) {
        dpri("\nprobleme packline %s", nom_ligne ? nom_ligne : "");
        return nullptr;
    }
}
