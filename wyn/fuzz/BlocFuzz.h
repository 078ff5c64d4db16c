// What the cadastral attribute targets share: the INSERT record that heads
// the attribute chain they build from their bytes.
#pragma once

#include <string>

#include "fundal/strings/STR.h"
#include "wyn/channels/Entites.h"

inline void ecrit(_UENT* r, int code, const std::string& t)
{
    std::string c = t;
    e_write(r, code, c.data());
}

// A block reference named nom at the origin, with no attribute yet.
inline _UENT* bloc_insert(const char* nom)
{
    static const bool tables = (STR::Init_tables_car(), true);  // the base library's load does it
    (void)tables;
    _UENT* b = e_alloc(1, nullptr);
    ecrit(b, 0, "INSERT");
    ecrit(b, 2, nom);
    const double o[3] = {0, 0, 0};
    e_write(b, 10, o);
    return b;
}
