// Menu macros sent to the CAD host, the mouse-button menus, the shortcut
// menu areas by context, and the filtered copy of a menu file.
//   A macro is written as a menu item is: ";" Enter, "^C" cancel (the byte
//   3), "\" a pause for the user, LISP expressions in parentheses, "$M=$(...)"
//   a DIESEL expression, "\\" the end of a piece followed by the next macro,
//   "*^C^C" at the start a macro repeated until cancelled. SendMenuCommand
//   prepares it and puts it in a queue of one text (a newer one replaces
//   one not yet taken); the feeder thread takes it, cuts it at its pauses
//   and types each piece into the current document, waiting between pieces
//   until the host has read them and the user has answered each pause.
//   Counters (vfVar): nb_annulations (offset 68) counts cancellations,
//   serie_commande (offset 72) the command series; both are read and
//   written atomically. A series above 0xFF000000 with bit 0x20000 (the
//   unload value 0xFF020000) refuses every sending; any other value above
//   0xFF000000 starts again at 1.
//   Threads: SendMenuCommand, the button menus and the LISP functions run
//   on the host's thread. The feeder reaches the host only through calls
//   run on the host's thread while it waits (cad::runOnHostThread); the
//   queue is under a lock; the feeder stops at a flag, between steps.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/sys/window.h"

// The shared counters.
std::atomic_ref<int> nb_annulations();
std::atomic_ref<int> serie_commande();
constexpr unsigned kSerieDechargement = 0xFF020000u;

// 0 when a piece ending in a pause has been typed, 1 while S_PAUSE waits
// for the user, 2 once it has ended.
extern std::atomic<int> etat_pause;

// Prepares and queues a macro: 0 for a null or empty text (or while
// unloading), for "$HEX..." the number of keys pressed (or the result of
// the text after its blank), else 1. With pause_curseur, the first blank
// followed by "\" becomes the drawing point under the cursor ("%.4f,%.4f").
// "$HEX" keys go to the host's document view, never to another program.
int SendMenuCommand(const char* macro, int pause_curseur);
// Types a piece into the current document (the calling thread waits while
// the host's thread does it) and waits by flags: 2 while the input is
// pending (1: without moving the mouse), 8 for the user's answer to a
// pause. Empties the text; 1, or 0 when sending is refused.
int acad_execute(std::string& texte, int drapeaux);
// Runs one macro (the feeder's interpreter): 0 done, 8 a newer command
// took over, 2 or more cancelled (2 Escape or Ctrl+Break, 1 a counted
// cancellation, 4 a command still active after it).
int envoi_macro(const std::string& macro);
// Stops the feeder thread and waits for it (the calls it makes of the host
// meanwhile are run when the caller is the host's thread).
void fil_commandes_arrete();
// What the feeder does: 0 nothing (queue empty), 1 at work, 2 waiting for
// the user's answer to a pause, 3 waiting while the host has a command
// running or input pending, 4 waiting for the host to read a piece.
int fil_commandes_etat();
// What the feeder does, in order (tests; on the feeder's thread): 0 a
// macro taken, 1 a piece typed, 2 the result of a macro (its text). Null
// stops.
void fil_commandes_observe(std::function<void(int, const std::string&)> observateur);

// LISP S_PAUSE: the user's answer to the running prompt, as a menu pause;
// a cancel counts in nb_annulations. 1.
int S_PAUSE();
// Command CMDSTR: a line read with its blanks (TEXTEVAL off meanwhile), the
// bytes 0xA4 made double quotes, sent as a macro.
void CMDSTR();
// Cancels the running command ("^C^C" sent) when CMDACTIVE is not 0: 1,
// else 0.
int commande_interrompt();
// The drawing point under the cursor of the view (or of the screen point
// given, in screen pixels), z 0. 1.
int curseur_monde(double point[3], sys::Hwnd fenetre = 0, const sys::Point* ecran = nullptr);

// Mouse-button menus: sections of a menu file, their entries "key=macro".
struct menu_boutons {
    std::string nom;  // section "!" file
    std::vector<std::string> entrees;
};
struct boutons {
    int trouve = -1;          // index of the menu found last
    int modificateurs = 0;    // modifier bits of the running context, << 16
    menu_boutons* courant = nullptr;
    std::vector<menu_boutons*> menus;
};
// The set the palettes make from "AcadButtons"; null until they do.
extern boutons* boutons_wyn;
void boutons_init(boutons& b);
void boutons_libere(boutons& b);
// A section's entries read (stores L and R); null when the section is
// missing, with "\n *** ERREUR Fichier Menu :'%s'  [%s] Introuvable\n".
menu_boutons* boutons_lit(const char* fichier, const char* section);
// Each section of the ";" list read; a menu of the same name is replaced.
// The last menu read.
menu_boutons* boutons_charge(boutons& b, const char* fichier, const char* sections);
// The menu of section "!" file (file null: the section alone), ignoring
// case; its index is kept.
menu_boutons* boutons_cherche(boutons& b, const char* fichier, const char* section);
// A button of the mouse: the key "S" (Shift, bit 4 of the key flags, not
// while a selection runs), "C" (Control, bit 8), then "L", "R", "M" for the
// button-down messages or "X1" to "X5" for the values 1 to 5; the entry of
// that key of the current menu (while a command runs) or of the first one
// is sent. 1 when an entry was found.
int bouton_execute(boutons& b, unsigned message, unsigned touches);
int bouton_cle(const menu_boutons* menu, const char* cle, int pause);
// The current menu by context; applied: the host's areas B1, A1 and P0 and
// SHORTCUTMENU set for it. The current menu (null without one). The set
// may be null: only the areas then.
menu_boutons* menu_contexte(boutons* b, const char* fichier, const char* contexte, int appliquer);
// LISP s_BMenu (a context name): 1, or 0 for an argument that is no text.
int s_BMenu();
// LISP S_FiltreMenu (source menu, letters, output name; each read when the
// previous one was a text): the filtered menu built and, beyond 10 lines,
// loaded. The number of lines.
int S_FiltreMenu();
// The filtered copy of a menu (source "?" or null: chosen in a dialog;
// letters "?" or null: asked; the output name, a plain file name,
// "VEK_DER2015" by default) written atomically to the local "DLL\<name>.MNS"
// (its path into sortie, 260 bytes). The number of lines written; 0 when
// cancelled, refused or unreadable.
int menu_filtre_charge(char* sortie, const char* source, const char* lettres, const char* nom);
