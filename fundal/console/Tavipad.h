// Tavipad: the client of one text window shown by the program Tavikpad.
// The global client lives in the shared segment (g_pSpadG), so its layout
// is fixed: 24 bytes in 32-bit and 64-bit processes alike. Window handles
// are 32-bit values in 8-byte slots (upper half zero).
#pragma once

#include <cstddef>
#include <cstdint>

#include "fundal/api.h"

#pragma pack(push, 1)
class FUNDAL_API Tavipad {
public:
    // With keep = 1 and a main window set, nothing changes; else the main
    // window, the edit window and the process id become 0 (the line limit
    // is left as it is).
    explicit Tavipad(int keep);

    std::uint64_t m_hWnd;   // Tavikpad's main window
    std::uint64_t m_hEdit;  // the edit window that receives this client's text
    int m_Limite;           // line limit last reported (global client; 0 at first)
    int m_Pid;              // -1 global client; the caller's id while Tavikpad
                            // starts, then Tavikpad's
};
#pragma pack(pop)

static_assert(sizeof(Tavipad) == 24);
static_assert(offsetof(Tavipad, m_hWnd) == 0);
static_assert(offsetof(Tavipad, m_hEdit) == 8);
static_assert(offsetof(Tavipad, m_Limite) == 16);
static_assert(offsetof(Tavipad, m_Pid) == 20);
