// SZOOMC (transparent): the view centred where the cursor is (the input
// point filter's last point, else the next cursor position read); SRETOK:
// while the next command runs, the Return key presses the OK button (id 1)
// of the dialog of this process that is in front; SFICHEXE: a file opened
// with the program of its type, the project's land-consolidation file by
// default.
//   The Return hook is a keyboard hook of this process's own threads; the
//   host's editor reactor removes it when the next command ends, is
//   cancelled or fails (hook_clavier_libere, then it deletes the holder).
//   A window of another process in front is never clicked. SFICHEXE opens
//   through the platform's open-by-type with the path as one argument.
//   Threads: the host's main thread; the hook runs on the hooked thread.
#pragma once

#include <utility>
#include <vector>

#include "platform/sys/bus.h"

// One installed Return hook: a hook for each thread of the process.
struct hook_clavier {
    std::vector<std::pair<int, sys::Hhook>> hooks;  // thread id, hook
};
// The current holder (null: none).
extern hook_clavier* hook_sretok;

hook_clavier* hook_clavier_cree(hook_clavier* holder);
sys::LResult hook_clavier_proc(int code, sys::WParam touche, sys::LParam drapeaux);
void hook_clavier_libere(hook_clavier* holder);

void SZOOMC();
void SRETOK();
void SFICHEXE();
