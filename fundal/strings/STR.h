// STR: the string helpers of the suite (Windows-1252 text).
#pragma once

#include "fundal/api.h"

class FUNDAL_API STR {
public:
    // Character tables, indexed by the byte's code; built by the library's
    // start-up before any caller runs, and again by Init_tables_car.
    //   Chr_toupper, Chr_tolower: the case change of the C locale (only a-z
    //     and A-Z change), whatever the process locale.
    //   Chr_majuscule, Chr_minuscule: the same, and the French accented
    //     letters (and a few others) become plain capitals or small letters.
    //   Chr_Utf8: accented letters lose their accent and keep their case
    //     (with a few exceptions: Å gives a, × and ÷ give O and o, ß gives Y),
    //     so that the result is plain ASCII; every other code is itself.
    //   CharHexa: "0123456789ABCDEF" (writable).
    // Threads: written only by Init_tables_car; call it before starting
    // threads that read them.
    static unsigned char Chr_toupper[256];
    static unsigned char Chr_tolower[256];
    static unsigned char Chr_majuscule[256];
    static unsigned char Chr_minuscule[256];
    static unsigned char Chr_Utf8[256];
    static char CharHexa[17];

    // Fills the six tables; the same tables at every call.
    static void Init_tables_car();
};
