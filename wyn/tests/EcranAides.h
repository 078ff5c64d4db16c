// Shared by the tests of the transient drawing entity (tavik_draw): a
// fixture with a drawing, the screen settings and the print capture; the
// entity's records as stored and the fields of its text records; the
// console host's picture (SVG) as dessin_oracle.py reads it, its colours.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/Impression.h"
#include "wyn/tests/Python.h"

namespace wyntest {

// A clean base, a drawing made current, the screen's dialcarto, output
// to the screen, the drawing entity made the target; what the plug-in
// prints kept in impression::imprime.
class EcranDeTest : public BaseDeTest {
protected:
    cad::Database db{true};
    int (*print_avant)(const char*, ...) = nullptr;
    void SetUp() override
    {
        BaseDeTest::SetUp();
        cad::setWorkingDatabase(&db);
        dialcarto_ecran = new dialcarto("dialcarto");
        dialcarto_ecran->Normalise();
        io_std();
        sd_ini(0, 0);
        ASSERT_TRUE(sd_cible_courante());
        print_avant = _print;
        _print = impression::capture;
        impression::imprime.clear();
    }
    void TearDown() override
    {
        _print = print_avant;
        sd_remove();
        cad::setWorkingDatabase(nullptr);
        delete dialcarto_ecran;
        dialcarto_ecran = nullptr;
        BaseDeTest::TearDown();
    }
    tavik_draw& t() { return *static_cast<tavik_draw*>(sd_cible_courante()); }
};

// One record of the entity's buffer as stored; i the point of a move, a
// draw, a cross, a circle or a text.
struct Rec {
    int taille, genre;
    int32_t i[3];
    unsigned char octets[64];
};

inline std::vector<Rec> records(const tavik_draw& e)
{
    std::vector<Rec> r;
    for (const tavik_draw::Bloc* b = e.blocs; b; b = b->suivant)
        for (const unsigned char* p = b->zone;;) {
            uint16_t t;
            std::memcpy(&t, p, 2);
            if (t == 0) break;
            Rec x{t, p[2], {0, 0, 0}, {}};
            std::memcpy(x.octets, p, std::min<size_t>(t, sizeof x.octets));
            if (x.genre == tavik_draw::K_MOVE || x.genre == tavik_draw::K_DRAW || x.genre >= tavik_draw::K_CROIX)
                std::memcpy(x.i, p + 3, 12);
            r.push_back(x);
            p += t;
        }
    return r;
}

// The kinds of the records in order, a digit each.
inline std::string genres(const tavik_draw& e)
{
    std::string s;
    for (const Rec& r : records(e)) s += static_cast<char>('0' + r.genre);
    return s;
}

// The colour of a colour record.
inline int16_t couleurDe(const Rec& r)
{
    int16_t c;
    std::memcpy(&c, r.octets + 3, 2);
    return c;
}

// A text record's fields as stored: height, rotation, width factor and
// obliquing in 1/10000, the justification modes, the text.
struct TexteRec {
    int32_t hauteur, rotation, largeur;
    uint16_t mode_h, mode_v;
    int32_t oblique;
    std::string texte;
    bool operator==(const TexteRec&) const = default;
};

inline void PrintTo(const TexteRec& x, std::ostream* os)
{
    *os << "{" << x.hauteur << ", " << x.rotation << ", " << x.largeur << ", " << x.mode_h << ", " << x.mode_v << ", "
        << x.oblique << ", \"" << x.texte << "\"}";
}

inline TexteRec texteDe(const Rec& r)
{
    TexteRec x;
    std::memcpy(&x.hauteur, r.octets + 15, 4);
    std::memcpy(&x.rotation, r.octets + 19, 4);
    std::memcpy(&x.largeur, r.octets + 23, 4);
    std::memcpy(&x.mode_h, r.octets + 27, 2);
    std::memcpy(&x.mode_v, r.octets + 29, 2);
    std::memcpy(&x.oblique, r.octets + 31, 4);
    const char* t = reinterpret_cast<const char*>(r.octets + 35);
    x.texte.assign(t, strnlen(t, sizeof r.octets - 35));
    return x;
}

// One item of the picture from (0, 0) to (100, 0): its kind (PATH, FILL,
// CIRCLE, TEXT ...), colour and numbers; a TEXT's position and text.
struct Item {
    std::string genre, couleur;
    std::vector<double> v;
    std::string texte;
};

// The items in drawing order; *echelle the picture's pixels a unit.
inline std::vector<Item> image(const std::string& svg, double* echelle = nullptr)
{
    std::istringstream in(lanceOracle("dessin_oracle.py", {"svg", svg, "0", "0", "100", "0"}));
    std::vector<Item> items;
    for (std::string l; std::getline(in, l);) {
        std::istringstream m(l);
        Item it;
        m >> it.genre;
        if (it.genre == "ECHELLE") {
            if (echelle) m >> *echelle;
            continue;
        }
        m >> it.couleur;
        if (it.genre == "TEXT") {
            double x, y;
            m >> x >> y >> it.texte;
            it.v = {x, y};
        } else {
            for (double d; m >> d;) it.v.push_back(d);
        }
        items.push_back(it);
    }
    return items;
}

// An index colour as the picture writes it, "#rrggbb".
inline std::string rgb(int aci)
{
    char t[16];
    std::snprintf(t, sizeof t, "#%06x", cad::colorOfIndex(aci));
    return t;
}

}  // namespace wyntest
