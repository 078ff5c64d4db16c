/*
 * Packs short field codes into integers and turns them back into text by dropping zero bytes, so a
 * code of two characters comes back without padding.
 */
#include "geomesure/tables/CodeChamp.h"

int __Code(const char* text)
{
    if (!text) return 0;
    unsigned code = 0;
    for (int i = 0; i < 4 && text[i]; ++i) {
        const char c = text[i];
        if (c == '=' || c == ',' || c == ';') break;
        if (c == ' ' || c == '\t') continue;
        // A byte above 127 counts as negative and borrows from the bytes before it; unsigned
        // arithmetic keeps the wraparound defined.
        code = code * 256 + static_cast<unsigned>(static_cast<int>(static_cast<signed char>(c)));
    }
    return static_cast<int>(code);
}

const char* __CodeStr(int code)
{
    static char texte[5];
    int n = 0;
    for (int decalage = 24; decalage >= 0; decalage -= 8) {
        const char c = static_cast<char>((static_cast<unsigned>(code) >> decalage) & 0xFF);
        if (c) texte[n++] = c;
    }
    texte[n] = 0;
    return texte;
}
