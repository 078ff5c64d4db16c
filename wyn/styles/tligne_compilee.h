// The compiled carto line (tligne_compilee): one little-endian byte block
// with no padding, a 200-byte header, the instruction records from offset
// 200 on, then two spare bytes. Fields are read and written with the byte
// helpers below at their offsets, never through a C++ struct.
//   Header: kind (int16) at 0; line scale (real) at 2; second line name (9
//   bytes) at 10 and colour (int32) at 19; side switch at 23 and the second
//   255 value at 31 (reals); width divisor at 39, second 254 value at 47,
//   thickness divisor at 55 (reals); the section table (14 int32, marks 240
//   to 253: offsets from the start of the instruction area) at 63; nine
//   alternative names of 9 bytes at 119.
//   Records: code (int16), size (int16, the whole record), arguments; a
//   negative code of size 0 ends a part (-1 the main part, -10 a section).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tligne {

constexpr int ENTETE = 200;
constexpr int ZONE_MAX = 20000;  // instruction area
constexpr int TYPE = 0, ECHELLE = 2, NOM2 = 10, COULEUR2 = 19, COTE = 23, COTE2 = 31, DIVISEUR_LARGEUR = 39,
              VALEUR254 = 47, DIVISEUR_EPAISSEUR = 55, SECTIONS = 63, ALTERNATIVES = 119;
constexpr int NOM_COURT = 8;   // second line name, alternative names
constexpr int NOM_LONG = 19;   // symbol, sub-line and hatch names
constexpr int OPTIONS_300 = 3;

inline void pose16(unsigned char* b, std::size_t o, int v)
{
    const auto u = static_cast<std::uint16_t>(v);
    b[o] = static_cast<unsigned char>(u);
    b[o + 1] = static_cast<unsigned char>(u >> 8);
}
inline void pose32(unsigned char* b, std::size_t o, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) b[o + k] = static_cast<unsigned char>(u >> (8 * k));
}
inline void poseReel(unsigned char* b, std::size_t o, double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int k = 0; k < 8; ++k) b[o + k] = static_cast<unsigned char>(u >> (8 * k));
}
inline std::int16_t lit16(const unsigned char* b, std::size_t o)
{
    return static_cast<std::int16_t>(b[o] | (b[o + 1] << 8));
}
inline std::int32_t lit32(const unsigned char* b, std::size_t o)
{
    std::uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(b[o + k]) << (8 * k);
    return static_cast<std::int32_t>(u);
}
inline double litReel(const unsigned char* b, std::size_t o)
{
    std::uint64_t u = 0;
    for (int k = 0; k < 8; ++k) u |= static_cast<std::uint64_t>(b[o + k]) << (8 * k);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

}  // namespace tligne

// Compiles a CARTO text: a new block (std::free it) and its size, or null
// when the text is not a definition (kind outside 1-4, fewer than three
// characters) or does not fit the block (a name longer than its field,
// instructions beyond the area: "\nprobleme packline" and the line's name
// printed).
unsigned char* packline(const char* texte, int* taille, const char* nom_ligne = nullptr);
