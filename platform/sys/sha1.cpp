// SHA-1 (FIPS 180-4), only to name kernel objects after the root folder.
#include <cstdint>
#include <cstdio>

#include "platform/sys/internal.h"

namespace sys::detail {

namespace {
// n must lie between 1 and 31, since a shift by 32 is undefined; the calls here use 1, 5 and 30.
uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
}  // namespace

std::string sha1Hex(std::string_view bytes)
{
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string m(bytes);
    const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
    // Pads to whole 64-byte blocks: 0x80, zeros up to 56 modulo 64, then the bit length in 8
    // bytes, highest first. "abc" gives 3 + 1 + 52 + 8 = 64; an input of 56 bytes already needs
    // 128.
    m += static_cast<char>(0x80);
    while (m.size() % 64 != 56) m += '\0';
    for (int i = 7; i >= 0; --i) m += static_cast<char>((bits >> (i * 8)) & 0xFF);

    for (size_t off = 0; off < m.size(); off += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(m.data() + off + i * 4);
            // Assembled by hand as big-endian, whatever the host's order; the unsigned type keeps
            // bytes from 0x80 up from being sign-extended.
            w[i] = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
        }
        for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d), k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d, k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d, k = 0xCA62C1D6;
            }
            const uint32_t t = rol(a, 5) + f + e + k + w[i];
            // Assigned from e back to a, so that each takes its neighbour's old value; t had to be
            // computed before.
            e = d, d = c, c = rol(b, 30), b = a, a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    char out[41];
    // Each call writes 8 digits and a zero that the next overwrites; the last zero lands in
    // out[40], hence 41 bytes.
    for (int i = 0; i < 5; ++i) std::snprintf(out + i * 8, 9, "%08x", h[i]);
    return std::string(out, 40);
}

}  // namespace sys::detail
