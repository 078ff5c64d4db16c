// Fuzzes the web text helpers on pages and replies as they come from the
// network: the first byte picks the tag's length, the rest is the page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tavikgen/office/TexteWeb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t longueurTag = data[0] % 6;
    std::string reste(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string tag = reste.substr(0, longueurTag);
    std::string page = reste.substr(tag.size());

    std::string decode = page;
    const int n = DecodeEntitesXml(decode);
    if (n != static_cast<int>(decode.size()) || decode.size() > page.size()) std::abort();

    const std::string texte = page.substr(0, page.find('\0'));  // the page ends at its first zero byte
    const char* position = texte.c_str();
    const char* fin = position + texte.size();
    std::string out;
    for (int tours = 0;; ++tours) {
        const char* avant = position;
        const int r = GetXmlValue(out, position, tag.c_str(), tours & 1);
        if (position < avant || position > fin) std::abort();
        if (r < 0) {
            if (position != fin || !out.empty()) std::abort();
            break;
        }
        if (position == avant || out.size() > static_cast<std::size_t>(r)) std::abort();
    }

    // A value appended comes back whole once its %HH are read.
    std::string requete;
    AjouteParam(requete, "v", texte.c_str());
    std::string lu;
    for (std::size_t i = requete.empty() ? 0 : 3; i < requete.size(); ++i) {
        if (requete[i] == '&' || requete[i] == '=' || requete[i] == '#' || requete[i] == ' ') std::abort();
        if (requete[i] == '%') {
            lu += static_cast<char>(std::strtol(requete.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            lu += requete[i];
        }
    }
    if (lu != texte) std::abort();
    return 0;
}
