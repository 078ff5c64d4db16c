// Console output of every program of the suite.
//   Text beginning with "$G$" is meant for the global text window of all
//   programs, "$L$" alone opens the program's own window; other text goes to
//   the windows that are open.
//   Until the text window is started by this library, output goes to the
//   process's standard error (in UTF-8), the prefixes removed.
#pragma once

#include "fundal/api.h"

// Output is dropped while this is below 1 (1 at load).
FUNDAL_C int mprintEnabled;
// First three digits of the last output mode; Mode[2] == 1 means that text
// arguments are length-prefixed (an int in the 4 bytes in front of them).
FUNDAL_C char Mode[3];
FUNDAL_C char ModeDef[3];

// 0 for null; in the length-prefixed mode the int in front of the text,
// else its length.
FUNDAL_C int s_len(const char* text);

// Prints a text; 0 when output is disabled, else 1.
FUNDAL_API int mprint(const char* text, int length = 0);
// Formats at most 511 characters and prints them; 0 when output is disabled
// or the text is empty.
FUNDAL_API int mprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats at most 1,023 characters and shows them in a message box of the
// given type (the platform's MB_ values); 0 for an empty text, else the
// answer. A title beginning with '*', '!' or '?' (type 0) gives the error
// (16), warning (48) or question with Yes and No (36) box, without that
// character. Until the dialog layer exists the box is a line on standard
// error ("[title] text") answered by its default button.
FUNDAL_API int mMessageBox(int type, const char* titre, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
