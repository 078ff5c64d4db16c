// Console output of every program of the suite, shown by the text window
// program Tavikpad (Tavipad.h).
//   Text beginning with "$G$" is meant for the global text window of all
//   programs, which it opens; "$L$" alone opens the program's own window and
//   prints nothing; other text goes to the windows that are open, and is
//   dropped when none is.
//   Output printed before the library's entry point has run (the start-up's
//   own messages) is kept and printed once the windows can be reached.
//   Numbers are formatted with the C rules.
// Threads: any; the functions only send window messages.
#pragma once

#include "fundal/api.h"
#include "platform/sys/encoding.h"
#include "platform/sys/window.h"

// Output is dropped while this is below 1 (1 at load).
FUNDAL_C int mprintEnabled;
// First three digits of the last output mode; Mode[2] == 1 means that text
// arguments are length-prefixed (an int in the 4 bytes in front of them).
FUNDAL_C char Mode[3];
FUNDAL_C char ModeDef[3];

// Sets the output mode from up to 10 digits (each character by its low four
// bits). First digit: 1 output on, 2 opens the global window, 4 opens the
// program's own window (titled "Ecran Texte (<program>)" when new). Nothing
// while another process sets its mode or starts a window. 0 for null, else 1.
FUNDAL_C int i_mode(const char* mode);

// 0 for null; in the length-prefixed mode the int in front of the text,
// else its length.
FUNDAL_C int s_len(const char* text);

// Prints a text; 0 when output is disabled, else 1.
FUNDAL_API int mprint(const char* text, int length = 0);
// A wide text (length 0: up to the terminator), made narrow by WideToMb; 0
// when output is disabled, or when the text does not begin with "$" and no
// window is open.
FUNDAL_API int mprint(const sys::wchar* text, int length = 0);
// Formats at most 511 characters and prints them: their number; 0 when
// output is disabled, when the format does not begin with "$" and no window
// is open, or when the text is empty.
FUNDAL_API int mprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same from a wide format (the platform's wide printf: %s a wide text,
// %S or %hs a narrow one, %c a wide character, %C a narrow one): at most
// 1,023 characters, cut to 511, made narrow.
FUNDAL_API int mprintf(const sys::wchar* format, ...);

// Shows (non-zero) or minimises (0) each open window, global first; the
// last result, 0 when none is open.
FUNDAL_C int mshow(int show);
// Clears each open window; 1.
FUNDAL_C int mcls();

// Formats at most 1,023 characters and shows a message box over the desktop
// (msgbox.h); its answer, or 0 for an empty text. With type 0, a title
// beginning with '*', '!' or '?' gives the error icon (16), the warning icon
// (48) or the question with Yes and No (36), the character removed.
FUNDAL_API int mMessageBox(unsigned type, const char* title, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A narrow copy of a wide text into out, or in place when out is null; the
// narrow text. A first unit below 258 marks a wide text: each unit becomes
// its Windows-1252 byte (a unit below 256 without one keeps its low byte,
// any other becomes '?'). Otherwise the text is a narrow text passed as
// wide: its bytes are copied as they are into out (in place: unchanged).
FUNDAL_API char* WideToMb(const sys::wchar* text, char* out = nullptr);

// Brings the window's last active pop-up to the foreground, trying up to
// 10 times, 10 ms apart: 1, or 0 when every try failed.
FUNDAL_API int MyForegroundWindow(sys::Hwnd window);
