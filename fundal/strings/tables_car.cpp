#include "fundal/strings/STR.h"

#include <cstring>

unsigned char STR::Chr_toupper[256];
unsigned char STR::Chr_tolower[256];
unsigned char STR::Chr_majuscule[256];
unsigned char STR::Chr_minuscule[256];
unsigned char STR::Chr_Utf8[256];
char STR::CharHexa[17] = "0123456789ABCDEF";

namespace {

// The Windows-1252 codes that the last three tables change; 0 keeps the
// code. The rows are irregular (many accented capitals keep their accent,
// Ñ gives n in small letters only, Å gives a small a): they are the suite's
// fixed tables, not a rule.
struct Row {
    unsigned char code, majuscule, minuscule, utf8;
};
constexpr Row kRows[] = {
    {0xB0, 0, 0, 'o'},      // °
    {0xC0, 0, 0, 'A'},      // À
    {0xC1, 0, 0, 'A'},      // Á
    {0xC2, 'A', 'a', 'A'},  // Â
    {0xC3, 0, 0, 'A'},      // Ã
    {0xC4, 'A', 'a', 'A'},  // Ä
    {0xC5, 'A', 'a', 'a'},  // Å
    {0xC6, 'A', 'a', 'A'},  // Æ
    {0xC7, 'C', 'c', 'C'},  // Ç
    {0xC8, 0, 0, 'E'},      // È
    {0xC9, 'E', 'e', 'E'},  // É
    {0xCA, 'E', 'e', 'E'},  // Ê
    {0xCB, 0, 0, 'E'},      // Ë
    {0xCC, 0, 0, 'I'},      // Ì
    {0xCD, 0, 0, 'I'},      // Í
    {0xCE, 'I', 'i', 'I'},  // Î
    {0xCF, 0, 0, 'I'},      // Ï
    {0xD1, 0, 'n', 'N'},    // Ñ
    {0xD2, 0, 0, 'O'},      // Ò
    {0xD3, 0, 0, 'O'},      // Ó
    {0xD4, 'O', 'o', 'O'},  // Ô
    {0xD5, 0, 0, 'O'},      // Õ
    {0xD6, 'O', 'o', 'O'},  // Ö
    {0xD7, 0, 0, 'O'},      // ×
    {0xD8, 0, 0, 'O'},      // Ø
    {0xD9, 0, 0, 'U'},      // Ù
    {0xDA, 0, 0, 'U'},      // Ú
    {0xDB, 'U', 'u', 'U'},  // Û
    {0xDC, 'U', 'u', 'U'},  // Ü
    {0xDD, 0, 0, 'Y'},      // Ý
    {0xDE, 0, 0, 'Y'},      // Þ
    {0xDF, 0, 0, 'Y'},      // ß
    {0xE0, 'A', 'a', 'a'},  // à
    {0xE1, 'A', 'a', 'a'},  // á
    {0xE2, 'A', 'a', 'a'},  // â
    {0xE3, 0, 0, 'a'},      // ã
    {0xE4, 'A', 'a', 'a'},  // ä
    {0xE5, 'A', 'a', 'a'},  // å
    {0xE6, 'A', 'a', 'a'},  // æ
    {0xE7, 'C', 'c', 'c'},  // ç
    {0xE8, 'E', 'e', 'e'},  // è
    {0xE9, 'E', 'e', 'e'},  // é
    {0xEA, 'E', 'e', 'e'},  // ê
    {0xEB, 'E', 'e', 'e'},  // ë
    {0xEC, 'I', 'i', 'i'},  // ì
    {0xED, 'I', 'i', 'i'},  // í
    {0xEE, 'I', 'i', 'i'},  // î
    {0xEF, 'I', 'i', 'i'},  // ï
    {0xF1, 0, 'n', 'n'},    // ñ
    {0xF2, 'O', 'o', 'o'},  // ò
    {0xF3, 'O', 'o', 'o'},  // ó
    {0xF4, 'O', 'o', 'o'},  // ô
    {0xF5, 0, 0, 'o'},      // õ
    {0xF6, 'O', 'o', 'o'},  // ö
    {0xF7, 0, 0, 'o'},      // ÷
    {0xF8, 0, 0, 'o'},      // ø
    {0xF9, 'U', 'u', 'u'},  // ù
    {0xFA, 'U', 'u', 'u'},  // ú
    {0xFB, 'U', 'u', 'u'},  // û
    {0xFC, 'U', 'u', 'u'},  // ü
    {0xFD, 0, 0, 'y'},      // ý
    {0xFE, 0, 0, 'y'},      // þ
    {0xFF, 'Y', 'y', 'y'},  // ÿ
};

}  // namespace

void STR::Init_tables_car()
{
    // The C locale's rules, written out: the process locale may be another.
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        Chr_toupper[c] = (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 32) : b;
        Chr_tolower[c] = (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : b;
        Chr_Utf8[c] = b;
    }
    std::memcpy(Chr_majuscule, Chr_toupper, sizeof Chr_majuscule);
    std::memcpy(Chr_minuscule, Chr_tolower, sizeof Chr_minuscule);
    for (const Row& r : kRows) {
        if (r.majuscule) Chr_majuscule[r.code] = r.majuscule;
        if (r.minuscule) Chr_minuscule[r.code] = r.minuscule;
        Chr_Utf8[r.code] = r.utf8;
    }
    std::memcpy(CharHexa, "0123456789ABCDEF", sizeof CharHexa);
}
