// The BASIC bridge's shared block: the wire format between the plug-in and
// the BASIC runtime, two processes (basicrun plays the runtime).
//   "wynmap%x" (the plug-in's hidden window in lower-case hexadecimal),
//   1,049,400 bytes, made by the plug-in at the start of a session. Numbers
//   are little-endian 32-bit; the bytes of entree and sortie are the
//   function's own (16- and 32-bit numbers and list heads big-endian, the
//   BASIC order).
//   Input longer than entree's 256 bytes: the runtime writes the whole input
//   at the start of the second block "wynmap%x.in" (64 KiB, made with the
//   first) instead of leaving it in its own memory; adr_entree is not read.
//   Threads: one side writes at a time, following the hand-over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#pragma pack(push, 1)
struct b2c_partage {
    char nom[24];                 // function name, zero-terminated
    std::uint64_t adr_entree;     // the runtime's own address of its input
    std::int32_t statut;          // status in and out; the runtime's window at start-up
    std::uint32_t cap_sortie;     // bytes accepted in sortie; the runtime's thread at start-up
    std::uint32_t lg_entree;      // input bytes
    std::uint32_t resultat;       // (hand-back state << 16) + error code; 6 after an exception
    unsigned char entree[256];    // the first 256 input bytes
    std::uint32_t lg_sortie;      // output bytes written
    unsigned char sortie[1048576];
    char texte[516];
};
#pragma pack(pop)

static_assert(sizeof(b2c_partage) == 1049400);
static_assert(offsetof(b2c_partage, nom) == 0);
static_assert(offsetof(b2c_partage, adr_entree) == 24);
static_assert(offsetof(b2c_partage, statut) == 32);
static_assert(offsetof(b2c_partage, cap_sortie) == 36);
static_assert(offsetof(b2c_partage, lg_entree) == 40);
static_assert(offsetof(b2c_partage, resultat) == 44);
static_assert(offsetof(b2c_partage, entree) == 48);
static_assert(offsetof(b2c_partage, lg_sortie) == 304);
static_assert(offsetof(b2c_partage, sortie) == 308);
static_assert(offsetof(b2c_partage, texte) == 1048884);

namespace basic {

constexpr std::size_t kTailleEntree = sizeof(b2c_partage::entree);      // 256
constexpr std::size_t kTailleSortie = sizeof(b2c_partage::sortie);      // 1 MiB
constexpr std::size_t kTailleEntreeLongue = 65536;                      // the second block

// Names of the two blocks of a session's hidden window.
inline std::string nomPartage(std::uint32_t fenetre)
{
    char nom[32];
    std::snprintf(nom, sizeof nom, "wynmap%x", static_cast<unsigned>(fenetre));
    return nom;
}
inline std::string nomEntreeLongue(std::uint32_t fenetre)
{
    return nomPartage(fenetre) + ".in";
}

// Big-endian numbers (the BASIC order), whatever the host's order.
inline void ecritBe16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
inline void ecritBe32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
inline std::uint16_t litBe16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
inline std::uint32_t litBe32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace basic
