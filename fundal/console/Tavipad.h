// Tavipad: the client of one text window shown by the program Tavikpad.
// The global client lives in the shared segment (g_pSpadG), so its layout
// is fixed: 24 bytes in 32-bit and 64-bit processes alike. Window handles
// are 32-bit values in 8-byte slots (upper half zero).
//
// Tavikpad is started as "tavikpad.exe /ID=p,a,w": p is -1 for the global
// client, else the caller's process id; a the client's address as an int;
// w the caller's active window (the desktop when none). Tavikpad writes its
// main window into the global client itself (shared memory); a local
// client receives it in a process message (wm_Tavik, wParam a, lParam the
// window) from the Tavikpad this process is starting, so that no process
// writes another's memory.
// The windows are validated at each use: a text window that was closed (or
// killed) is noticed at the next call, and started again with create.
// Failure to start: the box "Impossible de lancer '<command line>'" and
// null; the output is then dropped.
// Threads: any; the calls only send window messages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fundal/api.h"
#include "platform/sys/window.h"

#pragma pack(push, 1)
class FUNDAL_API Tavipad {
public:
    // With keep = 1 and a main window set, nothing changes; else the main
    // window, the edit window and the process id become 0 (the line limit
    // is left as it is).
    explicit Tavipad(int keep);

    // The main window when it is valid; else, with start, starts Tavikpad
    // (waiting up to 20 s for it to become idle) and returns its main
    // window; null when there is none.
    sys::Hwnd Open(int start);
    // The edit window when it is valid; else, with create, opens Tavikpad
    // and asks its main window for one (WM_TAVIK, wParam 1). Sets
    // mprintEnabled to 1 when it was 0 and a window is known.
    sys::Hwnd Text(int create);
    // Appends the text, each line feed made CR LF, in pieces sent as soon as
    // they exceed 1,000 characters. The global client first trims its window
    // when it holds more than 1.2 times its line limit. 0 without an edit
    // window or for an empty text, else 1.
    int print(const char* text);
    // Formats at most 1,025 characters (C rules) and prints them.
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Clears the text (WM_TAVIK, wParam 2, to the main window): its answer.
    int Mcls();
    // Without show: minimises the main window; with show: activates the
    // document, restores the windows and brings the main window forward.
    // 0 without an edit window, else 1.
    int TShow(int show);
    // The main window's title (WM_TAVIKMEM, kind 1): the text's length.
    int SetTitre(const char* text);
    // The same for the document of the edit window.
    int SetViewTitre(const char* text);

    std::uint64_t m_hWnd;   // Tavikpad's main window
    std::uint64_t m_hEdit;  // the edit window that receives this client's text
    int m_Limite;           // line limit last reported (global client; 0 at first)
    int m_Pid;              // -1 global client; the caller's id while Tavikpad
                            // starts, then Tavikpad's
};

// The request block of WM_TAVIKMEM (wParam: the sender's process id,
// lParam: the block): the block and the data it points to travel inside
// the message, and the receiver's copy points to its own copy of the data.
// Kind 1: a title text (without terminator); kind 2: Tavikpad's command-line
// record. 40 bytes: the 64-bit layout, the one both ends agree on.
struct TavikMemBloc {
    int kind;
    std::uint64_t address;
    int length;
    char reserve[24];
};
#pragma pack(pop)

static_assert(sizeof(Tavipad) == 24);
static_assert(offsetof(Tavipad, m_hWnd) == 0);
static_assert(offsetof(Tavipad, m_hEdit) == 8);
static_assert(offsetof(Tavipad, m_Limite) == 16);
static_assert(offsetof(Tavipad, m_Pid) == 20);
static_assert(sizeof(TavikMemBloc) == 40);
static_assert(offsetof(TavikMemBloc, address) == 4);
static_assert(offsetof(TavikMemBloc, length) == 12);

// The process's own text-window client.
FUNDAL_C Tavipad Spadl;
