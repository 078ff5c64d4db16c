// The automatic altitudes' options in the style tables: "!OR=" and "!OS="
// read from an element's user zone, and the expressions of their fields.
//   Threads: the host's main thread (one result buffer).
#pragma once

struct wau_jeu;

// The option's text ("!OR=", "!OS=") in the user zone of the WAU element
// of that type and name, for the zone key: up to "!", "}" or a control
// character; "" when anything is missing. The buffer is the next call's.
const char* wau_option(const char* option, const wau_jeu* jeu, int type, const char* nom, const char* cle);
// The value of an option expression over X, Y and E ("*", "/", "+", "-").
double alti_expression(const char* texte, double x, double y, double e);

// A number at the start of the text read as the C library reads it in the
// "C" locale (0 when there is none), whatever the process locale.
double alti_reel(const char* texte);
