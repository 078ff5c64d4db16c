// Small helpers shared by the files of the user-command interpreter.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "fundal/geometry/CPoint3d.h"
#include "fundal/geometry/angles.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"

namespace wauuser {

inline bool vivant(const _UENT* r) { return r && r->marque == MARQUE_VIVANT; }
// A live record of kind 1.
inline bool entite(const _UENT* r) { return vivant(r) && r->genre == 1; }
inline bool de_type(const _UENT* r, int type) { return vivant(r) && r->type == type; }
inline bool polyligne(const _UENT* r) { return entite(r) && (r->type == T_POLYLINE || r->type == T_TAVIKPOLY); }
inline bool est_texte(const _UENT* r) { return entite(r) && (r->type == T_TEXT || r->type == T_ATTRIB); }

// The text of a string code ("" when the record has no such field).
inline const char* chaine(_UENT* r, int code)
{
    const void* v = vivant(r) ? e_read(r, code) : nullptr;
    return v ? static_cast<const char*>(v) : "";
}
// Whether a code's values are doubles (reals, angles, orientations, points).
inline bool code_reel(int code)
{
    const int t = dxf_code_type(code);
    return t == 5001 || t == 5002 || t == 5004 || t == 5008 || t == 5009;
}
inline bool code_entier(int code)
{
    const int t = dxf_code_type(code);
    return t == 5003 || t == 5010;
}

inline double reel(_UENT* r, int code, double defaut = 0)
{
    const void* v = vivant(r) && code_reel(code) ? e_read(r, code) : nullptr;
    double d = defaut;
    if (v) std::memcpy(&d, v, sizeof d);
    return d;
}
inline CPoint3d point(_UENT* r, int code)
{
    CPoint3d p;
    p.setVide();
    const int t = dxf_code_type(code);
    const void* v = vivant(r) && (t == 5002 || t == 5009) ? e_read(r, code) : nullptr;
    if (v) std::memcpy(&p.x, v, 3 * sizeof(double));
    return p;
}
inline int16_t court(_UENT* r, int code, int16_t defaut = 0)
{
    const void* v = vivant(r) && dxf_code_type(code) == 5003 ? e_read(r, code) : nullptr;
    int16_t s = defaut;
    if (v) std::memcpy(&s, v, sizeof s);
    return s;
}
inline void ecrit_reel(_UENT* r, int code, double v) { e_write(r, code, &v); }
inline void ecrit_point(_UENT* r, int code, const CPoint3d& p)
{
    const double t[3] = {p.x, p.y, p.z};
    e_write(r, code, t);
}
inline void ecrit_court(_UENT* r, int code, int v)
{
    const int16_t s = static_cast<int16_t>(v);
    e_write(r, code, &s);
}
inline void ecrit_chaine(_UENT* r, int code, const std::string& t) { e_write(r, code, t.c_str()); }
inline bool vide(double v) { return v == _RVIDE; }
inline bool pt_vide(const CPoint3d& p) { return p.x == _RVIDE; }

// The entity's rotation (group 50), 0 when unset.
inline double rotation(_UENT* r)
{
    const double a = reel(r, 50);
    return vide(a) ? 0 : a;
}

// The vertices of a polyline record.
inline _UENT* premier_vertex(_UENT* p)
{
    _UENT* v = vivant(p) ? p->suivant : nullptr;
    return de_type(v, T_VERTEX) ? v : nullptr;
}
inline _UENT* vertex_suivant(_UENT* v)
{
    _UENT* n = vivant(v) ? v->suivant : nullptr;
    return de_type(n, T_VERTEX) ? n : nullptr;
}

// Upper case of the C locale.
inline std::string majuscules(std::string t)
{
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return t;
}
inline bool commence_par(const char* t, const char* debut, bool sans_casse)
{
    if (!t) return false;
    for (; *debut; ++t, ++debut) {
        char a = *t, b = *debut;
        if (sans_casse) {
            if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
            if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
        }
        if (a != b) return false;
    }
    return true;
}

// The code that holds a record's style name (e_nom_style): 7 for texts,
// attributes and mtexts, 2 for inserts, 6 otherwise.
inline int code_style(const _UENT* r)
{
    if (!vivant(r)) return 6;
    if (r->type == T_TEXT || r->type == T_ATTRIB || r->type == T_MTEXT) return 7;
    if (r->type == T_INSERT) return 2;
    return 6;
}

// Colour marking an entity in error.
constexpr int COULEUR_ERREUR = 230;

}  // namespace wauuser
