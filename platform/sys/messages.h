// Registered window messages: the suite's own names have fixed numbers, any
// other name gets a number of its own, the same in every process.
#pragma once

#include <string_view>

#include "platform/sys/api.h"

namespace sys {

// WM_TAVIK 0xC100, WM_TAVIKMEM 0xC101, WM_QUORZMOUSE 0xC102,
// WM_TAVIKPALET 0xC103, WM_TAVIK_B2C 0xC104 (names without regard to
// case); any other name: the FNV-1a hash of its upper-cased name folded
// into 0xC200-0xFFFF, never 49466 (the host's document activation). 0 for
// an empty name.
SYS_API unsigned registerWindowMessage(std::string_view name);

}  // namespace sys
