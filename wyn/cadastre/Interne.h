// Small helpers shared by the cadastre's sources: the fields of entity
// records that centroid blocks use, and bounded copies into fixed fields.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "fundal/geometry/CPoint3d.h"
#include "fundal/geometry/angles.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"

namespace cadastre {

// A live record of the type.
inline bool est_type(const _UENT* r, int type)
{
    return r && r->marque == MARQUE_VIVANT && r->genre == 1 && r->type == type;
}
// A live record of a non-zero kind.
inline bool present(const _UENT* r) { return r && r->marque == MARQUE_VIVANT && r->genre != 0; }
inline bool est_attrib(const _UENT* r) { return est_type(r, T_ATTRIB); }
// Group 2: block name or tag ("" for anything but a main record).
inline const char* tag(const _UENT* r) { return r && r->genre == 1 ? r->e.bloc : ""; }
// Group 1, null when the record has none.
inline const char* texte_de(const _UENT* r) { return r && r->genre == 1 ? r->e.texte : nullptr; }
inline void pose_texte(_UENT* r, const std::string& t) { e_write(r, 1, t.c_str()); }
// A name field (2 tag or block, 6, 7, 8 layer): the writer trims in the
// buffer it is given, so it gets a copy.
inline void pose_nom(_UENT* r, int code, std::string t) { e_write(r, code, t.data()); }
inline void pose_tag(_UENT* r, const std::string& t) { pose_nom(r, 2, t); }
// Groups 10 and 11.
inline CPoint3d point_de(const _UENT* r, int i) { return {r->e.pts[i][0], r->e.pts[i][1], r->e.pts[i][2]}; }
inline void pose_point(_UENT* r, int i, const CPoint3d& p)
{
    r->e.pts[i][0] = p.x;
    r->e.pts[i][1] = p.y;
    r->e.pts[i][2] = p.z;
}
inline bool point_vide(const _UENT* r, int i) { return r->e.pts[i][0] == _RVIDE; }
// Group 40 and group 50 (radians), 0 when unset.
inline double hauteur(const _UENT* r) { return r->e.reels[2] == _RVIDE ? 0 : r->e.reels[2]; }
inline double rotation(const _UENT* r) { return r->e.angles[0] == _RVIDE ? 0 : r->e.angles[0]; }

// At most size - 1 characters of the text, zero-terminated.
template <size_t N>
void copie(char (&champ)[N], std::string_view t)
{
    const size_t n = t.size() < N - 1 ? t.size() : N - 1;
    std::memcpy(champ, t.data(), n);
    champ[n] = 0;
}

}  // namespace cadastre
