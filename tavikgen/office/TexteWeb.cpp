#include "tavikgen/office/TexteWeb.h"

#include <cstring>

#include "tavikgen/frame/Textes.h"

namespace {

using textes::remplaceTout;

int chiffre(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char minuscule(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool blanc(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first place from p where mark (ASCII, lower case) stands, any case,
// followed by '>' or a blank; null when none.
const char* cherche(const char* p, const std::string& mark)
{
    for (; *p; ++p) {
        std::size_t k = 0;
        while (k < mark.size() && p[k] && minuscule(p[k]) == mark[k]) ++k;
        if (k == mark.size() && (p[k] == '>' || blanc(p[k]))) return p;
    }
    return nullptr;
}

std::string sansBlancs(const std::string& s) { return std::string(textes::sansBlancs(s, textes::kBlancsEtFins)); }

}  // namespace

int DecodeEntitesXml(std::string& text)
{
    remplaceTout(text, "&#xC3;&#xA9;", "\xE9");
    remplaceTout(text, "\xC3\xA9", "\xE9");
    remplaceTout(text, "\xC3", "\xE0");
    remplaceTout(text, "\xC2", "");
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 3, "&#x") == 0 && i + 5 < text.size()) {
            const int h = chiffre(text[i + 3]), l = chiffre(text[i + 4]);
            if (h >= 0 && l >= 0) {
                out += static_cast<char>(h * 16 + l);
                i += 6;
                continue;
            }
        }
        out += text[i++];
    }
    text = std::move(out);
    return static_cast<int>(text.size());
}

void AjouteParam(std::string& text, const char* name, const char* value)
{
    if (!value || !*value) return;
    static const char kHex[] = "0123456789ABCDEF";
    text += '&';
    text += name ? name : "";
    text += '=';
    for (const char* p = value; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            text += static_cast<char>(c);
        } else {
            text += '%';
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
}

int GetXmlValue(std::string& out, const char*& position, const char* tag, int inner)
{
    out.clear();
    if (!position) return -1;
    std::string t;
    for (const char* p = tag ? tag : ""; *p; ++p) t += minuscule(*p);
    const std::string ouvre = "<" + t, ferme = "</" + t;
    const char* debut = cherche(position, ouvre);
    const char* finOuvre = debut ? std::strchr(debut, '>') : nullptr;
    const char* fermeture = finOuvre ? cherche(finOuvre + 1, ferme) : nullptr;
    const char* fin = fermeture ? std::strchr(fermeture, '>') : nullptr;
    if (!fin) {
        position += std::strlen(position);
        return -1;
    }
    const std::string valeur = inner ? std::string(finOuvre + 1, fermeture) : std::string(debut, fin + 1);
    position = fin + 1;
    out = sansBlancs(valeur);
    return static_cast<int>(valeur.size());
}
