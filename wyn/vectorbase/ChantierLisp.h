// The LISP functions of chantier files, of the current chantier, of the
// layered settings stores and of the listing of the vector base.
//   Arguments are fetched one at a time; an optional argument of another
//   type is left for the next fetch. Texts are cut to the lengths the
//   chantier services keep (section 19, name 254 characters).
//   S_CHTLOAD refuses a path longer than 271 characters (a line and nil).
//   S_INICHR and S_INIMOD take a settings name, never a path: a name
//   holding '\', '/', ':' or ".." gives a line and nil.
//   S_CHTDEF sets the LISP symbol FICHREM$ to the current chantier's file
//   list on every exit.
//   Threads: the host's main thread only.
#pragma once

int S_CHTLOAD();
int S_CHTNEW();
int S_CHTDEF();
int S_CHTREAD();
int S_CHTRVAR();
int S_CHTWVAR();
int S_CHTCVAR();
int S_CHTCMPRS();
int S_INICHR();
int S_INIMOD();
int S_DIAGBASE();
