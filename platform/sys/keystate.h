// The asynchronous key state: which keys are down and which went down since
// a thread last looked, for the whole process, as the platform's
// GetAsyncKeyState gives it.
//   Fed by the terminal (a program's Ctrl+C handler taps Ctrl and C), a
//   ui::Driver, and the key messages (WM_KEYDOWN, WM_KEYUP and their system
//   forms) that the bus hands to a thread as input.
//   "Pressed since the last look" is kept per thread, so that a worker
//   thread watching the abort keys and the editor's thread watching Escape
//   do not take each other's presses.
//   Threads: any. keyEvent and keyTap are async-signal-safe (atomic
//   counters only): a signal handler may call them.
#pragma once

#include "platform/sys/api.h"

namespace sys {

// Virtual keys read here (those of edit.h are not repeated).
constexpr int VK_CANCEL = 0x03, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
              VK_PAUSE = 0x13, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_LSHIFT = 0xA0,
              VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4,
              VK_RMENU = 0xA5;

// Bit 0x8000: the key is down now; bit 1: it went down since this thread's
// previous call for that key (a tap between two calls sets bit 1 only).
// 0 for a key outside 1-255.
SYS_API short getAsyncKeyState(int vk);
// Bit 0x8000 only, without taking the press.
SYS_API short getKeyState(int vk);
// A key goes down or up. The left and right forms of Shift, Ctrl and Alt
// also move their common key.
SYS_API void keyEvent(int vk, bool down);
// Down and up at once.
SYS_API void keyTap(int vk);

}  // namespace sys
