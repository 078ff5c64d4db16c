#include "fundal/strings/Resultat.h"

#include <cstring>
#include <new>
#include <vector>

namespace fundal {

char* resultat(std::size_t size)
{
    static std::vector<char>& buffer = *new std::vector<char>(261, '\0');
    if (size > buffer.size()) buffer.resize(size, '\0');
    return buffer.data();
}

char* resultatCopie(const char* text, std::size_t size)
{
    char* out = resultat(size);
    const std::size_t n = text ? strnlen(text, size - 1) : 0;
    std::memcpy(out, text ? text : "", n);
    out[n] = 0;
    return out;
}

}  // namespace fundal
