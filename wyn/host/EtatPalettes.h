// The palettes' and WAU tablets' layout kept in the current profile's
// registry key, and the window-message filter that adds the mouse and key
// behaviour of the drawing view: accelerated wheel zoom, middle-button
// zooms, button menus on Shift and Control clicks and on the extra
// buttons, function-key menus after Alt.
//   Registry (under the profile's key): "Vek DialMenus" ("EtatOnLoad",
//   "CasesPage", "CasesPage%d"), "Vek DialPalettes" (one value a palette),
//   "Vek DialPalettesIni" (one value an open palette: name -> page path).
//   Values of 2,000 characters or more are ignored.
//   Threads: the host's thread (the filter inside its message loop).
#pragma once

#include <string>
#include <vector>

#include "platform/sys/registry.h"
#include "platform/sys/screen.h"
#include "platform/sys/window.h"
#include "wyn/host/PaletteCommune.h"

namespace sys {
struct Msg;
}

// Bit 1 palettes restored, bit 2 tablets restored.
extern int etat_palettes;
extern std::string noms_pages[4];

// The profile's registry key (CPROFILE), with a sub-key appended when
// given (deleted first with supprime); created when missing. false without
// a profile key.
bool profil_cle(const char* sous_cle, bool supprime, sys::RegKey& cle);
// A text value of a key; false when absent or of 2,000 characters or more.
bool profil_lit(const sys::RegKey& cle, const char* nom, std::string& valeur);


int SLP_restaure();
void SLP();
void SCW();
// The tablet frame's messages, for the tablets' dialog: a context menu
// (WM_CONTEXTMENU, or a right click on the caption) with the single item
// "Clore WAU", which closes the tablet; the close button (command 1149)
// closes it (posted to the tablet when the message comes from its own
// window); WM_NCHITTEST answers the frame (cadre_zone with the sizing
// frame and the title control 1319's height; the right button held on the
// caption shows the menu). true when the message was taken, its answer in
// *resultat.
bool tablette_cadre_message(int slot, sys::Hwnd fenetre, unsigned message, sys::WParam w, sys::LParam l,
                            sys::LResult* resultat = nullptr);
// The title control 1319 of a tablet or palette dialog; 0 for a null text.
int palette_titre_pose(sys::Hwnd dialogue, const char* texte);
void SPSCREEN();
int palette_ecran_choisi(char lettre);
int palettes_restaure();
void palettes_sauve_liste();
void palettes_sauve_etat();
void palettes_ferme();

// The window-message filter: true to swallow the message.
bool filtre_messages(sys::Msg* message);
// Zooms the current view by facteur about the drawing point under the
// cursor (or under the screen point given): 1 when zoomed.
int zoom_curseur(sys::Hwnd fenetre, double facteur, const sys::Point* ecran = nullptr);
// The filter's time of last wheel zoom and accumulated factor forgotten
// (tests).
void filtre_messages_raz();

// Moves the rectangles onto a monitor (-1: the CAD host's) keeping their
// distances to the nearest edges: the monitor index, -1 when nothing moved.
int fen_acad_moniteur(int moniteur, sys::Rect* rect, sys::Rect* second = nullptr);
