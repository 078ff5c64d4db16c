// The asynchronous key state (keystate.h).
#include "platform/sys/keystate.h"

#include <atomic>
#include <cstdint>

namespace sys {

namespace {

// Per key: how many times it went down, and how deep it is held (the left
// and right forms of a modifier both hold their common key).
std::atomic<std::uint32_t> g_presses[256];
std::atomic<int> g_held[256];
thread_local std::uint32_t t_seen[256];

int commonKey(int vk)
{
    switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return 0;
    }
}

void move(int vk, bool down)
{
    if (down) {
        g_presses[vk].fetch_add(1, std::memory_order_relaxed);
        g_held[vk].fetch_add(1, std::memory_order_relaxed);
    } else if (g_held[vk].load(std::memory_order_relaxed) > 0) {
        g_held[vk].fetch_sub(1, std::memory_order_relaxed);
    }
}

}  // namespace

short getAsyncKeyState(int vk)
{
    if (vk < 1 || vk > 255) return 0;
    const std::uint32_t n = g_presses[vk].load(std::memory_order_relaxed);
    const bool pressed = n != t_seen[vk];
    t_seen[vk] = n;
    return static_cast<short>((g_held[vk].load(std::memory_order_relaxed) > 0 ? 0x8000 : 0) | (pressed ? 1 : 0));
}

short getKeyState(int vk)
{
    if (vk < 1 || vk > 255) return 0;
    return static_cast<short>(g_held[vk].load(std::memory_order_relaxed) > 0 ? 0x8000 : 0);
}

void keyEvent(int vk, bool down)
{
    if (vk < 1 || vk > 255) return;
    move(vk, down);
    if (const int c = commonKey(vk)) move(c, down);
}

void keyTap(int vk)
{
    keyEvent(vk, true);
    keyEvent(vk, false);
}

}  // namespace sys
