/*
 * Maps a message name to a number without shared state: the fixed table is tried first, then a
 * hash of the upper-cased name, which depends on nothing but its bytes.
 */
#include "platform/sys/messages.h"

#include <cstdint>

#include "platform/sys/encoding.h"

namespace sys {

unsigned registerWindowMessage(std::string_view name)
{
    if (name.empty()) return 0;
    static constexpr struct {
        const char* name;
        unsigned id;
    } kFixed[] = {{"WM_TAVIK", 0xC100},      {"WM_TAVIKMEM", 0xC101},
                  {"WM_QUORZMOUSE", 0xC102}, {"WM_TAVIKPALET", 0xC103},
                  {"WM_TAVIK_B2C", 0xC104}};
    for (const auto& f : kFixed)
        if (equalsNoCase(name, f.name)) return f.id;
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= upperCp1252(c);
        h *= 16777619u;
    }
    // kCount is 15872, so the sum stays within 0xC200-0xFFFF, above the fixed numbers.
    constexpr unsigned kFirst = 0xC200, kCount = 0x10000 - kFirst;
    unsigned id = kFirst + h % kCount;
    if (id == 49466) id = 49467;
    return id;
}

}  // namespace sys
