// TavikTools: the HTML palettes shown outside the CAD host. A hidden owner
// dialog takes the registered message "WM_TAVIKPALET" through which the
// component inside the CAD host opens, restores, saves, moves, refreshes
// and closes palettes and reads their pages' values; the palettes send
// their commands and requests back the same way.
//   Both directions carry their text in the general variables (pvg):
//   incoming PaletMsg / PaletEtat (< 0: more chunks follow) / PaletRepLong,
//   outgoing PaletCmde / PaletLong / PaletRep; the target of outgoing
//   messages is the window published at SQuorzTAVIK::hWndDoc.
//   Threads: the program's user-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "fundal/state/FundalSeg.h"
#include "platform/sys/window.h"

namespace taviktools {

// The program: the command line's options, the replacement of a running
// copy, the owner dialog run until it ends; the exit code.
int run(const std::vector<std::string>& args);

// The options of the first argument: 'U' or "0": end at once (false);
// "V0" hides the owner dialog.
struct Options {
    bool fin = false;
    bool visible = true;
};
Options lit_options(const std::vector<std::string>& args);

}  // namespace taviktools

// Busy word: 1 an incoming command is handled, 2 palettes are restored,
// 4 a palette file is loaded.
extern int tools_occupe;
constexpr int kOccupeCommande = 1, kOccupeRestaure = 2, kOccupeCharge = 4;

// The owner windows for which palettes are open, each once; "used" once
// searched while not empty.
std::vector<sys::Hwnd>& proprietaires();
extern bool proprietaires_utilise;
bool proprietaire_present(sys::Hwnd owner);
void proprietaire_ajoute(sys::Hwnd owner);
void proprietaire_retire(sys::Hwnd owner);

// The ending of the process by the housekeeping (tests replace it).
extern void (*tools_fin)(int code);

// The answer text of the last outgoing command.
extern std::string reponse_commande;

// Sends a command text in chunks of at most 499 bytes, each waited for at
// most 3000 ms (incoming commands handled meanwhile); the answer in
// reponse_commande. The result of the last post (non-zero: posted), -1
// for an empty text.
int SendMenuCommand(sys::Hwnd owner, const char* texte);

// One incoming "WM_TAVIKPALET" (also called from SendMenuCommand's wait);
// 0 when nested, for another message or while chunks are missing.
int PaletteProcessMessage(sys::Hwnd fenetre, unsigned message, sys::WParam wParam, sys::LParam lParam);

// Every 2 s: owners gone are dropped, their palettes closed, and the
// process ends once its used owner list is empty.
void palettes_menage();

