// The session with the BASIC runtime, a process of its own: its start, the
// hidden window "b2c_wynarx" and the shared block "wynmap%x" through which
// it calls the plug-in's BASIC functions, the hand-over of the turn with the
// registered message "WM_TAVIK_B2C", and its end.
//   A call is the message "WM_TAVIK_B2C" sent to the hidden window by the
//   runtime's process that this session started; any other message, or one
//   from another process, is no call. A block whose lengths go beyond the
//   blocks' sizes (input beyond the 64 KiB of the second block, output
//   beyond the 1 MiB of sortie) is refused: nothing runs, nothing changes
//   in the block, a console line says why.
//   Threads: the host's main thread only; the runtime's calls arrive there
//   while b2c_attend_retour pumps messages.
#pragma once

#include <cstdint>

#include "platform/basic/b2c_partage.h"
#include "platform/sys/window.h"

struct b2c_etat_session {
    sys::Hwnd fen_cachee = 0;       // the hidden window
    sys::Hwnd fen_basic = 0;        // the runtime's main window
    int thread_basic = 0;           // the runtime's thread that takes the turn
    int process_basic = 0;          // the runtime's process once opened, else 0
    int pid_basic = 0;              // from its start
    b2c_partage* partage = nullptr; // the mapped block
    std::int32_t etat = 0;          // -1 window coming or going, 0 ready, 1 RETACAD done
    std::uint32_t etat_retour = 0;  // 2 once the host's window came to the front
};
extern b2c_etat_session b2c_session;
// The name of the BASIC call under way (null outside one).
extern const char* b2c_nom_courant;

// 1 already running; 0 not running (flag 0) or not started; 2 started and
// attached.
int b2c_lance(int demarre);
void b2c_fin();
// Gives the turn to the runtime and pumps messages until it hands it back
// (0), its window is gone (0) or the quit message comes (1); flags 0: 1 at
// once. Flag 2 brings the runtime's window to the front.
int b2c_attend_retour(int drapeaux);
// Types text into the runtime's window; the characters posted.
int b2c_tape(const char* texte, int conversion);
// Break, then a carriage return, to the runtime's window.
void b2c_interrompt();
int b2c_avant_plan(sys::Hwnd fenetre);
sys::LResult b2c_fenetre_proc(sys::Hwnd, unsigned message, sys::WParam, sys::LParam);
int b2c_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
int b2c_wprint(const char16_t* format, ...);
// The lines of a fault escaping a BASIC call.
void b2c_rapport_erreur(const char* nom);

// "RETACAD": hands the turn back to the CAD program.
int RETACAD(int statut);
// "SETFOREG": 1 and 4 the host's main window, 2 the runtime's, 3 the host
// with its text screen, to the front.
int SETFOREG(int statut);
