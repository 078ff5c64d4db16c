// STR: the string helpers of the suite, on zero-terminated Windows-1252
// texts. Most work in place on the caller's buffer and return it or a
// count; "in place" below means that the caller's buffer changes.
//
// Shared result buffer: WideToChar, the wide Layer, the two-argument
// HexFromBin and StrDate return a buffer of the library (at least 260
// characters, grown for longer results); the DOS helpers that return
// library text use it too. A result stays valid until the next call of any
// of them.
// Wide texts are 16-bit (sys::wchar, char16_t).
// Threads: the shared buffer, the Decode slots and the tables are
// process-wide and unguarded: one thread at a time.
#pragma once

#include "fundal/api.h"
#include "fundal/strings/MyPCharArray.h"
#include "platform/sys/encoding.h"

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
    //   CharHexa: "0123456789ABCDEF" (writable; HexFromBin writes with it).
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

    // Case. The text mapped in place through Chr_majuscule, Chr_minuscule,
    // Chr_toupper, Chr_tolower or Chr_Utf8; returns it (null for null).
    static char* Majuscules(char* text);
    static char* Minuscules(char* text);
    static char* Majuscules_ASCII(char* text);
    static char* Minuscules_ASCII(char* text);
    static char* AsciiToUtf8(char* text);
    // The low byte of each 16-bit character mapped through Chr_majuscule
    // (the high byte kept), up to the first character whose low byte is 0.
    static sys::wchar* Majuscules(sys::wchar* text);

    // Blanks (spaces and tabs). Chr_reduit, in place, returns text:
    //   mode 1: drops the leading characters equal to c or TAB;
    //   mode 2: drops the trailing ones (never the first character);
    //   mode 4: turns every TAB into a space, then shrinks each run of c to
    //           one c.
    // Espace is mode 3 with ' ', Espace_reduit mode 7 with ' '; Espace_tous
    // removes every space and tab. All return text.
    static char* Chr_reduit(char* text, char c, int mode);
    static char* Espace(char* text);
    static char* Espace_reduit(char* text);
    static char* Espace_tous(char* text);
    // Removes CR and LF from the end; *removed (when given) becomes 1 when
    // any was removed, else is left alone. Returns text.
    static char* CR_LF(char* text, int* removed);

    // Appends c; returns the new length.
    static int Chr_cat(char* text, char c);
    // Inserts c at pos (-1: at the end); pos must lie in [0, length]. With
    // max 0 the buffer is taken to be large enough; otherwise refused when
    // length + 1 > max. Returns pos, 0 when refused (and for a null text).
    static int Insere(char* text, int pos, char c, int max);
    // Deletes n characters (below 1 counts as 1, cut to what remains) at pos;
    // len is the text's length (0: measured). 1, or 0 when pos lies outside
    // the text.
    static int Efface(char* text, int pos, int n, int len);
    // The n-th c from the start (n <= 1: the first) or, with n < 0, the
    // -n-th from the end; null when there are fewer (or for a null text).
    static char* Chr_cherche(const char* text, int c, int n);
    // Occurrences of c among the first len characters (0: the whole text);
    // *last (when given) = the last one, or text when none; 0 when len < 1.
    static int Chr_compte(const char* text, int c, int len, char** last);

    // Every from turned into to, or removed when to is 0; returns how many.
    static int Replace(char* text, char from, char to);
    // text with every occurrence of find (searched on after each one)
    // replaced by repl, written to out, or, when out is null, to a block
    // allocated with malloc that the caller frees. Returns that result; null
    // for a null text or when no memory is left. An empty find replaces
    // nothing.
    static char* Replace(const char* text, const char* find, const char* repl, char* out);
    // pairs read two characters at a time (at most 255 pairs; for a from
    // given twice the first pair wins): each from becomes its to, a to of
    // '^' deletes the character. Returns how many changed or went.
    static int Remplace(char* text, char* pairs);

    // Escaping. pairs: (character, code) pairs, ended by a zero byte in a
    // character's place. Nothing (0) for a text shorter than 2.
    //   packe, mode 0: '\' + character becomes '\' + code. Mode != 0: each
    //     character becomes code, with a '\' inserted before it unless it is
    //     the text's first or follows a '\' (the text grows: the caller's
    //     buffer must have room).
    //   depacke: the reverse; '\' + code becomes '\' + character (mode 0) or
    //     the character alone (mode != 0).
    // Return how many characters were changed.
    static int Chr_special_packe(char* text, char* pairs, int mode);
    static int Chr_special_depacke(char* text, char* pairs, int mode);

    // Every '/' turned into '\' (C47_92) or the reverse; return how many.
    static int C47_92(char* text);
    static int C92_47(char* text);

    // Code page 850 <-> Windows-1252 through the 21 French pairs (« ° ± ² ½
    // à â ä ç è é ê ë î ï ô ö ÷ ù û ü), each character looked up once;
    // other characters are left alone. Win and Win_dos(text, 0) go towards
    // Windows, Dos and Win_dos(text, non-zero) towards DOS. Return how many
    // characters changed; 0 for null.
    static int Win(char* text);
    static int Dos(char* text);
    static int Win_dos(char* text, int toDos);

    // The part of a layer name after its first '$'; the whole name when it
    // holds none or begins with '$'. Null for null. The wide form works on
    // the narrow copy (WideToChar) in the shared buffer.
    static const char* Layer(const char* name);
    static const char* Layer(const sys::wchar* name);
    // Narrow copy in the shared buffer: when the text's first two bytes are
    // both non-zero it is a narrow text given as wide and is copied byte
    // for byte; else the low byte of each character up to the first zero
    // character. Null for null.
    static char* WideToChar(const sys::wchar* text);

    // 1 when text matches pattern, else 0. controls (default ",*~?"): the
    // separator of alternatives, "any rest", negation, any one character;
    // a shorter controls text disables the missing ones. A null or empty
    // pattern gives 1; then a null or empty text 0. Alternatives are tried
    // in turn, case-sensitively; the first that matches decides: 1, or 0
    // when it holds the negation an odd number of times.
    static int Teste_ASCII(const char* text, const char* pattern, const char* controls);
    // Length of the number ("+-0123456789.", a sign only first) at the
    // start (from >= 0) or the end (from < 0) of the text; at the end, a
    // length below 2 counts as 0 when the last character is '+', '-' or '.'.
    static int Num(const char* text, int from);
    static int Num(const sys::wchar* text, int from);
    // 1 when the text (at most 1,007 characters, trimmed, one sign and the
    // blanks after it skipped) is empty or all decimal digits, else 0.
    static int Entier(const char* text);

    // Bytes from hexadecimal (case ignored; a non-digit skipped; a digit
    // followed by a non-digit is a byte alone). Returns the byte count.
    static int BinFromHex(const char* hex, unsigned char* out);
    // Two upper-case digits a byte, sep between bytes when not 0; returns n
    // (0 and an empty text when n < 1). The short form writes into the
    // shared buffer and returns it.
    static int HexFromBin(const unsigned char* data, int n, char* out, char sep);
    static char* HexFromBin(const unsigned char* data, int n);

    // "dd/mm/yyyy" in the shared buffer, from "d/m/y" read from the end
    // (fields missing or unreadable are 0): years 50-99 are 19xx, 1-49 20xx;
    // a month or day below 1 is 1, or 12 and 31 with endOfPeriod; a day past
    // the month's end is lowered to it; "*" is today. *time (when given)
    // receives the date at 12:00 local time. Empty for a null or empty text
    // (*time untouched) or a date the calendar cannot hold; a year below 1
    // gives the date of time 0.
    static char* StrDate(const char* text, int endOfPeriod, long long* time);

    // A list of 16-bit integers ended by -10 ("*" is -9), from tokens cut
    // at runs of ',', ' ' and '|'; the text is first put in capitals in
    // place. Sn (0-22) chooses the slot keeping the result (0 by default;
    // 22 keeps it nowhere and the caller frees it with free); Rn (0-21)
    // returns slot n's list; En (1-21) frees slot n, E0 all slots. Null for
    // R/E, an out-of-range number, no value, or a null text. The two ints
    // are not used.
    static short* Decode(char* text, int unused1 = 0, int unused2 = 0);

    // Splits a line in place at sep into fields (pointers into text): the
    // text is trimmed, cut at NUL, CR, LF or 26; a text starting with an
    // apostrophe has no field; blanks around fields go; empty fields count,
    // a separator at the very end adds none; with sep ';' a '»' becomes ';'.
    // flags: low 16 bits the most fields n (0: 65,536) — the (n+1)-th field
    // then keeps the rest of the line and the result is n; 0x10000 a field
    // opening with '"' runs to the next '"' not after '\'; 0x20000 also
    // drops those two quotes; 0x40000 keeps the array (fields stored from 0
    // over the old ones). Returns the number of fields.
    static int Separe(char* text, char sep, MyPCharArray& fields, int flags);

    int m_Libre = 0;  // copied by assignment, used by nothing
};
