#include "widgal/net/Base64Encoder.h"

#include <cstring>

const char* Base64Encoder::Encode(const char* bytes, unsigned long length, int flags) noexcept
try {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr unsigned long kLigne = 57;  // bytes of a 76-character line
    if (!bytes) length = 0;
    else if (length == 0) length = std::strlen(bytes);
    const bool coupe = !(flags & SansRetourLigne);
    m_Sortie.clear();
    m_Sortie.reserve((length + 2) / 3 * 4 + (coupe ? (length / kLigne + 1) * 2 : 0));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    for (unsigned long i = 0; i < length; i += 3) {
        const unsigned long reste = length - i;
        const unsigned v = (p[i] << 16) | (reste > 1 ? p[i + 1] << 8 : 0) | (reste > 2 ? p[i + 2] : 0);
        m_Sortie += kAlphabet[v >> 18];
        m_Sortie += kAlphabet[(v >> 12) & 63];
        if (reste > 1) m_Sortie += kAlphabet[(v >> 6) & 63];
        else if (!(flags & SansRemplissage)) m_Sortie += '=';
        if (reste > 2) m_Sortie += kAlphabet[v & 63];
        else if (!(flags & SansRemplissage)) m_Sortie += '=';
        if (coupe && reste >= 3 && (i + 3) % kLigne == 0) m_Sortie += "\r\n";
    }
    return m_Sortie.c_str();
} catch (...) {
    return nullptr;
}
