// The keyboard layout: which key types a character (scanCodeOf, bus.h).
#include <array>

#include "platform/sys/bus.h"
#include "platform/sys/keystate.h"

namespace sys {

namespace {

// The keys of the French layout and what they type: plain, with Shift,
// then with AltGr (dead keys included: '^' and '¨' of the key beside P).
struct Key {
    unsigned char scan;
    const char* types;
};

constexpr Key kFrench[] = {
    {0x29, "²"},     {0x02, "&1"},   {0x03, "é2~"},  {0x04, "\"3#"}, {0x05, "'4{"},
    {0x06, "(5["},   {0x07, "-6|"},  {0x08, "è7`"},  {0x09, "_8\\"}, {0x0A, "ç9"},
    {0x0B, "à0@"},   {0x0C, ")°]"},  {0x0D, "=+}"},  {0x10, "aA"},   {0x11, "zZ"},
    {0x12, "eE€"},   {0x13, "rR"},   {0x14, "tT"},   {0x15, "yY"},   {0x16, "uU"},
    {0x17, "iI"},    {0x18, "oO"},   {0x19, "pP"},   {0x1A, "^¨"},   {0x1B, "$£¤"},
    {0x1E, "qQ"},    {0x1F, "sS"},   {0x20, "dD"},   {0x21, "fF"},   {0x22, "gG"},
    {0x23, "hH"},    {0x24, "jJ"},   {0x25, "kK"},   {0x26, "lL"},   {0x27, "mM"},
    {0x28, "ù%"},    {0x2B, "*µ"},   {0x56, "<>"},   {0x2C, "wW"},   {0x2D, "xX"},
    {0x2E, "cC"},    {0x2F, "vV"},   {0x30, "bB"},   {0x31, "nN"},   {0x32, ",?"},
    {0x33, ";."},    {0x34, ":/"},   {0x35, "!§"},   {0x39, " "},
};

constexpr unsigned char kEnter = 0x1C, kTab = 0x0F, kBackspace = 0x0E, kEscape = 0x01;

std::array<unsigned char, 256> buildTable()
{
    std::array<unsigned char, 256> t{};
    for (const Key& k : kFrench)
        for (const char* p = k.types; *p; ++p) {
            unsigned char& slot = t[static_cast<unsigned char>(*p)];
            if (!slot) slot = k.scan;  // the first key that types it
        }
    // Control characters: Ctrl with the letter of their code.
    for (unsigned c = 1; c <= 26; ++c) t[c] = t['a' + c - 1];
    t['\r'] = t['\n'] = kEnter;
    t['\t'] = kTab;
    t['\b'] = kBackspace;
    t[0x1B] = kEscape;
    return t;
}

}  // namespace

unsigned scanCodeOf(char c)
{
    static const std::array<unsigned char, 256> table = buildTable();
    return table[static_cast<unsigned char>(c)];
}

bool keybdEvent(Hwnd target, unsigned char vk, unsigned char scan, unsigned flags)
{
    const bool up = (flags & KEYEVENTF_KEYUP) != 0;
    const bool alt = getKeyState(VK_MENU) < 0 && vk != VK_MENU;
    const unsigned message = up ? (alt ? WM_SYSKEYUP : WM_KEYUP) : (alt ? WM_SYSKEYDOWN : WM_KEYDOWN);
    std::uint32_t bits = 1u | (static_cast<std::uint32_t>(scan) << 16);
    if (flags & KEYEVENTF_EXTENDEDKEY) bits |= 1u << 24;
    if (alt) bits |= 1u << 29;
    if (up) bits |= (1u << 30) | (1u << 31);
    if (!isWindow(target)) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return postMessage(target, message, vk, static_cast<LParam>(static_cast<std::int32_t>(bits)));
}

}  // namespace sys
